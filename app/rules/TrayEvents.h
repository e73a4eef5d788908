#pragma once

#include <QSystemTrayIcon>

namespace lorvik {

// The two kinds of notification area. An XEmbed area hands the icon its own clicks, double clicks
// included. A StatusNotifierItem host (over D-Bus) reports a click only as an activation and never
// reports a double click.
enum class TrayHost { XEmbed, StatusNotifierItem };

enum class TrayAction { None, ToggleWindow, OpenMenu };

// What an event of the notification-area icon does. The left double click toggles the main window
// and the context request (the right button) opens the tray menu; everything else does nothing.
// Where the host reports clicks only as activations, an activation toggles the window instead, so
// that a hidden window can always be brought back.
TrayAction trayAction(QSystemTrayIcon::ActivationReason reason, TrayHost host);

} // namespace lorvik
