/*
 * Drives the browser window's reader mode end to end against a local HTTP server that serves an
 * article, a portal front page, an empty page and pages built to break the reader. Each test opens
 * a page in the main pane, asks for the reader view by F9, the page's menu or the toolbar, and
 * then checks the result by running scripts in the shown page. init builds a fresh LoadedWindow
 * and opens it on the home page. cleanup closes it with the exit prompt answered, which is when
 * config.ini is saved. restartOn keeps the order close, write the file, open, so the settings
 * tests see exactly what the program reads and writes.
 */
#include <ReaderPages.h>

#include <BrowserPane.h>
#include <Dialogs.h>
#include <LoadedWindow.h>
#include <ReaderMode.h>
#include <TestHttpServer.h>
#include <UiTestMain.h>
#include <frmMain.h>

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineHistory>
#include <QWebEngineScript>

#include <algorithm>
#include <memory>

using namespace lorvik;
using namespace lorvik::test;
using namespace lorvik::test::reader;

namespace {

// Upper bound for each wait on an ordinary page load, a script's answer or a reader signal.
constexpr int PageTimeoutMs = 30000;
// The pages made to break the reader: loading tens of megabytes and reading them can take a while
// on a busy machine, so the limit is generous; what matters is that an answer comes at all.
constexpr int HostileTimeoutMs = 240000;

// The text the reader's message label must show when a page has no article; it is compared
// exactly.
const QString NoArticleMessage = QStringLiteral("此页面无法进入阅读模式");

QString articlePageTitle()
{
    // The page's full document title, which openPage waits for to know the article has loaded; the
    // reader view itself is titled with ArticleTitle alone.
    return ArticleTitle + QStringLiteral(" - 示例日报");
}
// The dark theme's paper colour, 0x1f, 0x20, 0x23, which CSS reports as rgb(31, 32, 35). The
// settings test compares it with the computed style, and the capture test compares it with pixels
// once the alpha byte is masked off.
const QRgb DarkPaper = qRgb(0x1f, 0x20, 0x23);

// A config.ini as an earlier run and a person's editor left it: the favourites, the view, a section
// the program does not know, a comment, and LF line ends in one place.
QByteArray earlierConfig()
{
    // The bytes must stay as they are: the settings tests compare the saved file with exactly
    // this, or with this plus an appended [reader] section, so any rewrite of the padding, the
    // comment, the unknown section or the mixed line ends would fail them.
    return "; kept by hand\r\n[sc]\r\nnum=1\r\n0=" +
           QByteArray("\xca\xbe\xc0\xfd\xc8\xd5\xb1\xa8") /* 示例日报 in code page 936 */ +
           QByteArray(39, ' ') + ",3\r\n[system]\r\nsc=0\r\n[mine]\nkeep = as it is\n";
}

} // namespace

// QtTest runs the private slots in declaration order, calling init before each and cleanup after
// it; each _data slot feeds rows to the test of the same name.
class ReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void anArticleShowsAloneWithItsTitleAndEveryParagraph_data();
    void anArticleShowsAloneWithItsTitleAndEveryParagraph();
    void theWayBackReturnsToTheOriginalPage_data();
    void theWayBackReturnsToTheOriginalPage();
    void forwardAfterBackShowsTheReaderViewAgain();
    void aPageWithoutAnArticleSaysSoAndStays_data();
    void aPageWithoutAnArticleSaysSoAndStays();
    void theReadingSettingsSurviveARestartAndTheRestOfTheFileStays();
    void unchangedReadingSettingsLeaveTheFileAsItWas();
    void theZoomKeysChangeTheReadersTextSizeAndOnlyThat();
    void theCaptureTakesTheReaderView();
    void noScriptOfThePageRunsInTheReaderView();
    void theReaderPageShowsItsHeadAsTextAndTheSettingsShortOrLong_data();
    void theReaderPageShowsItsHeadAsTextAndTheSettingsShortOrLong();
    void thePagesScriptsCannotSeeOrBreakTheFinder();
    void pagesMadeToBreakItEndInTheReaderViewOrTheMessage_data();
    void pagesMadeToBreakItEndInTheReaderViewOrTheMessage();

private:
    void openWindow();
    void closeWindow();
    // Closes the window, puts the config.ini in the program folder and opens the window again.
    void restartOn(const QByteArray &config);
    // Navigates, then waits until the address, the title and the document's readyState all match;
    // false after PageTimeoutMs.
    bool openPage(const QByteArray &path, const QString &title);
    bool openArticle() { return openPage("/article", articlePageTitle()); }
    // Runs a script in the main pane's page, in a world apart from the page's and the reader's.
    QVariant run(const QString &script);
    // The reader article's visible text, or an empty string when the page has no article element.
    QString readerText();
    // Presses F9 with the keyboard focus in the page; true once the reader view holds its article.
    bool showReaderView();
    void clickInPage(const QString &elementId);
    void toggleFromThePageMenu(const QString &item);

    // The main browser pane of the window that is open now.
    BrowserPane *wb() const { return m_w->wb(); }
    // Looked up by object name on each call, so it follows the new window after a restart rather
    // than holding a pointer to a closed one.
    ReaderMode *reader() const { return test::widget<ReaderMode>(m_w->window.get(), names::readerMode); }

    // Lives for the whole run: pages registered in initTestCase stay, and tests register more
    // under paths of their own.
    TestHttpServer m_server;
    std::unique_ptr<LoadedWindow> m_w; // its folder lasts the test, its window may be opened again
};

