#pragma once

#include <QString>

namespace lorvik {

// The name a download is offered under, made from the name the server or the page suggested. Only
// a plain name in the download folder comes out: the last part after any "/" or "\", without
// control or direction-changing characters, leading dots, colons or blanks, trailing dots or
// blanks, and at most 255 bytes in UTF-8 (a longer name loses characters before its extension).
// A name with nothing usable in it becomes DefaultDownloadName.
inline const QString DefaultDownloadName = QStringLiteral("下载文件");
inline constexpr int MaxDownloadNameBytes = 255;

QString safeDownloadName(const QString &suggested);

} // namespace lorvik
