#pragma once

#include "TrayEvents.h"

#include <QObject>
#include <QPointer>

class QSystemTrayIcon;

namespace lorvik {

// The notification-area icon (TrayData): its tip, what its clicks do to the window and its menu
// (show, hide, exit). Picture1, the design's receiver of the icon's events, is kept as an empty
// widget under the main pane; the platform's tray object receives them now.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    // window: the window the icon shows, hides and closes.
    explicit TrayIcon(QWidget *window);

    QWidget *receiver() const { return Picture1; }

    // Puts the icon in the notification area (the load's fourth stage). One attempt, no waiting.
    void add();
    // Takes it away again (at the end of the run).
    void remove();

    // The icon's menu at the pointer; the chosen item's id (TrayMenuId), 0 for none.
    qint16 ShowTrayMenu();

private:
    void handleTrayEvent(QSystemTrayIcon::ActivationReason reason);
    void handleTrayMenu();
    void showWindow();

    QWidget *m_window;
    QWidget *Picture1 = nullptr;
    QSystemTrayIcon *m_tray = nullptr;
    TrayHost m_trayHost = TrayHost::XEmbed;
    QPointer<QObject> m_trayMenuWait; // while set, the tray menu opens when the right button comes up
};

} // namespace lorvik