void ReaderTest::initTestCase()
{
    // The whole test case depends on the server, so failing to listen stops it here.
    QVERIFY(m_server.listen());
    m_server.page("/home", page(QStringLiteral("home"), {}, "<p>home</p>"));
    m_server.page("/ad", page(QStringLiteral("ad"), {}, "<p>ad</p>"));
    m_server.page("/article", articlePage());
    // The article's picture is 320 by 200, which the article test checks through the image's
    // naturalWidth.
    m_server.page("/pictures/wetland.png", pngPicture({320, 200}, qRgb(0x30, 0x90, 0x60)), "image/png");
    m_server.page("/front", frontPage());
    m_server.page("/empty", "<!DOCTYPE html><html><head><title>empty</title></head><body></body></html>");
}

void ReaderTest::init()
{
    // A new LoadedWindow per test gives each test its own folder, so a config.ini saved by one
    // test never reaches another.
    m_w = std::make_unique<LoadedWindow>();
    openWindow();
}

void ReaderTest::cleanup()
{
    closeWindow();
    m_w.reset();
}

void ReaderTest::openWindow()
{
    // Home and ad pages both point at the local server, so no start-up page leaves the machine.
    QVERIFY(m_w->open({.homePage = m_server.url("/home"), .adPage = m_server.url("/ad")}));
    // F9 belongs to the active window, as a person's key press does
    m_w->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_w->window.get()));
    // The window counts as ready once the home page's title shows.
    QTRY_COMPARE_WITH_TIMEOUT(wb()->title(), QStringLiteral("home"), PageTimeoutMs);
}

void ReaderTest::closeWindow()
{
    // Makes a second call harmless: tests and restartOn close the window themselves, and cleanup
    // then calls this again after the window has already been reset.
    if (!m_w || !m_w->window)
        return;
    // closing asks first; OK ends the run and saves
    answerNextMessageBox(QMessageBox::Ok);
    // The prompt must be answered before close(), since close() is what raises it.
    m_w->window->close();
    // Destroying the window here means the next openWindow builds a new one that reads config.ini
    // again.
    m_w->window.reset();
}

void ReaderTest::restartOn(const QByteArray &config)
{
    closeWindow();
    // Written while no window is open, so the program meets this file at its next start.
    QVERIFY(m_w->folder.write(QStringLiteral("config.ini"), config));
    openWindow();
}

bool ReaderTest::openPage(const QByteArray &path, const QString &title)
{
    // The address is compared first, because the title and readyState can still belong to the
    // previous page while the new load begins.
    wb()->Navigate(m_server.url(path).toString());
    return QTest::qWaitFor(
        [&] {
            // readyState goes through run, which has its own PageTimeoutMs wait, nested inside
            // this one.
            return wb()->url() == m_server.url(path) && wb()->title() == title &&
                   run(QStringLiteral("document.readyState")).toString() == QLatin1String("complete");
        },
        PageTimeoutMs);
}

QVariant ReaderTest::run(const QString &script)
{
    // Shared with the callback so that a late answer arriving after a timeout writes into memory
    // that still exists rather than into a vanished local.
    auto answer = std::make_shared<std::optional<QVariant>>();
    // The test's scripts run in the application world, apart from the page's own globals, so
    // functions the page replaces do not change what the test reads.
    wb()->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                [answer](const QVariant &value) { *answer = value; });
    // On timeout an invalid QVariant is returned; it converts to an empty string or to 0, so the
    // callers' comparisons fail instead of crashing.
    if (!QTest::qWaitFor([answer] { return answer->has_value(); }, PageTimeoutMs))
        return {};
    return **answer;
}

QString ReaderTest::readerText()
{
    return run(QStringLiteral(
                   "document.querySelector('article') ? document.querySelector('article').innerText : ''"))
        .toString();
}

bool ReaderTest::showReaderView()
{
    // The spy is made before the key press, so a readerShown emitted during keyClick is not
    // missed.
    QSignalSpy shown(reader(), &ReaderMode::readerShown);
    // The view's focusProxy is the widget that takes the keyboard and mouse input for the page.
    QTest::keyClick(wb()->focusProxy(), Qt::Key_F9);
    // Both the signal and isShowing must hold; a signal alone would not prove the view stayed.
    return QTest::qWaitFor([&] { return shown.size() > 0; }, PageTimeoutMs) && reader()->isShowing();
}

