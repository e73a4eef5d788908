/*
 * Checks the page's right-click menu, where the window adds an item that hands an address to the
 * desktop's browser and one that copies it. Both act on the link under the pointer, or else on the
 * page, and come after the engine's own items. rightClick records every item as the pane's
 * contextMenuShowing signal offers it, sets up the answer, right-clicks and waits for the menu to
 * close. Each test then inspects the recorded items, the window's openedInBrowser list, the
 * clipboard and the server.
 */
#include <BrowserTestKit.h>
#include <ReadingKit.h>

#include <Dialogs.h>
#include <UiTestMain.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>

using namespace lorvik;
using namespace lorvik::test;

namespace {

// Matched exactly against the actions' text.
const QString OpenInBrowser = QStringLiteral("在浏览器中打开");
const QString CopyAddress = QStringLiteral("复制网址");

// A page whose link (to /next) is large and sits at a known place, with room beside it.
QByteArray pageWithALink()
{
    // The link is a 200 by 60 block at 20,20, so (120, 50) falls on it and (400, 300) on empty
    // page; its query is percent-encoded and must arrive unchanged.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>links</title></head>"
           "<body style=\"margin: 0\"><a id=\"big\" href=\"/next?from=%E6%96%B0\" "
           "style=\"position: absolute; left: 20px; top: 20px; width: 200px; height: 60px; display: block; "
           "font-size: 30px\">下一页</a></body></html>";
}

struct SeenItem
{
    // A separator is recorded with the text -, so positions around it can be checked.
    QString text;
    bool enabled = false;
};

// Where the item with this text is in the menu, or -1.
qsizetype indexOf(const QList<SeenItem> &items, const QString &text)
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).text == text)
            return i;
    }
    return -1;
}

} // namespace

class PageMenuTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void itemsActOnTheLinkElseThePage_data();
    void itemsActOnTheLinkElseThePage();
    void theEnginesOwnItemsStay();
    void aBuiltInPageIsNotHandedToTheDesktopsBrowser();

private:
    // Right-clicks the page at a point and chooses the item (empty: closes the menu with Esc);
    // returns the menu's items as they were offered.
    QList<SeenItem> rightClick(const QPoint &at, const QString &choose);

    TestHttpServer m_server;
    std::unique_ptr<ReadingWindow> m_w;
};

void PageMenuTest::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.page("/home", readingPage("home"));
    m_server.page("/ad", adPage());
    m_server.page("/links", pageWithALink());
    m_server.page("/next", readingPage("next"));
}

void PageMenuTest::init()
{
    // The window is only built here; each test starts it itself, since one test needs an empty
    // home address.
    m_w = std::make_unique<ReadingWindow>();
}

void PageMenuTest::cleanup()
{
    closeModals();
    // A menu left open by a failed test is closed so that it cannot get in the next test's way.
    if (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
    m_w.reset();
}

QList<SeenItem> PageMenuTest::rightClick(const QPoint &at, const QString &choose)
{
    // The slot holds the same list through the shared pointer, so what it records is what this
    // function returns.
    auto seen = std::make_shared<QList<SeenItem>>();
    const QMetaObject::Connection watch =
        connect(m_w->wb(), &BrowserPane::contextMenuShowing, this, [seen](QMenu *menu) {
            for (QAction *a : menu->actions())
                seen->append({a->isSeparator() ? QStringLiteral("-") : a->text(), a->isEnabled()});
        });
    // If the page never registers the pointer, no click is sent, and the empty list makes the
    // caller's size check fail.
    if (!pageTakesMouse(m_w->wb(), at)) {
        disconnect(watch);
        qWarning("the page never saw the mouse move over it");
        return *seen;
    }
    // The answer is set up before the click, so the menu that the click opens gets it.
    answerNextMenu(choose);
    QTest::mouseClick(pageWidget(m_w->wb()), Qt::RightButton, {}, at);
    // Done once the menu has been seen and no popup is still open.
    waitUntil([&] { return !seen->isEmpty() && !QApplication::activePopupWidget(); });
    // Disconnected so that later menus do not add to this list.
    disconnect(watch);
    return *seen;
}

void PageMenuTest::itemsActOnTheLinkElseThePage_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QString>("choose");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("toBrowser"); // false: to the clipboard
    const QString link = QStringLiteral("/next?from=%E6%96%B0");
    const QString page = QStringLiteral("/links");
    QTest::newRow("link to the browser") << QPoint(120, 50) << OpenInBrowser << link << true;
    QTest::newRow("page to the browser") << QPoint(400, 300) << OpenInBrowser << page << true;
    QTest::newRow("link's address copied") << QPoint(120, 50) << CopyAddress << link << false;
    QTest::newRow("page's address copied") << QPoint(400, 300) << CopyAddress << page << false;
}

