#pragma once

#include "SafeFileName.h"

#include <QString>

namespace lorvik {

// The name a download is offered under, made from the name the server or the page suggested: the
// last part after any "/" or "\", made a plain name by safeFileName. A name with nothing usable in
// it becomes DefaultDownloadName.
inline const QString DefaultDownloadName = QStringLiteral("下载文件");

QString safeDownloadName(const QString &suggested);

} // namespace lorvik
