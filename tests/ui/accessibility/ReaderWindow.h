#pragma once

#include <LoadedWindow.h>
#include <TestHttpServer.h>

#include <frmMain.h>

#include <QStringList>

#include <memory>

class QLabel;
class QListWidget;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QWebEngineView;

namespace lorvik::test {

// The real main window, loaded, shown and active, over a catalog whose newspapers are pages of a
// test server: "新闻" with "日报" (index 0) and "晚报" (1), "空分类" without newspapers, "体育" with
// "体育报" (2) and "R&D周刊" (3). Each page's heading is its name.
struct ReaderWindow : LoadedWindow
{
    explicit ReaderWindow(const QStringList &favourites = {}, bool catalogView = true);
    ~ReaderWindow();

    QTreeWidgetItem *node(const QString &text) const;
    QStringList entries() const;

    TestHttpServer server;
};

// The page each newspaper of the test catalog has on the server.
QByteArray pathOf(const QString &newspaper);

// The favourite entry of a newspaper of the test catalog.
QString entryOf(const QString &newspaper);

// A popup menu as it opened: where, which item was highlighted, and its items.
struct SeenMenu
{
    bool seen = false;
    QPoint topLeft;
    QString highlighted;
    QStringList items;
};

// Waits for the next popup menu, records it, then presses the keys on it, one after the other, as a
// person would. Call before the code that opens it.
void onNextMenu(SeenMenu *seen, const QList<int> &keys, int timeoutMs = 10000);

// Watches for ms milliseconds and reports whether any popup menu showed meanwhile (and closes it).
bool menuOpensWithin(int ms);

} // namespace lorvik::test
