/*
 * Builds the program's main window on the fixture's folder and gives tests typed access to its
 * controls. build fills frmMain's options from a WindowSetup, show waits until the window is
 * exposed, and open runs build, Load() and show in that order.
 */
#include "LoadedWindow.h"

#include <QTest>

namespace lorvik::test {

frmMain &LoadedWindow::build(const WindowSetup &setup)
{
    frmMain::Options options;
    options.programFolder = folder.path();
    options.homePage = setup.homePage;
    options.adPage = setup.adPage;
    options.trayIcon = setup.trayIcon;
    options.openInBrowser = setup.openInBrowser;
    // Replaces any window built before, which is destroyed at this point.
    window = std::make_unique<frmMain>(std::move(options));
    return *window;
}

bool LoadedWindow::show()
{
    window->show();
    return QTest::qWaitForWindowExposed(window.get());
}

bool LoadedWindow::open(const WindowSetup &setup)
{
    build(setup).Load();
    return show();
}

QTreeWidgetItem *LoadedWindow::node(const QString &text) const
{
    const QList<QTreeWidgetItem *> found = tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    // With several matches, the first one in the search order is returned.
    return found.isEmpty() ? nullptr : found.first();
}

QStringList LoadedWindow::entries() const
{
    QStringList out;
    for (int i = 0; i < list()->count(); ++i)
        out.append(list()->item(i)->text());
    return out;
}

} // namespace lorvik::test
