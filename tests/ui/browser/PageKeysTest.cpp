/*
 * Checks that the window's page keys (back, forward, reload, stop and home) and the mouse's side
 * buttons work from every place the keyboard can be, and that keys meant for the page still reach
 * it. Each data function crosses its keys with the four places in AllPlaces. A test body opens
 * pages from the local server, calls focus to put the keyboard in the place, then calls press. It
 * judges the result through loadsAfter, the pane's history, the server's request record and the
 * page's own key record. init clears the request record once the home page has loaded, so counts
 * cover only the test's own requests.
 */
#include <ReadingKit.h>

#include <BrowserTestKit.h>
#include <FindBar.h>
#include <UiTestMain.h>

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QWebEngineHistory>

using namespace lorvik;
using namespace lorvik::test;

namespace {

// Where the keyboard focus is when the reader presses a key.
enum class Place { Tree, List, PageBody, PageField };

const char *placeName(Place place)
{
    switch (place) {
    case Place::Tree:
        return "tree";
    case Place::List:
        return "favourites list";
    case Place::PageBody:
        return "page body";
    case Place::PageField:
        return "page text field";
    }
    // Reached only for a value outside the four places; the row title then gets an empty name.
    return "";
}

// Each data function loops over these, giving one row per place for each key.
constexpr Place AllPlaces[] = {Place::Tree, Place::List, Place::PageBody, Place::PageField};

// A key as a person presses it, or one of the mouse's side buttons.
struct Press
{
    // A key press when button is NoButton; otherwise a click of button, and key and modifiers are
    // ignored.
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = {};
    Qt::MouseButton button = Qt::NoButton;
};

} // namespace

// Registered so that Place and Press can be data columns read back with QFETCH.
Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Press)

class PageKeysTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void backAndForwardFromAnywhere_data();
    void backAndForwardFromAnywhere();
    void reloadFromAnywhere_data();
    void reloadFromAnywhere();
    void escapeStopsALoadFromAnywhere_data();
    void escapeStopsALoadFromAnywhere();
    void altHomeGoesHomeFromAnywhere_data();
    void altHomeGoesHomeFromAnywhere();
    void escapeWithNothingToStopBelongsToThePage();
    void pageKeysNeverTypeIntoAPageField();
    void thePageKeepsTheKeyboardWhenAnotherSiteOpens();

private:
    void open(const QByteArray &path);
    void focus(Place place);
    void press(Place place, const Press &press);
    int requestsFor(const QByteArray &path) const;

    TestHttpServer m_server;
    std::unique_ptr<ReadingWindow> m_w;
};

void PageKeysTest::initTestCase()
{
    QVERIFY(m_server.listen());
    for (const QByteArray name : {"home", "a", "b", "c", "next", "slow"})
        m_server.page("/" + name, readingPage(name));
    m_server.page("/ad", adPage());
    // The slow page answers only after the delay, so a load of it stays under way long enough to
    // be stopped.
    m_server.delay("/slow", 60000);
}

void PageKeysTest::init()
{
    m_w = std::make_unique<ReadingWindow>();
    QVERIFY2(m_w->start(m_server.url("/home"), m_server.url("/ad")), "the window shows its home page");
    // The home page's requests are forgotten, so requestsFor and wasRequested see only what the
    // test asks for.
    m_server.clear();
}

void PageKeysTest::cleanup()
{
    closeModals();
    m_w.reset();
}

void PageKeysTest::open(const QByteArray &path)
{
    // The path doubles as the failure message and names the page that did not open.
    QVERIFY2(opens(m_w->wb(), m_server.url(path)), path.constData());
}

int PageKeysTest::requestsFor(const QByteArray &path) const
{
    // Counts every request for the path, so a page fetched twice counts 2.
    return int(m_server.pathsRequested().count(path));
}