void ReaderTest::clickInPage(const QString &elementId)
{
    // Asks the page for the centre of the element's bounding box in viewport coordinates; toInt
    // truncates fractional pixels.
    const QVariantList box =
        run(QStringLiteral("(function () { var r = document.getElementById('%1').getBoundingClientRect();"
                           " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                .arg(elementId))
            .toList();
    // If the element is missing, the script throws, run returns an invalid value and the list is
    // empty, so the test fails with the element's name.
    QVERIFY2(box.size() == 2, qPrintable(QStringLiteral("no element %1 in the page").arg(elementId)));
    QTest::mouseClick(wb()->focusProxy(), Qt::LeftButton, {}, QPoint(box[0].toInt(), box[1].toInt()));
}

void ReaderTest::toggleFromThePageMenu(const QString &item)
{
    QStringList items;
    // Set up before the right click, so the menu that opens is answered with the named item and
    // its entries are recorded in items.
    answerNextMenu(item, &items);
    QTest::mouseClick(wb()->focusProxy(), Qt::RightButton, {},
                      QPoint(wb()->width() / 2, wb()->height() - 30));
    // Passes once the recorded entries include the item; on failure the message lists what the
    // menu offered, joined by '|'.
    QTRY_VERIFY2_WITH_TIMEOUT(items.contains(item), qPrintable(items.join(u'|')), 10000);
}

void ReaderTest::anArticleShowsAloneWithItsTitleAndEveryParagraph_data()
{
    // Each row asks for the reader view in a different way; the checks after the request are the
    // same for all three.
    QTest::addColumn<QString>("how");

    QTest::newRow("F9 in the page") << QStringLiteral("page");
    QTest::newRow("F9 in the catalog") << QStringLiteral("catalog");
    QTest::newRow("the page's menu") << QStringLiteral("menu");
}

void ReaderTest::anArticleShowsAloneWithItsTitleAndEveryParagraph()
{
    QFETCH(QString, how);
    QVERIFY(openArticle());
    QSignalSpy shown(reader(), &ReaderMode::readerShown);

    if (how == QLatin1String("page")) {
        QTest::keyClick(wb()->focusProxy(), Qt::Key_F9);
    } else if (how == QLatin1String("catalog")) {
        // The catalog tree takes the focus first, so F9 is proven to work when the focus is
        // outside the page.
        auto *tree = m_w->tree();
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        QTest::keyClick(tree, Qt::Key_F9);
    } else {
        toggleFromThePageMenu(QStringLiteral("阅读模式"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(shown.size() > 0, PageTimeoutMs);
    QVERIFY(reader()->isShowing());
    // The reader view is served from the program's qrc resources, not from the site's address.
    QCOMPARE(wb()->url().scheme(), QStringLiteral("qrc"));
    QCOMPARE(wb()->title(), ArticleTitle);

    const QString text = readerText();
    QVERIFY2(text.startsWith(ArticleTitle), qPrintable(text.left(200)));
    // The title must appear exactly once: in the reader's header, and not again from the article's
    // own heading.
    QCOMPARE(text.count(ArticleTitle), 1);
    QVERIFY2(text.contains(ArticleByline), qPrintable(text.left(300)));
    QVERIFY2(text.contains(QStringLiteral("2024年5月1日 08:30")), qPrintable(text.left(300)));
    // The reader view shows the original page's address.
    QVERIFY2(text.contains(m_server.url("/article").toString()), qPrintable(text.left(300)));
    for (const QString &paragraph : articleParagraphs())
        QVERIFY2(text.contains(paragraph), qPrintable(QStringLiteral("missing: ") + paragraph));
    // None of the portal's surrounding texts may reach the reader view.
    for (const QString &clutter : clutterTexts())
        QVERIFY2(!text.contains(clutter), qPrintable(QStringLiteral("clutter shown: ") + clutter));

    // the article's picture, loaded from the newspaper's site
    QTRY_COMPARE_WITH_TIMEOUT(
        run(QStringLiteral("(function () { var i = document.querySelector('article img');"
                           " return i ? i.src + ' ' + i.naturalWidth : 'none'; })()"))
            .toString(),
        m_server.url("/pictures/wetland.png").toString() + QStringLiteral(" 320"), PageTimeoutMs);
}

void ReaderTest::theWayBackReturnsToTheOriginalPage_data()
{
    // Four ways back from the reader view to the newspaper's page.
    QTest::addColumn<QString>("how");

    QTest::newRow("toolbar's back") << QStringLiteral("toolbar");
    QTest::newRow("F9 again") << QStringLiteral("F9");
    QTest::newRow("返回原网页 on the page") << QStringLiteral("link");
    QTest::newRow("返回原网页 in the page's menu") << QStringLiteral("menu");
}

void ReaderTest::theWayBackReturnsToTheOriginalPage()
{
    QFETCH(QString, how);
    const QString title = articlePageTitle();
    QVERIFY(openArticle());
    // Counted before the reader view, which adds one history entry. With home and article, for
    // example, entries is 2, the reader view makes it 3, and going back must land on index 1 with
    // forward still possible.
    const int entries = wb()->history()->count();
    QVERIFY(showReaderView());

    if (how == QLatin1String("toolbar"))
        QTest::mouseClick(m_w->img(0), Qt::LeftButton);
    else if (how == QLatin1String("F9"))
        QTest::keyClick(wb()->focusProxy(), Qt::Key_F9);
    else if (how == QLatin1String("link"))
        clickInPage(QStringLiteral("back"));
    else
        toggleFromThePageMenu(QStringLiteral("返回原网页"));

    // The address is waited for before the title, because the address changes first.
    QTRY_COMPARE_WITH_TIMEOUT(wb()->url(), m_server.url("/article"), PageTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(wb()->title(), title, PageTimeoutMs);
    // The reader must have noticed that it is no longer showing, whichever way the pane got back.
    QVERIFY(!reader()->isShowing());
    // the newspaper's own page, portal and all, at its old place in the history
    QTRY_VERIFY_WITH_TIMEOUT(
        run(QStringLiteral("document.body.innerText")).toString().contains(QStringLiteral("财经频道")),
        PageTimeoutMs);
    // Index entries - 1 is the article's own entry, so going back moved to the old entry rather
    // than loading the article as a new one.
    QCOMPARE(wb()->history()->currentItemIndex(), entries - 1);
    QVERIFY(wb()->history()->canGoForward());
}

void ReaderTest::forwardAfterBackShowsTheReaderViewAgain()
{
    QVERIFY(openArticle());
    QVERIFY(showReaderView());
    // loadFinished proves that the back navigation completed, not just that the address changed.
    QSignalSpy back(wb(), &QWebEngineView::loadFinished);
    QTest::mouseClick(m_w->img(0), Qt::LeftButton);
    // Forward is there once the way back has landed (the address changes before that).
    QTRY_VERIFY2_WITH_TIMEOUT(!back.isEmpty() && !wb()->isLoading() &&
                                  wb()->url() == m_server.url("/article") && wb()->history()->canGoForward(),
                              "back on the article's page, with the reader view ahead", PageTimeoutMs);
    QSignalSpy shown(reader(), &ReaderMode::readerShown);

    // The second toolbar image, per this test's purpose the forward button.
    QTest::mouseClick(m_w->img(1), Qt::LeftButton);

    QTRY_VERIFY_WITH_TIMEOUT(shown.size() > 0, PageTimeoutMs);
    QVERIFY(reader()->isShowing());
    // Finding the last paragraph shows that the whole article came back, not a partial view.
    QVERIFY(readerText().contains(articleParagraphs().last()));
}

void ReaderTest::aPageWithoutAnArticleSaysSoAndStays_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("title");

    // A front page has links and portal text but no article; the empty page has no text at all.
    QTest::newRow("a portal's front page") << QByteArray("/front") << QStringLiteral("示例日报 - 首页");
    QTest::newRow("an empty page") << QByteArray("/empty") << QStringLiteral("empty");
}

void ReaderTest::aPageWithoutAnArticleSaysSoAndStays()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, title);
    QVERIFY(openPage(path, title));
    const int entries = wb()->history()->count();
    // The refusal must come as a signal, without loading anything.
    QSignalSpy refused(reader(), &ReaderMode::refused);
    // Counts any navigation F9 might start; refusing must start none.
    QSignalSpy loads(wb(), &QWebEngineView::loadStarted);
    auto *message = m_w->widget<QLabel>(names::readerMessage);

    QTest::keyClick(wb()->focusProxy(), Qt::Key_F9);

    QTRY_VERIFY_WITH_TIMEOUT(refused.size() > 0, PageTimeoutMs);
    QVERIFY(message->isVisible());
    QCOMPARE(message->text(), NoArticleMessage);
    // The message sits within the pane's area, over the page.
    QVERIFY(wb()->geometry().contains(message->geometry()));
    QCOMPARE(wb()->url(), m_server.url(path));
    QCOMPARE(loads.size(), 0);
    // The history keeps its length: refusing adds no entry.
    QCOMPARE(wb()->history()->count(), entries);
    QVERIFY(!reader()->isShowing());
    // shown briefly
    QTRY_VERIFY_WITH_TIMEOUT(!message->isVisible(), 15000);
}

void ReaderTest::theReadingSettingsSurviveARestartAndTheRestOfTheFileStays()
{
    // Restarting on the earlier file shows that it neither resets the reading settings nor gets
    // damaged by them; the default text size is 20px.
    restartOn(earlierConfig());
    QVERIFY(openArticle());
    QVERIFY(showReaderView());
    const auto fontSize = [this] {
        return run(QStringLiteral("getComputedStyle(document.querySelector('article')).fontSize")).toString();
    };
    QCOMPARE(fontSize(), QStringLiteral("20px"));

    // Each press of larger adds 2px: 20 becomes 22, then 24.
    clickInPage(QStringLiteral("larger"));
    QTRY_COMPARE_WITH_TIMEOUT(fontSize(), QStringLiteral("22px"), PageTimeoutMs);
    clickInPage(QStringLiteral("larger"));
    QTRY_COMPARE_WITH_TIMEOUT(fontSize(), QStringLiteral("24px"), PageTimeoutMs);
    // The dark button sets the theme-dark class on the root element.
    clickInPage(QStringLiteral("dark"));
    QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("document.documentElement.className")).toString(),
                              QStringLiteral("theme-dark"), PageTimeoutMs);
    // the reader's own buttons go nowhere in the history
    QVERIFY(reader()->isShowing());
    // No forward entry shows that the buttons changed the view in place instead of navigating.
    QVERIFY(!wb()->history()->canGoForward());
    closeWindow();

    // The saved file is the earlier one byte for byte with a [reader] section appended in CRLF
    // lines, holding the last size and theme.
    QCOMPARE(m_w->folder.read(QStringLiteral("config.ini")),
             earlierConfig() + "[reader]\r\nsize=24\r\ntheme=dark\r\n");

    openWindow();
    // The settings are read at start, before any reader view is shown.
    QCOMPARE(reader()->settings().size, 24);
    QCOMPARE(reader()->settings().theme, ReaderTheme::Dark);
    QVERIFY(openArticle());
    QVERIFY(showReaderView());
    QCOMPARE(fontSize(), QStringLiteral("24px"));
    // The computed background is DarkPaper, so the saved theme applies to the page itself.
    QCOMPARE(run(QStringLiteral("getComputedStyle(document.body).backgroundColor")).toString(),
             QStringLiteral("rgb(31, 32, 35)"));
}

void ReaderTest::unchangedReadingSettingsLeaveTheFileAsItWas()
{
    restartOn(earlierConfig());
    QVERIFY(openArticle());
    QVERIFY(showReaderView());
    // larger, then back to where it was
    reader()->changeTextSize(1);
    reader()->changeTextSize(-1);
    closeWindow();

    QCOMPARE(m_w->folder.read(QStringLiteral("config.ini")), earlierConfig());
}

// In the reader view Ctrl+= and Ctrl+- are the reader's larger and smaller text: the page is not
// zoomed. Back on the newspaper's page they zoom it again and leave the text size alone.
void ReaderTest::theZoomKeysChangeTheReadersTextSizeAndOnlyThat()
{
    QVERIFY(openArticle());
    QVERIFY(showReaderView());
    const auto fontSize = [this] {
        return run(QStringLiteral("getComputedStyle(document.querySelector('article')).fontSize")).toString();
    };
    // The view starts at the default size, since this test's folder has no saved settings.
    QCOMPARE(fontSize(), QStringLiteral("20px"));

    // One Ctrl+= goes from 20 to 22; two Ctrl+- then go from 22 through 20 to 18.
    QTest::keyClick(wb()->focusProxy(), Qt::Key_Equal, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(fontSize(), QStringLiteral("22px"), PageTimeoutMs);
    QTest::keyClick(wb()->focusProxy(), Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(wb()->focusProxy(), Qt::Key_Minus, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(fontSize(), QStringLiteral("18px"), PageTimeoutMs);
    // The keys change the stored reader size, not only the page's style.
    QCOMPARE(reader()->settings().size, 18);
    // The pane's zoom stays at 1.0 while the reader view is shown.
    QCOMPARE(wb()->zoomFactor(), 1.0);

    QSignalSpy loaded(wb(), &QWebEngineView::loadFinished);
    // F9 leaves the reader view; the wait until loading ends makes sure the next key reaches the
    // newspaper's page and not the reader page.
    QTest::keyClick(wb()->focusProxy(), Qt::Key_F9);
    QTRY_VERIFY_WITH_TIMEOUT(!reader()->isShowing() && wb()->url() == m_server.url("/article") &&
                                 !loaded.isEmpty() && !wb()->isLoading(),
                             PageTimeoutMs);
    QTest::keyClick(wb()->focusProxy(), Qt::Key_Equal, Qt::ControlModifier);
    // One Ctrl+= step takes the zoom from 1.0 to 1.1, compared as a rounded percentage to avoid a
    // floating-point comparison.
    QTRY_COMPARE_WITH_TIMEOUT(qRound(wb()->zoomFactor() * 100), 110, PageTimeoutMs);
    // Zooming the newspaper's page leaves the reader's text size at 18.
    QCOMPARE(reader()->settings().size, 18);
}

void ReaderTest::theCaptureTakesTheReaderView()
{
    QVERIFY(openArticle());
    // Set before the view is shown, so the reader page arrives already dark.
    reader()->setTheme(ReaderTheme::Dark);
    QVERIFY(showReaderView());
    // a point of the page's margin, left of the text column
    const QPoint margin = wb()->geometry().topLeft() + QPoint(8, wb()->height() / 2);
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage shot = m_w->window->grab().toImage();
            // grab() returns device pixels, so the point is scaled by the image's device pixel
            // ratio before the pixel is read; the alpha byte is masked on both sides.
            return (shot.pixel((QPointF(margin) * shot.devicePixelRatio()).toPoint()) & 0xFFFFFF) ==
                   (DarkPaper & 0xFFFFFF);
        }(),
        PageTimeoutMs);

    bool closed = false;
    // The capture opens a modal preview, which is closed as soon as it appears; closed records
    // whether it accepted the close.
    onNextModal([&](QWidget *preview) { closed = preview->close(); });
    QTest::mouseClick(m_w->img(5), Qt::LeftButton);
    QVERIFY(closed);

    // The capture is saved as tmp.bmp in the program's folder and holds the view only, so the
    // point is made relative to the view and then scaled to device pixels.
    const QImage picture(m_w->folder.file(QStringLiteral("tmp.bmp")), "BMP");
    QVERIFY(!picture.isNull());
    const qreal ratio = m_w->window->devicePixelRatioF();
    const QPoint inPicture = ((QPointF(margin) - QPointF(wb()->geometry().topLeft())) * ratio).toPoint();
    QCOMPARE(picture.pixel(inPicture) & 0xFFFFFF, DarkPaper & 0xFFFFFF);
    // and the article's text on it: light pixels in the text column
    int light = 0;
    // Samples every second pixel in both directions and counts those with a grey above 150; more
    // than 200 means light text is drawn on the dark paper.
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2)
            light += qGray(picture.pixel(x, y)) > 150;
    QVERIFY2(light > 200, qPrintable(QString::number(light)));
}

void ReaderTest::noScriptOfThePageRunsInTheReaderView()
{
    // An article whose paragraphs carry every kind of script a page can hide in markup.
    const QByteArray traps =
        "<p>" + articleParagraphs()[0].toUtf8() +
        "<img src=\"/nothing.png\" onerror=\"document.body.dataset.ran='1';fetch('/ran/onerror')\">"
        "<a id=\"js\" href=\"javascript:fetch('/ran/link')\">link</a></p>"
        "<script>document.body.dataset.ran='1';fetch('/ran/script')</script>"
        "<p>" +
        articleParagraphs()[1].toUtf8() +
        "<svg onload=\"fetch('/ran/svg')\"><script>fetch('/ran/svg-script')</script></svg>"
        "<iframe src=\"/ran/frame\"></iframe><object data=\"/ran/object\"></object>"
        "<span style=\"background:url(/ran/style)\">" +
        articleParagraphs()[2].toUtf8() +
        "</span></p>"
        "<p onclick=\"fetch('/ran/click')\">" +
        articleParagraphs()[3].toUtf8() +
        "<img src=\"data:image/svg+xml,&lt;svg xmlns='http://www.w3.org/2000/svg' onload='fetch(1)'/&gt;\">"
        "<a href=\"data:text/html,&lt;script&gt;fetch('/ran/data')&lt;/script&gt;\">data</a></p>"
        "<form action=\"/ran/form\"><input name=\"q\" autofocus onfocus=\"fetch('/ran/focus')\"></form>"
        "<p>" +
        articleParagraphs()[4].toUtf8() + "</p><p>" + articleParagraphs()[5].toUtf8() +
        "</p><p><img src=\"/traps-last.gif\" alt=\"last\"></p>";
    // The article's last picture: once the reader page has asked for it, everything before it was
    // in the page, and whatever had slipped through would have run.
    m_server.page("/traps-last.gif", "GIF89a", "image/gif");
    // The traps sit inside the portal's article block, as a real page would carry them.
    m_server.page("/traps", page(ArticleTitle, {},
                                 portalTop() + "<div class=\"article\"><h1>" + ArticleTitle.toUtf8() +
                                     "</h1>" + traps + "</div>" + portalBottom()));
    // The page's own scripts are harmless while the page is shown; nothing is fetched before F9.
    QVERIFY(openPage("/traps", ArticleTitle));
    // The inline script fetching on the original page shows that such requests do reach the server
    // log; clearing the log then leaves only what the reader page asks for.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.wasRequested("/ran/script"), PageTimeoutMs);
    m_server.clear();

    // The reader must still find every paragraph among the traps.
    QVERIFY(showReaderView());
    const QString text = readerText();
    for (const QString &paragraph : articleParagraphs())
        QVERIFY2(text.contains(paragraph), qPrintable(QStringLiteral("missing: ") + paragraph));
    QTRY_VERIFY2_WITH_TIMEOUT(m_server.wasRequested("/traps-last.gif"),
                              "the reader page never asked for the article's last picture", PageTimeoutMs);
    // A script's answer comes after the page's tasks queued before it: fetches set off by now are out.
    run(QStringLiteral("1"));

    QCOMPARE(wb()->title(), ArticleTitle);
    QVERIFY(reader()->isShowing());
    // The traps' handlers and script would set data-ran on the body; "no" means none of them ran
    // in the reader page.
    QCOMPARE(run(QStringLiteral("document.body.dataset.ran || 'no'")).toString(), QStringLiteral("no"));
    // Any request under /ran would mean a script, frame, object, style or form inside the reader
    // page reached the network.
    for (const TestHttpServer::Request &request : m_server.requests())
        QVERIFY2(!request.path.startsWith("/ran"), request.path.constData());
    // Collects each script, frame, object, embed, svg, form, input or style element inside the
    // article; any on* attribute anywhere; any non-class attribute starting with javascript or
    // data:text; and any style attribute inside the article.
    const QString scan = run(QStringLiteral(R"((function () {
        var found = [];
        var all = document.querySelectorAll('*');
        for (var i = 0; i < all.length; ++i) {
            var e = all[i];
            if (/^(script|iframe|object|embed|svg|form|input|style)$/.test(e.localName) && e.closest('article'))
                found.push(e.localName);
            for (var j = 0; j < e.attributes.length; ++j) {
                var a = e.attributes[j];
                if (/^on/i.test(a.name) || (a.name !== 'class' && /^\s*(javascript|data:text)/i.test(a.value)) ||
                    (a.name === 'style' && e.closest('article')))
                    found.push(e.localName + '[' + a.name + ']');
            }
        }
        return found.join(' ');
    })())"))
                             .toString();
    QVERIFY2(scan.isEmpty(), qPrintable(scan));

    // And what might slip through one day still would not run: the page forbids every script.
    run(QStringLiteral("var s = document.createElement('script'); s.textContent = \"document.title = 'ran'\";"
                       " document.body.appendChild(s); 1"));
    // An inline script runs as it is inserted: had it run, the document's title has changed by now.
    QCOMPARE(run(QStringLiteral("document.title")).toString(), ArticleTitle);
    // The pane's title shows the same thing from the browser's side.
    QCOMPARE(wb()->title(), ArticleTitle);
}

