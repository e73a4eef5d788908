/*
 * Helpers for the library tests: they build Visit and Article values with fixed extra fields,
 * parse ISO times, and read a file's bytes or its permission bits.
 */
#pragma once

#include <LibraryStore.h>

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <sys/stat.h>

namespace lorvik::library::test {

inline QDateTime at(const char *iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

inline Visit visit(const QString &address, const QDateTime &when, const QString &title = {})
{
    Visit v;
    v.address = address;
    v.title = title;
    v.at = when;
    return v;
}

inline Article article(const QString &address, const QString &title, const QString &text)
{
    Article a;
    a.address = address;
    a.title = title;
    a.text = text;
    a.markup = QStringLiteral("<p>") + text + QStringLiteral("</p>");
    a.site = QStringLiteral("example.cn");
    return a;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline mode_t modeOf(const QString &path)
{
    struct stat st = {};
    // A failed stat yields mode_t(-1), with all bits set, which no masked mode can equal, so a
    // missing file never matches an expected mode.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return mode_t(-1);
    return st.st_mode & 07777;
}

} // namespace lorvik::library::test
