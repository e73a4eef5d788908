/*
 * Helpers that let browser tests drive a page and wait on it without blocking the event loop.
 * waitUntil polls a condition, and evaluate builds on it to wait for a script's answer.
 * laterRequestArrives builds on evaluate to show that the engine has caught up, and
 * requestsBesidesLater removes those marker requests from the server's log. The last two helpers
 * inspect and close what a page left on screen.
 */
#include <BrowserTestKit.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTest>
#include <QWebEnginePage>

namespace lorvik::test {

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    // The condition is checked before the deadline, so one that already holds returns true even
    // with a zero timeout.
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

QVariant evaluate(BrowserPane *pane, const QString &script)
{
    struct Answer
    {
        bool done = false;
        QVariant value;
    };
    // Shared, so that an answer arriving after the 15 s wait still writes into live storage rather
    // than into a gone local.
    auto answer = std::make_shared<Answer>();
    pane->page()->runJavaScript(script, [answer](const QVariant &value) {
        answer->value = value;
        answer->done = true;
    });
    if (!waitUntil([answer] { return answer->done; }, 15000))
        return {};
    return answer->value;
}

namespace {
const QByteArray LaterPrefix = "/later-request-";
}

bool laterRequestArrives(BrowserPane *pane, const TestHttpServer &server)
{
    // Counts over the whole test run, so each call asks for a path never asked before: the first
    // call asks for "/later-request-1/".
    static int made = 0;
    const QByteArray path = LaterPrefix + QByteArray::number(++made) + '/';
    // The script ends in 1, so evaluate returns at once without waiting for the fetch, and catch
    // swallows a failed fetch.
    evaluate(pane, QStringLiteral("fetch('%1').catch(() => 0); 1").arg(server.url(path).toString()));
    return waitUntil([&] { return server.wasRequested(path); }, 15000);
}

QList<QByteArray> requestsBesidesLater(const TestHttpServer &server)
{
    QList<QByteArray> paths = server.pathsRequested();
    paths.removeIf([](const QByteArray &path) { return path.startsWith(LaterPrefix); });
    return paths;
}

QSet<QWidget *> visibleTopLevels()
{
    QSet<QWidget *> shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() != Qt::ToolTip)
            shown.insert(w);
    return shown;
}

void closeModals()
{
    // At most ten rounds, 50 ms apart, so a dialog that reopens itself cannot keep the test here
    // for good.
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
