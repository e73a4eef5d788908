/*
 * Opens the test catalog's main window with chosen favourites and view, and drives the next popup
 * menu. onNextMenu polls every 20 ms for a visible QMenu, optionally records it into a SeenMenu,
 * then presses the given keys on it, so it must be called before the code that opens the menu.
 */
#include "ReaderWindow.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

namespace lorvik::test {

namespace {

QMenu *openMenu()
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    // A popup that isn't a QMenu, or is hidden, counts as no menu.
    return menu && menu->isVisible() ? menu : nullptr;
}

} // namespace

// The defaults (no favourites, catalog view) pass an empty config instead of configFor's.
ReaderWindow::ReaderWindow(const QStringList &favourites, bool catalogView)
    : CatalogWindow({.config = (!favourites.isEmpty() || !catalogView) ? configFor(favourites, catalogView)
                                                                       : QByteArray(),
                     .activate = true})
{}

void onNextMenu(SeenMenu *seen, const QList<int> &keys, int timeoutMs)
{
    auto *poll = new QTimer(qApp);
    // Shared so every copy of the lambda adds to one count: the default 10000 ms gives 500 polls.
    auto waited = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, seen, keys, waited, timeoutMs] {
        *waited += poll->interval();
        QMenu *menu = openMenu();
        if (!menu && *waited < timeoutMs)
            return;
        poll->stop();
        // Deleted later because this runs inside the timer's own timeout.
        poll->deleteLater();
        // On timeout with no menu, seen->seen stays false and no keys are sent.
        if (!menu)
            return;
        if (seen) {
            // A menu opened from the keyboard highlights its first item once it shows.
            if (!QTest::qWaitFor([menu] { return menu->activeAction() != nullptr; }, 1000))
                qWarning("the menu has no highlighted item");
            seen->seen = true;
            seen->topLeft = menu->geometry().topLeft();
            seen->highlighted = menu->activeAction() ? menu->activeAction()->text() : QString();
            for (const QAction *a : menu->actions())
                seen->items.append(a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        for (int key : keys)
            QTest::keyClick(menu, Qt::Key(key));
    });
    poll->start(20);
}

} // namespace lorvik::test
