#pragma once

#include <QString>

namespace lorvik {

// The program-wide values. CatalogPath and ConfigPath are set once by the first load stage and
// never change afterwards.
struct modMain
{
    static inline QString CatalogPath;
    static inline QString ConfigPath;
};

inline const QString CatalogFileName = QStringLiteral("lorvik.dll");
inline const QString ConfigFileName = QStringLiteral("config.ini");
inline const QString CaptureFileName = QStringLiteral("tmp.bmp");
inline const QString SplashFileName = QStringLiteral("pelmarasplash.dll");
// The folder that keeps what the browser remembers between runs: cookies, site storage, the page cache.
inline const QString WebDataFolderName = QStringLiteral("webdata");
// A file in the program folder that marks a system-wide install: each user's files then live in
// the user's own folders, under UserFolderName, and the program folder is only read.
inline const QString SystemInstallMarkerName = QStringLiteral("system-install");
inline const QString UserFolderName = QStringLiteral("lorvik");

} // namespace lorvik
