#pragma once

#include <BrowserTestKit.h>

#include <LoadedWindow.h>
#include <TestHttpServer.h>

#include <QList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

class QLabel;

namespace lorvik {
class FindBar;
}

// What the reading tests (keys, zoom, find, the page menu) share: a main window on a throw-away
// program folder that can be closed and started again on the same folder, its controls by name,
// the addresses handed to the desktop's browser, and pages to read served on 127.0.0.1.
namespace lorvik::test {

struct ReadingWindow : LoadedWindow
{
    QList<QUrl> openedInBrowser; // what "在浏览器中打开" handed to the desktop's browser

    // Builds the window on the folder, loads, shows and activates it, and waits for the home page;
    // false when the window never showed or the page never loaded.
    bool start(const QUrl &homePage, const QUrl &adPage);
    // Ends the run as the end of the session does: the settings are written, the window goes.
    void end();

    FindBar *findBar() const;
    QLabel *zoomLevel() const;
};

// A page to read: a title, a text field (id "field"), a link to /next (id "link") and the keys
// the page itself received (window.keys: each key's name, modifier keys left out), with `body`
// inside.
QByteArray readingPage(const QByteArray &title, const QByteArray &body = {});

// The page the tests serve for the ad pane: small, so that it never holds the window up.
QByteArray adPage();

// The same server reached by another host name: "localhost" instead of 127.0.0.1.
QUrl otherHost(const QUrl &url);

// The widget of the pane that takes keys and the mouse: the engine's own, inside the view.
QWidget *pageWidget(BrowserPane *pane);

// True once keys typed now reach the page: the engine's widget has the keyboard and the page's
// renderer says its document has the focus (on a busy machine the second comes a little later).
bool pageHasKeyboard(BrowserPane *pane);

// True once a click sent now at `at` reaches the page. The engine hands a page no input before the
// page's first frame, which on a busy machine may come after its load finished: this moves the mouse
// over `at` until the page has seen it move (false when it did not within 20 s).
bool pageTakesMouse(BrowserPane *pane, QPoint at);

// Does what causes a load (a key, a click, a call), then waits until the pane has finished a load
// and shows this address.
bool loadsAfter(BrowserPane *pane, const QUrl &url, const std::function<void()> &cause);

// Opens the address in the pane as the program does (Navigate) and waits until it has loaded there.
bool opens(BrowserPane *pane, const QUrl &url);

// The zoom the page itself sees (its device pixel ratio, 1 at 100 % on an ordinary display).
double pageZoom(BrowserPane *pane);

} // namespace lorvik::test