// The reader page is made in two ways: whole, its article in it, and for an article too long for
// that, empty and filled once loaded. Either way the title, the byline and the site's name are
// text, whatever markup they hold, and the page comes at the reader's text size and colours.
void ReaderTest::theReaderPageShowsItsHeadAsTextAndTheSettingsShortOrLong_data()
{
    // The row with 6 paragraphs is built whole; the one with 7000 crosses into the fill-after-load
    // path, which the test detects through the ArticleSent step.
    QTest::addColumn<int>("paragraphs");
    QTest::addColumn<bool>("filledAfterLoad");
    QTest::newRow("a short article, whole") << 6 << false;
    QTest::newRow("an article of 2 MB, after its page") << 7000 << true;
}

void ReaderTest::theReaderPageShowsItsHeadAsTextAndTheSettingsShortOrLong()
{
    QFETCH(int, paragraphs);
    QFETCH(bool, filledAfterLoad);
    // Markup, quotes and an ampersand in the title, byline and site name must come through as
    // literal text and must never turn into elements or fetches.
    const QString title =
        QStringLiteral("湿地修复<img src=\"/ran/title\" onerror=\"fetch('/ran/t')\">新进展 \"特稿\" & 评论");
    const QString byline = QStringLiteral("记者 <b onclick=\"fetch('/ran/byline')\">王</b>");
    const QString site = QStringLiteral("示例<script>fetch('/ran/site')</script>日报");
    QByteArray body = portalTop() + "<div class=\"article\"><h1>" + ArticleTitle.toUtf8() + "</h1>";
    // Each paragraph is prefixed with its index and cycles through the article's paragraphs, so
    // the first one reads "0 " followed by the first paragraph.
    for (int i = 0; i < paragraphs; ++i)
        body += "<p>" + QByteArray::number(i) + " " +
                articleParagraphs()[i % articleParagraphs().size()].toUtf8() + "</p>";
    body += "</div>" + portalBottom();
    // Escaped into the attributes, so once the page is parsed the meta contents equal the raw
    // strings, markup included.
    const QByteArray head = "<meta name=\"author\" content=\"" + byline.toHtmlEscaped().toUtf8() +
                            "\"><meta property=\"og:site_name\" content=\"" + site.toHtmlEscaped().toUtf8() +
                            "\">";
    // The title is escaped into the title element, so the document's title equals the raw string.
    m_server.page("/marked", page(title.toHtmlEscaped(), head, body));
    QVERIFY(openPage("/marked", title));

    reader()->setTheme(ReaderTheme::Dark);
    // One step larger, so the page must arrive at DefaultSize + SizeStep.
    reader()->largerText();
    // Records every step the reader reports; ArticleSent must appear exactly when the article is
    // filled in after the page has loaded.
    QSignalSpy steps(reader(), &ReaderMode::stepReached);
    QVERIFY(showReaderView());
    const bool sent = std::any_of(steps.cbegin(), steps.cend(), [](const QList<QVariant> &step) {
        return step.at(0).value<ReaderMode::Step>() == ReaderMode::Step::ArticleSent;
    });
    QCOMPARE(sent, filledAfterLoad);

    const auto shown = [&](const char *id) {
        return run(QStringLiteral("document.getElementById('%1').textContent").arg(QLatin1String(id)))
            .toString();
    };
    QCOMPARE(shown("title"), title);
    QCOMPARE(shown("byline"), byline);
    QCOMPARE(shown("site"), site);
    QCOMPARE(wb()->title(), title);
    // No element under the header's title or meta spans: all three were inserted as text.
    QCOMPARE(
        run(QStringLiteral("document.querySelectorAll('header h1 *, header .meta span *').length")).toInt(),
        0);
    QCOMPARE(run(QStringLiteral("document.getElementById('source').href")).toString(),
             m_server.url("/marked").toString());
    // The exact count shows that no paragraph was lost or repeated on either path.
    QCOMPARE(run(QStringLiteral("document.querySelectorAll('#content p').length")).toInt(), paragraphs);
    QCOMPARE(run(QStringLiteral("document.querySelector('#content p').textContent")).toString(),
             QStringLiteral("0 ") + articleParagraphs()[0]);
    QCOMPARE(run(QStringLiteral("document.documentElement.className")).toString(),
             QStringLiteral("theme-dark"));
    QCOMPARE(run(QStringLiteral("getComputedStyle(document.querySelector('article')).fontSize")).toString(),
             QStringLiteral("%1px").arg(ReaderSettings::DefaultSize + ReaderSettings::SizeStep));
    // None of the markup in the head fetched anything.
    for (const TestHttpServer::Request &request : m_server.requests())
        QVERIFY2(!request.path.startsWith("/ran"), request.path.constData());
}