void PageKeysTest::focus(Place place)
{
    BrowserPane *wb = m_w->wb();
    switch (place) {
    case Place::Tree:
        // The focus reason is reported as a mouse click, as if the reader had clicked there.
        m_w->tree()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(m_w->tree()->hasFocus());
        break;
    case Place::List:
        if (!m_w->list()->isVisible())
            QTest::mouseClick(m_w->widget<QAbstractButton>(names::opt[1]), Qt::LeftButton);
        QTRY_VERIFY(m_w->list()->isVisible());
        m_w->list()->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(m_w->list()->hasFocus());
        break;
    case Place::PageBody:
        wb->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY2_WITH_TIMEOUT(pageHasKeyboard(wb), "the page has the keyboard", 15000);
        // Blurring leaves BODY as the active element, so keys reach the page itself and not a
        // field focused earlier.
        QCOMPARE(evaluate(wb, QStringLiteral("document.activeElement.blur(); document.activeElement.tagName"))
                     .toString(),
                 QStringLiteral("BODY"));
        break;
    case Place::PageField:
        wb->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY2_WITH_TIMEOUT(pageHasKeyboard(wb), "the page has the keyboard", 15000);
        // The script focuses the page's text field and returns the active element's id, which must
        // be field before any key is pressed.
        QCOMPARE(
            evaluate(wb, QStringLiteral("document.getElementById('field').focus(); document.activeElement.id"))
                .toString(),
            QStringLiteral("field"));
        break;
    }
}

// Presses the key on the focused widget, or the mouse button on the widget the place shows.
void PageKeysTest::press(Place place, const Press &p)
{
    // A key goes to whatever widget focus left with the keyboard; if no widget has focus, the test
    // fails instead of sending the key nowhere.
    if (p.button == Qt::NoButton) {
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        QTest::keyClick(focused, p.key, p.modifiers);
        return;
    }
    QWidget *target = nullptr;
    switch (place) {
    case Place::Tree:
        // Item views take mouse events on their viewport, so the side button is clicked at the
        // viewport's centre.
        target = m_w->tree()->viewport();
        break;
    case Place::List:
        target = m_w->list()->viewport();
        break;
    case Place::PageBody:
    case Place::PageField:
        target = pageWidget(m_w->wb());
        break;
    }
    QTest::mouseClick(target, p.button, {}, target->rect().center());
}

void PageKeysTest::backAndForwardFromAnywhere_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<Press>("back");
    QTest::addColumn<Press>("forward");
    for (const Place place : AllPlaces) {
        // Each place gets two rows, Alt+Left/Alt+Right and the mouse's back and forward buttons,
        // so 4 places give 8 rows.
        QTest::addRow("Alt+Left, Alt+Right in the %s", placeName(place))
            << place << Press{Qt::Key_Left, Qt::AltModifier} << Press{Qt::Key_Right, Qt::AltModifier};
        QTest::addRow("mouse buttons over the %s", placeName(place))
            << place << Press{.button = Qt::BackButton} << Press{.button = Qt::ForwardButton};
    }
}

void PageKeysTest::backAndForwardFromAnywhere()
{
    QFETCH(Place, place);
    QFETCH(Press, back);
    QFETCH(Press, forward);
    BrowserPane *wb = m_w->wb();
    open("/a");
    open("/b");
    open("/c");
    // Home, a, b and c make four entries, with c at index 3.
    QCOMPARE(wb->history()->currentItemIndex(), 3);

    focus(place);
    QVERIFY2(loadsAfter(wb, m_server.url("/b"), [&] { press(place, back); }), "back from c shows b");
    // One step back, not two: nothing else in the window acts on the same key or button.
    QCOMPARE(wb->history()->currentItemIndex(), 2);

    // Focus is set again so that the forward press starts from the same place as the back press.
    focus(place);
    QVERIFY2(loadsAfter(wb, m_server.url("/c"), [&] { press(place, forward); }), "forward from b shows c");
    QCOMPARE(wb->history()->currentItemIndex(), 3);
    // Still four entries: going forward adds none.
    QCOMPARE(wb->history()->count(), 4);
}

