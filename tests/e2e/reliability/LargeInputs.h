#pragma once

#include <CodePage936.h>
#include <gethttp.h>

#include <QByteArray>
#include <QRandomGenerator>

namespace lorvik::test {

// Files far beyond what the program was made for, shared by the real-process test (how long the
// program takes to start and close with them) and the window test (what it makes of them).

constexpr int HugeCategories = 9;
constexpr int HugeNewspapers = 32767;
constexpr qsizetype HugeCatalogBytes = 50 * 1024 * 1024;

// A catalog of 50 MB: nine categories and the most newspapers a count can name, each entry
// holding a scrambled address of about 1.5 KB (cut to 299 bytes by the reader), then comment lines
// up to the size.
inline QByteArray hugeCatalog()
{
    KeyTable keys;
    keys.fill();
    QByteArray out;
    out.reserve(HugeCatalogBytes + 4096);
    out += "[0]\r\nnum=" + QByteArray::number(HugeCategories) + "\r\n";
    for (int i = 0; i < HugeCategories; ++i)
        out += QByteArray::number(i) + '=' + toCp936(QStringLiteral("类别%1").arg(i)) + "\r\n";
    out += "[1]\r\nnum=" + QByteArray::number(HugeNewspapers) + "\r\n";
    const QByteArray address = DecodeStr("http://127.0.0.1/" + QByteArray(1480, 'a'), keys);
    for (int j = 0; j < HugeNewspapers; ++j) {
        out += QByteArray::number(j) + '=' + QByteArray::number(j % HugeCategories) + ',' +
               toCp936(QStringLiteral("报纸%1").arg(j)) + ',' + address + "\r\n";
    }
    const QByteArray filler = "; " + QByteArray(1020, '#') + "\r\n";
    while (out.size() + filler.size() <= HugeCatalogBytes)
        out += filler;
    out += QByteArray(HugeCatalogBytes - out.size(), ';');
    return out;
}

// Random bytes, the same on every run.
inline QByteArray noise(qsizetype bytes, quint32 seed)
{
    QByteArray out(bytes, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32 *>(out.data()), bytes / 4);
    return out;
}

// A config.ini that claims the most favourites a count can name and holds none of them.
inline QByteArray configOfEmptyFavourites()
{
    return "[sc]\r\nnum=32767\r\n";
}

constexpr qsizetype LongValueBytes = 10000;
inline QByteArray longAscii()
{
    return QByteArray(LongValueBytes, 'x');
}
// 10,000 bytes of double-byte characters (类, CO E0).
inline QByteArray longChinese()
{
    return toCp936(QString(LongValueBytes / 2, QChar(0x7C7B)));
}

// A catalog whose category name and newspaper entry are 10,000 bytes each.
inline QByteArray catalogOfLongValues()
{
    return "[0]\r\nnum=1\r\n0=" + longChinese() + "\r\n[1]\r\nnum=1\r\n0=0," +
           QByteArray(LongValueBytes, 'N') + ",addr\r\n";
}

// A config.ini whose two favourites and view are 10,000 bytes each.
inline QByteArray configOfLongValues()
{
    return "[sc]\r\nnum=2\r\n0=" + longAscii() + "\r\n1=" + longChinese() +
           "\r\n[system]\r\nsc=" + QByteArray(LongValueBytes, '1') + "\r\n";
}

} // namespace lorvik::test
