/*
 * Drives the reading window's find bar against a local test server and checks what the reader
 * sees: the count label, the engine's highlights, where the keyboard goes, and how the bar shares
 * space with the page pane. Most tests follow the same path. They open the matches page, press
 * Ctrl+F on whatever widget has focus, type through typeText, and then poll the label, because the
 * engine searches asynchronously. The label's first number is the active match and its second the
 * total. It shows a fixed text when nothing matches, and it is empty after another page loads.
 */
#include <BrowserTestKit.h>
#include <ReadingKit.h>

#include <FindBar.h>
#include <Geometry.h>
#include <UiTestMain.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>

using namespace lorvik;
using namespace lorvik::test;

namespace {

// "apple" twelve times (twice in capitals), "新闻" three times, in type large enough for the
// engine's highlights to be seen.
QByteArray pageWithMatches()
{
    QByteArray body = "<div style=\"font-size: 28px; line-height: 1.4\">";
    // Ten lowercase copies here and the two capitalised ones below make 10 + 2 = 12 for a search
    // that ignores case.
    for (int i = 0; i < 10; ++i)
        body += "apple ";
    body += "APPLE Apple<br>";
    body += "今日新闻：本地新闻与国际新闻。<br>pear plum</div>";
    return readingPage("matches", body);
}

// Pixels of the engine's match highlight (yellow; the active match is orange) in the pane.
int highlightPixels(BrowserPane *pane)
{
    const QImage shot = pane->grab().toImage();
    int count = 0;
    // Only every second column of every second row is sampled, so the count is about a quarter of
    // the highlighted pixels; callers only compare it with 0 or 100.
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2) {
            const QColor c = shot.pixelColor(x, y);
            // High red, fair green and little blue take in both the yellow and the orange
            // highlight but leave black text and a white page out.
            if (c.red() > 230 && c.green() > 130 && c.blue() < 90)
                ++count;
        }
    }
    return count;
}

// Types as a person does: Latin letters key by key, Chinese through the input method, which hands
// over each finished word at once.
void typeText(QWidget *field, const QString &text)
{
    qsizetype at = 0;
    while (at < text.size()) {
        qsizetype end = at;
        // A run is a stretch of characters all below 0x80 or all at or above it. For "ab新闻c" the
        // runs are "ab", "新闻" and "c": key clicks, one commit, then a key click.
        const bool ascii = text[at].unicode() < 0x80;
        while (end < text.size() && (text[end].unicode() < 0x80) == ascii)
            ++end;
        const QString run = text.mid(at, end - at);
        if (ascii) {
            QTest::keyClicks(field, run);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(run);
            // The whole run reaches the field as finished text in one event, with no key presses
            // for these characters.
            QApplication::sendEvent(field, &commit);
        }
        at = end;
    }
}

} // namespace

class FindBarTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void countsTheMatches_data();
    void countsTheMatches();
    void enterShiftEnterAndF3StepThroughTheMatches();
    void escapeClosesTheBarAndClearsTheHighlights();
    void ctrlFOpensTheBarFromAnywhere_data();
    void ctrlFOpensTheBarFromAnywhere();
    void thePaneIsShorterByTheBarWhileItShows();
    void anotherPageClearsTheCount();

private:
    void openMatches();
    void openBarAndType(const QString &text);
    QLineEdit *findText() const;
    QString count() const;

    TestHttpServer m_server;
    // Built by init before every test and destroyed in cleanup, so no bar state, history or focus
    // carries over from one test to the next.
    std::unique_ptr<ReadingWindow> m_w;
};

void FindBarTest::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.page("/home", readingPage("home"));
    m_server.page("/ad", adPage());
    m_server.page("/matches", pageWithMatches());
    m_server.page("/other", readingPage("other", "<p>apple</p>"));
}

void FindBarTest::init()
{
    m_w = std::make_unique<ReadingWindow>();
    QVERIFY2(m_w->start(m_server.url("/home"), m_server.url("/ad")), "the window shows its home page");
}

void FindBarTest::cleanup()
{
    closeModals();
    m_w.reset();
}

QLineEdit *FindBarTest::findText() const
{
    return widget<QLineEdit>(m_w->findBar(), "findText");
}

QString FindBarTest::count() const
{
    return widget<QLabel>(m_w->findBar(), "findCount")->text();
}

void FindBarTest::openMatches()
{
    BrowserPane *wb = m_w->wb();
    const QUrl url = m_server.url("/matches");
    QVERIFY(opens(wb, url));
    // The page must own focus, because openBarAndType presses Ctrl+F on whatever widget has it.
    wb->setFocus();
    QTRY_VERIFY(pageWidget(wb)->hasFocus());
}

