#include "TrayIcon.h"

#include "Menus.h"
#include "Messages.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMouseEvent>
#include <QSystemTrayIcon>
#include <QWidget>

#include <functional>

namespace lorvik {

namespace {

const QString TrayTip = QStringLiteral("Pelmara报纸");

const QString StatusNotifierWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
constexpr int BusReplyMs = 500;

// Qt shows the icon as a StatusNotifierItem when a watcher with a registered host is on the session
// bus, and as an XEmbed window otherwise; ask the bus the same question. Outside X11 only the former
// exists. A bus that does not answer quickly counts as none, so the load never waits long.
TrayHost trayHostInUse()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return TrayHost::StatusNotifierItem;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return TrayHost::XEmbed;
    // Without a watcher the bus answers at once that there is no such service.
    QDBusMessage get = QDBusMessage::createMethodCall(
        StatusNotifierWatcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << StatusNotifierWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusMessage reply = bus.call(get, QDBus::Block, BusReplyMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return TrayHost::XEmbed;
    const bool hostRegistered = reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
    return hostRegistered ? TrayHost::StatusNotifierItem : TrayHost::XEmbed;
}

// An XEmbed icon hears of the right button as it goes down, but the menu belongs to its release:
// this watches the application's events until the right button comes up, then runs the action once.
// Another press first means the release went elsewhere, and the wait is dropped.
class RightButtonRelease : public QObject
{
public:
    RightButtonRelease(std::function<void()> action, QObject *parent)
        : QObject(parent), m_action(std::move(action))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        const bool rightRelease = event->type() == QEvent::MouseButtonRelease &&
                                  static_cast<QMouseEvent *>(event)->button() == Qt::RightButton;
        if (rightRelease || event->type() == QEvent::MouseButtonPress) {
            // One event reaches the filter once per widget it is offered to: act on the first only.
            QCoreApplication::instance()->removeEventFilter(this);
            deleteLater();
            if (rightRelease)
                QMetaObject::invokeMethod(parent(), m_action, Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

} // namespace

TrayIcon::TrayIcon(QWidget *window) : QObject(window), m_window(window)
{
    // Lies under the main pane and draws nothing.
    Picture1 = new QWidget(window);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAccessibleName(QStringLiteral("托盘图标接收区"));
}

void TrayIcon::add()
{
    // One attempt, with no wait: when the desktop has no notification area yet, the icon stays
    // requested and Qt places it as soon as an area appears; the program works without it meanwhile.
    m_trayHost = trayHostInUse();
    m_tray = new QSystemTrayIcon(m_window->windowIcon(), this);
    m_tray->setToolTip(TrayTip);
    connect(m_tray, &QSystemTrayIcon::activated, this, &TrayIcon::handleTrayEvent);
    m_tray->show();
}

void TrayIcon::remove()
{
    delete m_trayMenuWait;
    if (!m_tray)
        return;
    m_tray->hide();
    delete m_tray;
    m_tray = nullptr;
}

qint16 TrayIcon::ShowTrayMenu()
{
    return showMenuAtPointer(m_window, TrayMenu);
}

void TrayIcon::handleTrayEvent(QSystemTrayIcon::ActivationReason reason)
{
    // While a menu or a modal box of the program is open the icon waits, as the window does.
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return;
    switch (trayAction(reason, m_trayHost)) {
    case TrayAction::ToggleWindow:
        if (m_window->isVisible())
            m_window->hide();
        else
            showWindow();
        break;
    case TrayAction::OpenMenu:
        // The menu is modal and may end the program: open it from the event loop, not from inside
        // the icon's own notification.
        if (QGuiApplication::mouseButtons() & Qt::RightButton) {
            if (!m_trayMenuWait)
                m_trayMenuWait = new RightButtonRelease([this] { handleTrayMenu(); }, this);
        } else {
            QMetaObject::invokeMethod(
                this, [this] { handleTrayMenu(); }, Qt::QueuedConnection);
        }
        break;
    case TrayAction::None:
        break;
    }
}

void TrayIcon::handleTrayMenu()
{
    if (QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return;
    switch (ShowTrayMenu()) {
    case ShowWindow:
        showWindow();
        break;
    case HideWindow:
        m_window->hide();
        break;
    case ExitProgram:
        // Closing asks once more; only OK there too ends the program.
        if (askExit(m_window))
            m_window->close();
        break;
    default:
        break;
    }
}

void TrayIcon::showWindow()
{
    if (m_window->windowState() & Qt::WindowMinimized)
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace lorvik
