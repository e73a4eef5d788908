/*
 * Helpers shared by the browser tests: building and showing a main window on a temporary program
 * folder, finding its panes and hot spots by object name, running a script in a pane and waiting
 * for its value, listing visible top-level widgets, and closing leftover modal dialogs.
 */
#include "BrowserTestKit.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QWebEnginePage>

namespace lorvik::test {

BrowserPane *LoadedWindow::wb() const
{
    // findChild returns null when no child carries that object name.
    return window->findChild<BrowserPane *>(QStringLiteral("wb"));
}

BrowserPane *LoadedWindow::webads() const
{
    return window->findChild<BrowserPane *>(QStringLiteral("webads"));
}

HotSpot *LoadedWindow::img(int index) const
{
    return window->findChild<HotSpot *>(QStringLiteral("img_%1").arg(index));
}

std::unique_ptr<LoadedWindow> loadWindow(const QUrl &homePage, const QUrl &adPage)
{
    auto loaded = std::make_unique<LoadedWindow>();
    // The program folder belongs to the same LoadedWindow, so it lives as long as the window that
    // uses it.
    loaded->window = std::make_unique<frmMain>(frmMain::Options{.programFolder = loaded->folder.path(),
                                                                .homePage = homePage,
                                                                .adPage = adPage,
                                                                .trayIcon = false});
    loaded->window->Load();
    loaded->window->show();
    if (!QTest::qWaitForWindowExposed(loaded->window.get()))
        return nullptr;
    return loaded;
}

QVariant evaluate(BrowserPane *pane, const QString &script)
{
    struct Answer
    {
        bool done = false;
        QVariant value;
    };
    // Shared ownership keeps the answer alive for a callback that arrives after this function has
    // given up waiting and returned.
    auto answer = std::make_shared<Answer>();
    pane->page()->runJavaScript(script, [answer](const QVariant &value) {
        answer->value = value;
        answer->done = true;
    });
    if (!QTest::qWaitFor([answer] { return answer->done; }, 15000))
        return {};
    return answer->value;
}

QSet<QWidget *> visibleTopLevels()
{
    QSet<QWidget *> shown;
    // Tooltips are skipped because they appear and vanish with the mouse and would make
    // before-and-after comparisons unreliable.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() != Qt::ToolTip)
            shown.insert(w);
    return shown;
}

void closeModals()
{
    // At most ten rounds; the 50 ms wait lets a closed dialog go away so that one stacked under it
    // becomes the active modal widget.
    for (int i = 0; i < 10; ++i) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        QTest::qWait(50);
    }
}

} // namespace lorvik::test