void FindBarTest::openBarAndType(const QString &text)
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    // Typing waits until Ctrl+F has opened the bar and put the keyboard in its field.
    QTRY_VERIFY(findText()->hasFocus());
    typeText(findText(), text);
}

void FindBarTest::countsTheMatches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // The all-capitals row gives the same 12 as the lowercase one, so the search ignores case.
    QTest::newRow("a word") << QStringLiteral("apple") << QStringLiteral("第 1 个，共 12 个");
    QTest::newRow("whatever the case") << QStringLiteral("APPLE") << QStringLiteral("第 1 个，共 12 个");
    QTest::newRow("Chinese") << QStringLiteral("新闻") << QStringLiteral("第 1 个，共 3 个");
    QTest::newRow("Chinese with punctuation")
        << QStringLiteral("今日新闻：") << QStringLiteral("第 1 个，共 1 个");
    // A Chinese text and a Latin text that are not on the page must both give the not-found text
    // instead of a count.
    QTest::newRow("nothing like it") << QStringLiteral("不存在的词") << QStringLiteral("没有找到");
    QTest::newRow("a Latin word that is not there") << QStringLiteral("banana") << QStringLiteral("没有找到");
}

void FindBarTest::countsTheMatches()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    openMatches();

    openBarAndType(text);

    // The engine reports its count asynchronously, so the label is polled for up to 15 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(count(), expected, 15000);
    QVERIFY(m_w->findBar()->isVisible());
}

void FindBarTest::enterShiftEnterAndF3StepThroughTheMatches()
{
    openMatches();
    openBarAndType(QStringLiteral("新闻"));
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("第 1 个，共 3 个"), 15000);

    const auto step = [&](QWidget *where, Qt::Key key, Qt::KeyboardModifiers modifiers, int active) {
        QTest::keyClick(where, key, modifiers);
        QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("第 %1 个，共 3 个").arg(active), 15000);
    };
    // Starting from match 1 of 3: Return gives 2, Enter 3, Return wraps to 1, Shift+Return wraps
    // back to 3, F3 gives 1 and Shift+F3 gives 3 again.
    step(findText(), Qt::Key_Return, {}, 2);
    step(findText(), Qt::Key_Enter, {}, 3);
    step(findText(), Qt::Key_Return, {}, 1); // round to the first again
    step(findText(), Qt::Key_Return, Qt::ShiftModifier, 3);
    step(findText(), Qt::Key_F3, {}, 1);
    step(findText(), Qt::Key_F3, Qt::ShiftModifier, 3);
    // None of the stepping keys may change the search text.
    QCOMPARE(findText()->text(), QStringLiteral("新闻"));

    // The buttons, and F3 with the keyboard back in the page.
    QTest::mouseClick(widget<QToolButton>(m_w->findBar(), "findNext"), Qt::LeftButton);
    // From match 3 the next button wraps to 1, and the previous button then wraps back to 3.
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("第 1 个，共 3 个"), 15000);
    QTest::mouseClick(widget<QToolButton>(m_w->findBar(), "findPrevious"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("第 3 个，共 3 个"), 15000);
    m_w->wb()->setFocus();
    QTRY_VERIFY(pageWidget(m_w->wb())->hasFocus());
    // F3 and Shift+F3 still step through the matches while the page holds the keyboard and the bar
    // stays open.
    step(QApplication::focusWidget(), Qt::Key_F3, {}, 1);
    step(QApplication::focusWidget(), Qt::Key_F3, Qt::ShiftModifier, 3);
}