void ReaderTest::thePagesScriptsCannotSeeOrBreakTheFinder()
{
    // The page replaces the functions a finder in its own world would call, lays traps under the
    // finder's names, and keeps changing its text.
    const QByteArray sabotage = R"(<p id="live">0</p><script>
        window.Readability = function () { throw new Error('caught'); };
        window.isProbablyReaderable = function () { return false; };
        Node.prototype.cloneNode = function () { throw new Error('no copies'); };
        Document.prototype.getElementsByTagName = function () { return []; };
        Element.prototype.getAttribute = function () { return 'javascript:alert(1)'; };
        JSON.stringify = function () { return '{}'; };
        Object.defineProperty(Object.prototype, 'ok', { get: function () { return false; }, configurable: true });
        var n = 0;
        setInterval(function () { document.getElementById('live').textContent = String(++n); }, 5);
    </script>)";
    // The article page with its picture and the sabotage markup added.
    m_server.page("/sabotage", articlePage("/pictures/wetland.png", sabotage));
    QVERIFY(openPage("/sabotage", articlePageTitle()));
    // Waiting for the counter to pass 10 proves the sabotage script has run and keeps running
    // before F9 is pressed.
    QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("document.getElementById('live').textContent")).toInt() > 10,
                             PageTimeoutMs);

    QVERIFY(showReaderView());
    const QString text = readerText();
    QVERIFY2(text.startsWith(ArticleTitle), qPrintable(text.left(200)));
    for (const QString &paragraph : articleParagraphs())
        QVERIFY2(text.contains(paragraph), qPrintable(QStringLiteral("missing: ") + paragraph));
    // The page's getAttribute override would report javascript:alert(1); the reader must carry the
    // real picture address.
    QCOMPARE(run(QStringLiteral("document.querySelector('article img').getAttribute('src')")).toString(),
             m_server.url("/pictures/wetland.png").toString());
}

