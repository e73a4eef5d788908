#pragma once

#include <QString>

namespace lorvik {

// The one title every message box of the program carries.
inline const QString MessageTitle = QStringLiteral("提示");

// Asked before the program ends, by the window's close and by the tray menu's exit.
inline const QString ExitQuestion = QStringLiteral("你确定要退出程序吗?");

} // namespace lorvik