void PageKeysTest::reloadFromAnywhere_data()
{
    QTest::addColumn<Place>("place");
    QTest::addColumn<Press>("key");
    for (const Place place : AllPlaces) {
        QTest::addRow("F5 in the %s", placeName(place)) << place << Press{Qt::Key_F5, {}};
        QTest::addRow("Ctrl+R in the %s", placeName(place)) << place << Press{Qt::Key_R, Qt::ControlModifier};
    }
}

void PageKeysTest::reloadFromAnywhere()
{
    QFETCH(Place, place);
    QFETCH(Press, key);
    BrowserPane *wb = m_w->wb();
    open("/a");
    // The assignment returns no, which shows the mark is set in the current document before the
    // reload.
    QCOMPARE(evaluate(wb, QStringLiteral("window.reloaded = 'no'")).toString(), QStringLiteral("no"));
    const int before = requestsFor("/a");
    focus(place);

    QVERIFY2(loadsAfter(wb, m_server.url("/a"), [&] { press(place, key); }), "the page loads again");

    // Exactly one more request: the reload fetched the page from the server once.
    QCOMPARE(requestsFor("/a"), before + 1);
    // A new document: what the old one held is gone.
    QCOMPARE(evaluate(wb, QStringLiteral("typeof window.reloaded")).toString(), QStringLiteral("undefined"));
    // Only home and a: a reload adds no history entry.
    QCOMPARE(wb->history()->count(), 2);
}

void PageKeysTest::escapeStopsALoadFromAnywhere_data()
{
    QTest::addColumn<Place>("place");
    for (const Place place : AllPlaces)
        QTest::addRow("Esc in the %s", placeName(place)) << place;
}

void PageKeysTest::escapeStopsALoadFromAnywhere()
{
    QFETCH(Place, place);
    BrowserPane *wb = m_w->wb();
    open("/a");
    focus(place);
    // The spy is attached before Navigate, so it catches the loadFinished that Esc causes.
    QSignalSpy finished(wb, &QWebEngineView::loadFinished);
    wb->Navigate(m_server.url("/slow").toString());
    // Esc is pressed only after the server has the request, so the load is surely under way.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.wasRequested("/slow"), 15000);
    QVERIFY(wb->isLoading());

    press(place, Press{Qt::Key_Escape, {}});

    // The slow page would answer only after a minute: the load ends now, unfinished.
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 15000);
    // The single loadFinished carries false, for a load that ended unfinished, and the title shows
    // page a is still shown.
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(wb->title(), QStringLiteral("a"));
}

void PageKeysTest::altHomeGoesHomeFromAnywhere_data()
{
    // Reuses the Esc rows, one per place, though each of these rows presses Alt+Home.
    escapeStopsALoadFromAnywhere_data();
}

void PageKeysTest::altHomeGoesHomeFromAnywhere()
{
    QFETCH(Place, place);
    open("/a");
    focus(place);

    QVERIFY2(loadsAfter(m_w->wb(), m_server.url("/home"),
                        [&] {
                            press(place, Press{Qt::Key_Home, Qt::AltModifier});
                        }),
             "Alt+Home opens the home page");
    // Home, a, then home again: going home adds a new entry instead of stepping back through the
    // history.
    QCOMPARE(m_w->wb()->history()->count(), 3);
}