void PageMenuTest::itemsActOnTheLinkElseThePage()
{
    QFETCH(QPoint, at);
    QFETCH(QString, choose);
    QFETCH(QString, address);
    QFETCH(bool, toBrowser);
    QVERIFY(m_w->start(m_server.url("/home"), m_server.url("/ad")));
    BrowserPane *wb = m_w->wb();
    QVERIFY(opens(wb, m_server.url("/links")));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    const QUrl expected = m_server.url(address.toLatin1());
    // Requests so far are forgotten, so the check for /next covers only what the menu item did.
    m_server.clear();

    const QList<SeenItem> items = rightClick(at, choose);

    QVERIFY2(items.size() >= 3, "the menu showed");
    if (toBrowser) {
        QVERIFY2(waitUntil([&] { return !m_w->openedInBrowser.isEmpty(); }),
                 "the desktop's browser was asked");
        // Exactly one address went to the browser, and the clipboard kept its earlier text.
        QCOMPARE(m_w->openedInBrowser, QList<QUrl>{expected});
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    } else {
        QVERIFY2(waitUntil([&] { return QGuiApplication::clipboard()->text() != QLatin1String("before"); }),
                 "something was copied");
        // The copied text is the fully encoded address, so the query stays percent-encoded as the
        // page wrote it.
        QCOMPARE(QGuiApplication::clipboard()->text(), expected.toString(QUrl::FullyEncoded));
        QVERIFY(m_w->openedInBrowser.isEmpty());
    }
    // The pane stayed where it was, and the link was not followed.
    QCOMPARE(wb->url(), m_server.url("/links"));
    QVERIFY(!m_server.wasRequested("/next"));
}

void PageMenuTest::theEnginesOwnItemsStay()
{
    QVERIFY(m_w->start(m_server.url("/home"), m_server.url("/ad")));
    BrowserPane *wb = m_w->wb();
    QVERIFY(opens(wb, m_server.url("/links")));

    const QList<SeenItem> onLink = rightClick(QPoint(120, 50), QString());
    const QList<SeenItem> onPage = rightClick(QPoint(400, 300), QString());

    for (const QList<SeenItem> &items : {onLink, onPage}) {
        QVERIFY(items.size() >= 4);
        // The engine's own items first (in Chinese), then a line, then the two of the program
        // (reader mode's item may follow them).
        const qsizetype open = indexOf(items, OpenInBrowser);
        // At least two items must come before it: an engine item and the separator.
        QVERIFY2(open >= 2, "在浏览器中打开 follows the engine's items");
        QCOMPARE(items.at(open - 1).text, QStringLiteral("-"));
        QCOMPARE(items.at(open + 1).text, CopyAddress);
        QVERIFY(items.at(open).enabled);
        QVERIFY(items.at(open + 1).enabled);
        QVERIFY(items.at(0).text != QStringLiteral("-"));
    }
    // The menu is longer on a link, because the engine adds its link items there.
    QVERIFY2(onLink.size() > onPage.size(), "a link has the engine's link items too");
}

void PageMenuTest::aBuiltInPageIsNotHandedToTheDesktopsBrowser()
{
    // The program's own start page lives inside the program: another browser could not show it.
    QVERIFY(m_w->start(QUrl(), m_server.url("/ad")));
    QCOMPARE(m_w->wb()->url().scheme(), QStringLiteral("qrc"));

    const QList<SeenItem> items = rightClick(QPoint(400, 300), QString());

    QVERIFY(items.size() >= 3);
    const qsizetype open = indexOf(items, OpenInBrowser);
    QVERIFY2(open >= 0, "the menu has 在浏览器中打开");
    // The browser item is disabled here, while the copy item is still offered right after it.
    QVERIFY(!items.at(open).enabled);
    QCOMPARE(items.at(open + 1).text, CopyAddress);
    QVERIFY(m_w->openedInBrowser.isEmpty());
}

LORVIK_UI_TEST_MAIN(PageMenuTest)
#include "PageMenuTest.moc"
