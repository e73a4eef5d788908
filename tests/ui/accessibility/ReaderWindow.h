#pragma once

#include <CatalogWindow.h>

#include <QPoint>
#include <QStringList>

namespace lorvik::test {

// The real main window, loaded, shown and active, over the standard test catalog (CatalogWindow.h),
// with these favourites and this view in its config.ini.
struct ReaderWindow : CatalogWindow
{
    explicit ReaderWindow(const QStringList &favourites = {}, bool catalogView = true);
};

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

} // namespace lorvik::test