// With no load under way and no find bar open, Esc is the page's: a page's own dialog or field
// gets it, and the field keeps its text.
void PageKeysTest::escapeWithNothingToStopBelongsToThePage()
{
    BrowserPane *wb = m_w->wb();
    open("/a");
    focus(Place::PageField);
    // Typed as keys, so the page records a and b before Esc.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(wb, QStringLiteral("document.getElementById('field').value")).toString(),
                              QStringLiteral("ab"), 15000);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);

    // The page's key record ends with Escape, so the key was delivered to the page and not taken
    // by the window.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(wb, QStringLiteral("window.keys.join(' ')")).toString(),
                              QStringLiteral("a b Escape"), 15000);
    // Esc left the field's text as it was, and the URL check shows it stopped or changed nothing.
    QCOMPARE(evaluate(wb, QStringLiteral("document.getElementById('field').value")).toString(),
             QStringLiteral("ab"));
    QCOMPARE(wb->url(), m_server.url("/a"));
}

// The page's keys act on the window and never reach the page: a field in it gets no stray
// characters and goes on taking the reader's typing.
void PageKeysTest::pageKeysNeverTypeIntoAPageField()
{
    BrowserPane *wb = m_w->wb();
    open("/a");
    focus(Place::PageField);
    QWidget *page = QApplication::focusWidget();
    QTest::keyClicks(page, QStringLiteral("ab"));

    // These Ctrl shortcuts are pressed while the page field holds the keyboard; none of them may
    // reach the field or the page's key record.
    QTest::keyClick(page, Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(page, Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(page, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(page, Qt::Key_0, Qt::ControlModifier);
    QTest::keyClick(page, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(m_w->findBar()->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!m_w->findBar()->isVisible());
    QTRY_VERIFY2_WITH_TIMEOUT(pageHasKeyboard(wb), "the page has the keyboard again", 15000);
    // Once the bar closes, the keyboard returns to the same field, so the next letter continues
    // ab.
    QCOMPARE(evaluate(wb, QStringLiteral("document.activeElement.id")).toString(), QStringLiteral("field"));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("c"));

    QTRY_COMPARE_WITH_TIMEOUT(evaluate(wb, QStringLiteral("document.getElementById('field').value")).toString(),
                              QStringLiteral("abc"), 15000);
    // Only the typed letters are in the record: no Ctrl press and no Esc that closed the bar
    // reached the page.
    QCOMPARE(evaluate(wb, QStringLiteral("window.keys.join(' ')")).toString(), QStringLiteral("a b c"));
    QCOMPARE(wb->url(), m_server.url("/a"));
}

// The engine shows a page of another site, when the program asks for it (back, forward, home, a
// newspaper), in a widget of its own: the keyboard goes with the page, so the reader can go on
// reading with the keys without clicking into the page first.
void PageKeysTest::thePageKeepsTheKeyboardWhenAnotherSiteOpens()
{
    BrowserPane *wb = m_w->wb();
    // otherHost gives /b under another host, so going back to it crosses from one site to another.
    const QUrl elsewhere = otherHost(m_server.url("/b"));
    QVERIFY(opens(wb, elsewhere));
    open("/a");
    focus(Place::PageBody);

    QVERIFY2(loadsAfter(wb, elsewhere,
                        [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier); }),
             "back to the other site");

    // Focus is accepted in any widget inside the pane, not in one fixed widget.
    QTRY_VERIFY2(QApplication::focusWidget() && wb->isAncestorOf(QApplication::focusWidget()),
                 "the keyboard is in the page");
    QTRY_VERIFY2_WITH_TIMEOUT(pageHasKeyboard(wb), "the new page has the keyboard", 15000);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("xy"));
    // The other site's page records only x and y, the keys it got since it loaded.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(wb, QStringLiteral("window.keys.join(' ')")).toString(),
                              QStringLiteral("x y"), 15000);
    QVERIFY2(
        loadsAfter(wb, m_server.url("/a"),
                   [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right, Qt::AltModifier); }),
        "forward again, from the keyboard in the page");
    // After going forward, the keyboard is again inside the pane.
    QTRY_VERIFY2(QApplication::focusWidget() && wb->isAncestorOf(QApplication::focusWidget()),
                 "the keyboard is in the page again");
}

LORVIK_UI_TEST_MAIN(PageKeysTest)
#include "PageKeysTest.moc"