void ReaderTest::pagesMadeToBreakItEndInTheReaderViewOrTheMessage_data()
{
    QTest::addColumn<QByteArray>("body");
    // With pressAtOnce false, the test waits for readyState complete before pressing F9.
    QTest::addColumn<bool>("pressAtOnce"); // F9 as soon as the page has loaded, before it settles

    // 24 * 1024 * 1024 bytes, that is 25165824, of article text.
    QTest::newRow("tens of megabytes of text") << bigArticlePage(24 * 1024 * 1024) << false;
    QByteArray deepMarkup;
    // 20000 unclosed div and span pairs, 40000 elements deep, put around the article's body.
    for (int i = 0; i < 20000; ++i)
        deepMarkup += "<div><span>";
    deepMarkup += articleBody(articleParagraphs());
    QTest::newRow("deeply nested markup") << page(ArticleTitle, {}, deepMarkup) << false;
    // deeper than the parser builds, as deep as the engine itself can draw
    QTest::newRow("deeply nested by a script")
        << articlePage("/pictures/wetland.png",
                       "<script>var d = document.querySelector('.article p');"
                       " for (var i = 0; i < 3000; ++i) { var e = document.createElement('div');"
                       " d.appendChild(e); d = e; } d.textContent = 'deep';</script>")
        << false;
    // deeper still: the engine's page process gives up on it
    QTest::newRow("nested beyond what the engine can draw")
        << articlePage("/pictures/wetland.png",
                       "<script>var d = document.querySelector('.article p');"
                       " for (var i = 0; i < 100000; ++i) { var e = document.createElement('div');"
                       " d.appendChild(e); d = e; } d.textContent = 'deep';</script>")
        << true;
    // Appends a paragraph on every zero-delay tick, so the document keeps changing while the
    // reader reads it.
    QTest::newRow("a page rewriting itself while it is read")
        << articlePage("/pictures/wetland.png",
                       "<script>setInterval(function () { var a = document.querySelector('.article');"
                       " a.innerHTML = a.innerHTML + '<p>' + Date.now() + '</p>'; }, 0);</script>")
        << true;
    // Replaces itself with the front page right after loading; F9 comes at once, so it lands
    // during that navigation.
    QTest::newRow("a page navigating away at once")
        << articlePage("/pictures/wetland.png",
                       "<script>setTimeout(function () { location.replace('/front'); }, 0);"
                       "</script>")
        << true;
}

