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

} // namespace lorvik