void FindBarTest::escapeClosesTheBarAndClearsTheHighlights()
{
    openMatches();
    BrowserPane *wb = m_w->wb();
    // The count must start at zero, so any highlight counted later comes from the search and not
    // from the page's own colours.
    QCOMPARE(highlightPixels(wb), 0);
    openBarAndType(QStringLiteral("apple"));
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("第 1 个，共 12 个"), 15000);
    QVERIFY2(waitUntil([&] { return highlightPixels(wb) > 100; }), "the matches are highlighted");

    QTest::keyClick(findText(), Qt::Key_Escape);

    // Checked at once, without polling: the bar hides as soon as Esc is pressed, while the
    // highlights go only when the engine clears them.
    QVERIFY(!m_w->findBar()->isVisible());
    QVERIFY2(waitUntil([&] { return highlightPixels(wb) == 0; }), "the highlights are gone");
    QTRY_VERIFY2_WITH_TIMEOUT(pageHasKeyboard(wb), "the page has the keyboard again", 15000);
    // Esc again belongs to the page: nothing to close, nothing loading.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The page's key record holds a single Escape, so the first Esc, pressed in the bar, never
    // reached the page.
    QTRY_COMPARE_WITH_TIMEOUT(evaluate(wb, QStringLiteral("window.keys.join(' ')")).toString(),
                              QStringLiteral("Escape"), 15000);
    // Opened again, the bar holds the last text, all selected, and finds it again (from the match
    // the last search left selected).
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(findText()->hasFocus());
    // The whole previous text is selected, so the reader's typing replaces it.
    QCOMPARE(findText()->selectedText(), QStringLiteral("apple"));
    QTRY_VERIFY_WITH_TIMEOUT(count().endsWith(QStringLiteral("共 12 个")), 15000);
    QVERIFY2(waitUntil([&] { return highlightPixels(wb) > 100; }), "the matches are highlighted again");
}

void FindBarTest::ctrlFOpensTheBarFromAnywhere_data()
{
    QTest::addColumn<bool>("inPageField");
    QTest::newRow("from the tree") << false;
    QTest::newRow("from a text field of the page") << true;
}

void FindBarTest::ctrlFOpensTheBarFromAnywhere()
{
    QFETCH(bool, inPageField);
    openMatches();
    BrowserPane *wb = m_w->wb();
    if (inPageField) {
        QCOMPARE(
            evaluate(wb, QStringLiteral("document.getElementById('field').focus(); document.activeElement.id"))
                .toString(),
            QStringLiteral("field"));
    } else {
        m_w->tree()->setFocus();
        QTRY_VERIFY(m_w->tree()->hasFocus());
    }

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);

    QTRY_VERIFY(findText()->hasFocus());
    QVERIFY(m_w->findBar()->isVisible());
    // The field must stay empty: the F of Ctrl+F is not typed into the page.
    QCOMPARE(evaluate(wb, QStringLiteral("document.getElementById('field').value")).toString(), QString());
}

void FindBarTest::thePaneIsShorterByTheBarWhileItShows()
{
    BrowserPane *wb = m_w->wb();
    FindBar *bar = m_w->findBar();
    // Works out the pane height that the window's resize rules give, in twips, for the current
    // frame size, so each comparison follows the window's present size.
    const auto ruleHeight = [&] {
        return twipsToPixels(*resizeRules(pixelsToTwips(m_w->window->frameGeometry().width()),
                                          pixelsToTwips(m_w->window->frameGeometry().height()))
                                  .wbHeight);
    };
    const int barHeight = twipsToPixels(FindBar::HeightTwips);
    QCOMPARE(barHeight, 30);
    QCOMPARE(wb->height(), ruleHeight());
    const QRect whole = wb->geometry();

    wb->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(bar->isVisible());

    QCOMPARE(wb->height(), ruleHeight() - barHeight);
    // QRect::bottom is the last row inside the rectangle, so bottom() + 1 is the first row under
    // the pane; the bar starts there, with the pane's x and width.
    QCOMPARE(bar->geometry(), QRect(wb->x(), wb->geometry().bottom() + 1, wb->width(), barHeight));
    // Pane and bar together fill exactly the rectangle the pane had alone.
    QCOMPARE(wb->geometry().united(bar->geometry()), whole);

    // The window's resize rules hold with the bar open, and again once it closes.
    m_w->window->resize(m_w->window->width() - 120, m_w->window->height() - 90);
    QTRY_COMPARE(wb->height(), ruleHeight() - barHeight);
    QCOMPARE(bar->geometry(), QRect(wb->x(), wb->geometry().bottom() + 1, wb->width(), barHeight));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!bar->isVisible());
    QCOMPARE(wb->height(), ruleHeight());
}

void FindBarTest::anotherPageClearsTheCount()
{
    openMatches();
    openBarAndType(QStringLiteral("apple"));
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("第 1 个，共 12 个"), 15000);

    BrowserPane *wb = m_w->wb();
    const QUrl other = m_server.url("/other");
    QVERIFY(opens(wb, other));

    QVERIFY(m_w->findBar()->isVisible());
    // Loading another page leaves the bar open but empties the label.
    QCOMPARE(count(), QString());
    // Return searches again with the text still in the field; /other holds apple once, hence 1 of
    // 1.
    QTest::keyClick(findText(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(count(), QStringLiteral("第 1 个，共 1 个"), 15000);
}

LORVIK_UI_TEST_MAIN(FindBarTest)
#include "FindBarTest.moc"
