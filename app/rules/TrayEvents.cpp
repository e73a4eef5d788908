/*
 * Maps a notification-area icon event to what it does, the action depending on the host kind for a
 * single click.
 */
#include "TrayEvents.h"

namespace lorvik {

TrayAction trayAction(QSystemTrayIcon::ActivationReason reason, TrayHost host)
{
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        return TrayAction::ToggleWindow;
    case QSystemTrayIcon::Context:
        return TrayAction::OpenMenu;
    case QSystemTrayIcon::Trigger:
        return host == TrayHost::StatusNotifierItem ? TrayAction::ToggleWindow : TrayAction::None;
    case QSystemTrayIcon::MiddleClick:
    // Middle clicks and unknown reasons fall through to None.
    case QSystemTrayIcon::Unknown:
        break;
    }
    return TrayAction::None;
}

} // namespace lorvik
