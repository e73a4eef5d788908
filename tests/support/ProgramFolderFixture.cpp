#include "ProgramFolderFixture.h"

#include <QFile>

namespace lorvik::test {

ProgramFolderFixture::ProgramFolderFixture() = default;

bool ProgramFolderFixture::write(const QString &name, const QByteArray &bytes) const
{
    QFile f(file(name));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray ProgramFolderFixture::read(const QString &name) const
{
    QFile f(file(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace lorvik::test
