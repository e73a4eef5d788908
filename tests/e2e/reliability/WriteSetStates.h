#pragma once

#include <Favourites.h>

#include <QString>

namespace lorvik::test {

// The two settings the WriteSet loop writes in turn: lists of different lengths and views, so that
// every write changes "num", the entries and the view. A file written with both holds the longer
// list's keys; writing either again changes only values, so the file is only ever the old
// content, the first list's or the second's.
inline Settings writeSetState(int which)
{
    Settings settings;
    const int count = which == 0 ? 400 : 300;
    const QString mark = which == 0 ? QStringLiteral("甲") : QStringLiteral("乙");
    for (int k = 0; k < count; ++k)
        settings.favourites.append(favouriteEntry(QStringLiteral("报纸%1").arg(k) + mark, qint16(k)));
    settings.catalogView = which != 0;
    return settings;
}

} // namespace lorvik::test
