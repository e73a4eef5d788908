#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <xcb/xcb.h>

namespace lorvik::test {

constexpr xcb_window_t NoWindow = XCB_WINDOW_NONE;

// A look at the X display from outside, the way a window manager sees the programs' windows: the
// window tree, who owns which window (_NET_WM_PID), what kind of window it is and whether it is on
// screen, and the mapping of top-level windows as the server reports it. Input goes through xdotool;
// this only reads, plus the close request a close box sends.
class XWindows
{
public:
    XWindows();
    ~XWindows();
    XWindows(const XWindows &) = delete;
    XWindows &operator=(const XWindows &) = delete;

    bool connected() const { return m_conn != nullptr; }

    // Every window of the process, top-level or embedded anywhere in the tree.
    QList<xcb_window_t> windowsOf(qint64 pid);
    // The ones on screen (mapped, with every ancestor mapped) whose _NET_WM_WINDOW_TYPE includes
    // the given type, e.g. "_NET_WM_WINDOW_TYPE_POPUP_MENU"; an empty type matches any window.
    QList<xcb_window_t> viewableWindowsOf(qint64 pid, const QByteArray &type = {});
    // Its top-level windows on screen that bypass window management (menus and tooltips do).
    QList<xcb_window_t> viewableOverrideRedirectOf(qint64 pid);
    QList<xcb_atom_t> windowTypes(xcb_window_t window);
    xcb_atom_t atom(const QByteArray &name);
    // The process's window that lies inside one of the host process's windows (an embedded icon).
    xcb_window_t windowOfInside(qint64 pid, qint64 hostPid);
    // The process's top-level window with exactly this name (_NET_WM_NAME), 0 when none.
    xcb_window_t topLevelNamed(qint64 pid, const QString &name);

    bool isViewable(xcb_window_t window);
    QString name(xcb_window_t window);
    QRect geometry(xcb_window_t window);      // on the root window
    QList<QImage> icons(xcb_window_t window); // _NET_WM_ICON, every size the window offers
    bool exists(xcb_window_t window);

    // Asks the window to close as its close box would (WM_DELETE_WINDOW).
    void requestClose(xcb_window_t window);

    // From now on the server reports every window mapped on the root (SubstructureNotify).
    void watchMaps();
    // Sleeps until the server reports a window of pid mapped on the root since watchMaps, so nothing
    // polls the display meanwhile; false once the deadline passes. Without a window manager (xvfb-run
    // has none) a top-level window is a child of the root.
    bool waitForMappedWindowOf(qint64 pid, QDeadlineTimer deadline);

private:
    qint64 pidOf(xcb_window_t window);
    QByteArray property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    void walk(xcb_window_t window, QList<xcb_window_t> &all);
    xcb_window_t parentOf(xcb_window_t window);

    xcb_connection_t *m_conn = nullptr;
    xcb_window_t m_root = 0;
    QHash<QByteArray, xcb_atom_t> m_atoms;
};

} // namespace lorvik::test
