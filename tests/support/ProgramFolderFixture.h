#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace lorvik::test {

// A throw-away program folder for one test: lorvik.dll, config.ini and tmp.bmp go here.
class ProgramFolderFixture
{
public:
    ProgramFolderFixture();

    QString path() const { return m_dir.path(); }
    QString file(const QString &name) const { return m_dir.filePath(name); }
    bool write(const QString &name, const QByteArray &bytes) const;
    QByteArray read(const QString &name) const;

private:
    QTemporaryDir m_dir;
};

} // namespace lorvik::test