void ReaderTest::pagesMadeToBreakItEndInTheReaderViewOrTheMessage()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, pressAtOnce);
    m_server.page("/hostile", body);
    QSignalSpy finished(wb(), &QWebEngineView::loadFinished);
    wb()->Navigate(m_server.url("/hostile").toString());
    // Only loadFinished is awaited here, so rows with pressAtOnce get F9 before the page settles.
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() > 0, HostileTimeoutMs);
    if (!pressAtOnce)
        QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("document.readyState")).toString(),
                                  QStringLiteral("complete"), HostileTimeoutMs);

    QSignalSpy shown(reader(), &ReaderMode::readerShown);
    QSignalSpy refused(reader(), &ReaderMode::refused);
    // A zero-interval timer counts turns of the event loop while the reader works, showing that
    // the window stays responsive.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(0);
    QTest::keyClick(wb()->focusProxy(), Qt::Key_F9);
    // A page whose process has gone is known at once; any other is read while the window goes on
    // handling its events.
    const bool answeredAtOnce = shown.size() + refused.size() > 0;

    QTRY_VERIFY2_WITH_TIMEOUT(shown.size() + refused.size() > 0,
                              "neither the reader view nor the message came", HostileTimeoutMs);
    ticker.stop();
    // Either the answer came at once, or the event loop kept turning while it was awaited.
    QVERIFY(answeredAtOnce || ticks > 0);
    qInfo() << (shown.size() ? "reader view" : "message") << "after" << ticks << "turns of the event loop";
    // Either outcome passes; if the reader view came, it must hold the article's title.
    if (shown.size()) {
        QVERIFY(reader()->isShowing());
        QVERIFY(readerText().contains(ArticleTitle));
    }

    // The window works on: a plain article still gives its reader view.
    QVERIFY(openArticle());
    QVERIFY(showReaderView());
}

LORVIK_UI_TEST_MAIN(ReaderTest)
#include "ReaderTest.moc"
