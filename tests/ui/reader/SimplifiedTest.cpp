/*
 * Drives a loaded main window against a local test HTTP server to check that a traditional-Chinese
 * article is shown in simplified characters, both in the reader view and on the page itself from
 * its context menu. The checks also cover link addresses and picture sources, which stay as
 * written, and an already simplified article, which is left alone. initTestCase registers every
 * page once. init and cleanup build and close a fresh LoadedWindow around each test. openPage,
 * showReaderView and clickToggle each wait for the page's readiness or for
 * ReaderMode::readerShown, so every check reads a settled page. One test reopens the window over a
 * prepared config.ini, and another watches the global thread pool while a long article is
 * converted.
 */
#include <ReaderPages.h>

#include <BrowserPane.h>
#include <BrowserTestKit.h>
#include <Dialogs.h>
#include <LoadedWindow.h>
#include <ReaderMode.h>
#include <SimplifiedPage.h>
#include <TestHttpServer.h>
#include <UiTestMain.h>
#include <frmMain.h>

#include <QSignalSpy>
#include <QThreadPool>
#include <QTimer>
#include <QWebEngineScript>

#include <memory>

using namespace lorvik;
using namespace lorvik::test;
using namespace lorvik::test::reader;

namespace {

// Bound for every wait on navigation, the reader view or a conversion, except the page's own
// conversion of the long article, which gets 120000 ms.
constexpr int PageTimeoutMs = 30000;

// The same title in both scripts: finding one or the other in the text tells which form is on
// screen.
const QString TraditionalTitle = QStringLiteral("乾隆年間的頭髮護理與今日經濟發展");
const QString SimplifiedTitle = QStringLiteral("乾隆年间的头发护理与今日经济发展");
// Each paragraph with what it reads in simplified characters: phrases, not characters (乾隆 stays, 乾燥
// becomes 干燥).
const QList<std::pair<QString, QString>> &traditionalParagraphs()
{
    // Built once, on the first call, by an immediately invoked lambda; every later call returns
    // the same list by reference.
    static const QList<std::pair<QString, QString>> paragraphs = [] {
    const QList<std::pair<QString, QString>> once{
        {QStringLiteral("本報訊 香港特區政府今日宣佈，將於下月推出新一輪經濟發展措施，協助中小企業應對挑戰。"
                        "有關措施涵蓋融資、培訓及市場推廣等多個範疇，預計惠及數以萬計的企業。"),
         QStringLiteral("本报讯 香港特区政府今日宣布，将于下月推出新一轮经济发展措施，协助中小企业应对挑战。"
                        "有关措施涵盖融资、培训及市场推广等多个范畴，预计惠及数以万计的企业。")},
        {QStringLiteral("天氣乾燥，專家提醒市民注意頭髮及皮膚護理，多喝水，避免長時間在戶外活動。"
                        "醫生表示，秋冬季節是呼吸道疾病的高發期，長者及兒童尤其需要留意。"),
         QStringLiteral("天气干燥，专家提醒市民注意头发及皮肤护理，多喝水，避免长时间在户外活动。"
                        "医生表示，秋冬季节是呼吸道疾病的高发期，长者及儿童尤其需要留意。")},
        {QStringLiteral("乾隆年間的宮廷檔案顯示，當時已有專門的藥方用於頭髮保養。博物館將於明年舉辦專題"
                        "展覽，展出相關文物逾百件，歡迎市民參觀。"),
         QStringLiteral("乾隆年间的宫廷档案显示，当时已有专门的药方用于头发保养。博物馆将于明年举办专题"
                        "展览，展出相关文物逾百件，欢迎市民参观。")},
        {QStringLiteral("業界普遍認為，新措施有助穩定就業，但亦有議員指出，政府應進一步檢討現行政策，確保"
                        "資源用得其所，令更多基層市民受惠。"),
         QStringLiteral("业界普遍认为，新措施有助稳定就业，但亦有议员指出，政府应进一步检讨现行政策，确保"
                        "资源用得其所，令更多基层市民受惠。")},
    };
    // Each paragraph twice over: an article long enough for Readability to take it for one.
    QList<std::pair<QString, QString>> doubled;
    // Both halves of each pair are doubled together, so the list still holds four pairs and the
    // first of each pair still matches the second.
    for (const auto &[traditional, simplified] : once)
        doubled.append({traditional + traditional, simplified + simplified});
    return doubled;
    }();
    return paragraphs;
}

// A Hong Kong paper's article in its portal, with a link and a picture whose addresses hold
// traditional characters that must stay as they are.
QByteArray traditionalArticlePage()
{
    // The heading holds TraditionalTitle, which the tests look for, before and after conversion,
    // in the reader's article element.
    QByteArray body = "<div class=\"article\"><h1>" + TraditionalTitle.toUtf8() + "</h1>";
    for (qsizetype i = 0; i < traditionalParagraphs().size(); ++i) {
        body += "<p>" + traditionalParagraphs()[i].first.toUtf8() + "</p>";
        // The link and the figure go after the second paragraph, inside the article element, so
        // the reader view carries them over and the tests can check that their href and src kept
        // the traditional characters.
        if (i == 1)
            body += "<p><a id=\"related\" href=\"/news/" + QStringLiteral("經濟發展").toUtf8() + "\">" +
                    QStringLiteral("經濟發展專題").toUtf8() + "</a></p><figure><img src=\"/pictures/" +
                    QStringLiteral("濕地").toUtf8() + ".png\" width=\"320\" height=\"200\" alt=\"" +
                    QStringLiteral("濕地").toUtf8() + "\"></figure>";
    }
    body += "</div>";
    return page(TraditionalTitle + QStringLiteral(" - 示例澳門日報"), {},
                portalTop() + "<div id=\"main\">" + body + "</div>" + portalBottom());
}

// The article's paragraphs hundreds of times over: about 160,000 characters, which take the
// conversion a good part of a second with the phrase tables.
QByteArray longTraditionalArticlePage()
{
    QByteArray paragraphs;
    // 800 paragraphs cycle through the four doubled ones by k % 4, so each appears 200 times.
    for (int k = 0; k < 800; ++k)
        paragraphs += "<p>" + traditionalParagraphs()[k % traditionalParagraphs().size()].first.toUtf8() + "</p>";
    return page(TraditionalTitle, {},
                portalTop() + "<div id=\"main\"><div class=\"article\"><h1>" + TraditionalTitle.toUtf8() +
                    "</h1>" + paragraphs + "</div></div>" + portalBottom());
}

} // namespace

// QtTest runs init before each private slot and cleanup after it. m_server serves all tests, while
// the window is rebuilt for each one.
class SimplifiedTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void aTraditionalArticleReadsInSimplifiedCharactersAndBack();
    void aSimplifiedArticleIsNeverTouched();
    void theChoiceSurvivesARestartAndTheRestOfTheFileStays();
    void thePageItselfTurnsSimplifiedFromItsMenu();
    void aLongPageIsConvertedOffTheWindowsThread_data();
    void aLongPageIsConvertedOffTheWindowsThread();

private:
    void openWindow();
    void closeWindow();
    bool openPage(const QByteArray &path);
    QVariant run(const QString &script);
    // toggleText returns an empty string when the reader page hides its button, so a test can tell
    // that no toggle is offered at all.
    QString readerText() { return run(QStringLiteral("document.querySelector('article').innerText")).toString(); }
    QString toggleText() { return run(QStringLiteral("var t = document.getElementById('script'); "
                                                     "t.hidden ? '' : t.textContent")).toString(); }
    bool showReaderView();
    bool clickToggle();

    // Both look through the current window, so they may only be called between openWindow and
    // closeWindow.
    BrowserPane *wb() const { return m_w->wb(); }
    ReaderMode *reader() const { return test::widget<ReaderMode>(m_w->window.get(), names::readerMode); }

    TestHttpServer m_server;
    // The same LoadedWindow outlives closeWindow and openWindow within one test, so its folder and
    // config.ini survive a restart; only cleanup resets it.
    std::unique_ptr<LoadedWindow> m_w;
};

void SimplifiedTest::initTestCase()
{
    // The pages are registered once for the whole run; tests reach them by path through
    // m_server.url.
    QVERIFY(m_server.listen());
    m_server.page("/home", page(QStringLiteral("home"), {}, "<p>home</p>"));
    m_server.page("/ad", page(QStringLiteral("ad"), {}, "<p>ad</p>"));
    m_server.page("/hk", traditionalArticlePage());
    m_server.page("/hk-long", longTraditionalArticlePage());
    m_server.page("/article", articlePage());
    m_server.page("/pictures/wetland.png", pngPicture({320, 200}, qRgb(0x30, 0x90, 0x60)), "image/png");
}

void SimplifiedTest::init()
{
    m_w = std::make_unique<LoadedWindow>();
    openWindow();
}

void SimplifiedTest::cleanup()
{
    closeWindow();
    m_w.reset();
}

void SimplifiedTest::openWindow()
{
    // The home and ad pages come from the local server. The title wait makes sure the home page
    // has loaded before a test navigates elsewhere.
    QVERIFY(m_w->open({.homePage = m_server.url("/home"), .adPage = m_server.url("/ad")}));
    m_w->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_w->window.get()));
    QTRY_COMPARE_WITH_TIMEOUT(wb()->title(), QStringLiteral("home"), PageTimeoutMs);
}

void SimplifiedTest::closeWindow()
{
    // Does nothing once the window is gone, because the restart test closes it itself before
    // cleanup calls this again.
    if (!m_w || !m_w->window)
        return;
    // Closing asks for confirmation. Answering Ok in advance lets the close go through, and the
    // settings, including config.ini, are written on the way out.
    answerNextMessageBox(QMessageBox::Ok);
    m_w->window->close();
    m_w->window.reset();
}

bool SimplifiedTest::openPage(const QByteArray &path)
{
    wb()->Navigate(m_server.url(path).toString());
    // Both conditions are needed: the previous page already reports readyState complete, so only a
    // URL match together with complete counts. Returns false after PageTimeoutMs.
    return QTest::qWaitFor(
        [&] {
            return wb()->url() == m_server.url(path) &&
                   run(QStringLiteral("document.readyState")).toString() == QLatin1String("complete");
        },
        PageTimeoutMs);
}

QVariant SimplifiedTest::run(const QString &script)
{
    return evaluate(wb(), script);
}

bool SimplifiedTest::showReaderView()
{
    // The spy is created before F9 is pressed so that an emission straight away is not missed.
    // isShowing then confirms the reader view is still up after the signal.
    QSignalSpy shown(reader(), &ReaderMode::readerShown);
    QTest::keyClick(wb()->focusProxy(), Qt::Key_F9);
    return QTest::qWaitFor([&] { return shown.size() > 0; }, PageTimeoutMs) && reader()->isShowing();
}

// The reader page's own button, clicked as a person clicks it.
bool SimplifiedTest::clickToggle()
{
    // Centre of the toggle button in page coordinates. If the button is missing, the script fails
    // and the result is not a two-item list, so clickToggle returns false.
    const QVariantList box = run(QStringLiteral("(function () { var r = document.getElementById('script')"
                                                ".getBoundingClientRect(); return [r.left + r.width / 2, "
                                                "r.top + r.height / 2]; })()"))
                                 .toList();
    if (box.size() != 2)
        return false;
    // The spy is created before the click, because the click redraws the reader view and emits
    // readerShown again, which is what the wait below looks for.
    QSignalSpy shown(reader(), &ReaderMode::readerShown);
    QTest::mouseClick(wb()->focusProxy(), Qt::LeftButton, {}, QPoint(box[0].toInt(), box[1].toInt()));
    return QTest::qWaitFor([&] { return shown.size() > 0; }, PageTimeoutMs);
}

void SimplifiedTest::aTraditionalArticleReadsInSimplifiedCharactersAndBack()
{
    QVERIFY(openPage("/hk"));
    QVERIFY2(showReaderView(), "the reader view of the traditional article");

    QString text = readerText();
    // Checks the title, each simplified paragraph, the converted link text, and that the button
    // now offers the original.
    QVERIFY2(text.contains(SimplifiedTitle), qPrintable(text.left(200)));
    for (const auto &[traditional, simplified] : traditionalParagraphs())
        QVERIFY2(text.contains(simplified), qPrintable(simplified));
    QVERIFY(text.contains(QStringLiteral("经济发展专题")));
    QCOMPARE(toggleText(), QStringLiteral("显示繁体原文"));
    // Addresses and picture sources stay as the page gave them.
    QCOMPARE(run(QStringLiteral("decodeURIComponent(document.querySelector('#content a').getAttribute('href'))"))
                 .toString(),
             m_server.url("/news/").toString() + QStringLiteral("經濟發展"));
    QVERIFY(run(QStringLiteral("decodeURIComponent(document.querySelector('#content img').getAttribute('src'))"))
                .toString()
                .endsWith(QStringLiteral("/pictures/濕地.png")));

    // One click brings back every traditional paragraph and flips the button's label; a second
    // click returns to simplified, so the toggle works both ways and more than once.
    QVERIFY2(clickToggle(), "the article again after 显示繁体原文");
    text = readerText();
    QVERIFY2(text.contains(TraditionalTitle), qPrintable(text.left(200)));
    for (const auto &[traditional, simplified] : traditionalParagraphs())
        QVERIFY2(text.contains(traditional), qPrintable(traditional));
    QCOMPARE(toggleText(), QStringLiteral("显示简体"));

    QVERIFY2(clickToggle(), "the article again after 显示简体");
    QVERIFY(readerText().contains(SimplifiedTitle));
}

void SimplifiedTest::aSimplifiedArticleIsNeverTouched()
{
    // articlePage is already in simplified characters: its text comes back unchanged and the empty
    // toggleText shows the button is hidden.
    QVERIFY(openPage("/article"));
    QVERIFY(showReaderView());
    const QString text = readerText();
    QVERIFY(text.contains(ArticleTitle));
    for (const QString &paragraph : articleParagraphs())
        QVERIFY2(text.contains(paragraph), qPrintable(paragraph));
    QCOMPARE(toggleText(), QString());
}

void SimplifiedTest::theChoiceSurvivesARestartAndTheRestOfTheFileStays()
{
    // A comment line, mixed CRLF and LF endings, and a [mine] section with spaces around '=' are
    // in the file. The expected file below adds simplified=0 under [reader] after size and appends
    // a [system] section at the end, while leaving every other byte, including [mine], exactly as
    // written.
    const QByteArray earlier = "; kept by hand\r\n[sc]\r\nnum=0\r\n[reader]\r\nsize=24\r\n[mine]\nkeep = as it is\n";
    closeWindow();
    QVERIFY(m_w->folder.write(QStringLiteral("config.ini"), earlier));
    openWindow();

    QVERIFY(openPage("/hk"));
    QVERIFY(showReaderView());
    // One click switches to the original, so the stored choice becomes simplified=0.
    QVERIFY(clickToggle());
    QCOMPARE(toggleText(), QStringLiteral("显示简体"));
    closeWindow();
    QCOMPARE(m_w->folder.read(QStringLiteral("config.ini")),
             QByteArray("; kept by hand\r\n[sc]\r\nnum=0\r\n[reader]\r\nsize=24\r\nsimplified=0\r\n"
                        "[mine]\nkeep = as it is\n[system]\r\nsc=0\r\n"));

    // After the restart the reader view opens straight in the original, and the button again
    // offers simplified.
    openWindow();
    QVERIFY(openPage("/hk"));
    QVERIFY(showReaderView());
    QVERIFY2(readerText().contains(TraditionalTitle), "the original, as the reader chose last time");
    QCOMPARE(toggleText(), QStringLiteral("显示简体"));
}

void SimplifiedTest::thePageItselfTurnsSimplifiedFromItsMenu()
{
    QVERIFY(openPage("/hk"));
    // The page's converter is a child of the pane. The first argument of its converted signal is a
    // count that must be above zero when anything was converted.
    auto *part = wb()->findChild<SimplifiedPage *>();
    QVERIFY(part);
    QSignalSpy converted(part, &SimplifiedPage::converted);
    QStringList items;
    // answerNextMenu picks the item by its text and records every item's text in items, which is
    // printed if the count check fails.
    answerNextMenu(QStringLiteral("转为简体"), &items);
    QTest::mouseClick(wb()->focusProxy(), Qt::RightButton, {}, QPoint(wb()->width() / 2, wb()->height() - 30));
    QTRY_VERIFY_WITH_TIMEOUT(converted.size() > 0, PageTimeoutMs);
    QVERIFY2(converted.first().first().toInt() > 0, qPrintable(items.join(u'|')));

    const QString text = run(QStringLiteral("document.body.innerText")).toString();
    QVERIFY(text.contains(SimplifiedTitle));
    QVERIFY(text.contains(traditionalParagraphs()[1].second));
    QVERIFY(text.contains(QStringLiteral("春季大促销全场商品五折起"))); // simplified already: as it was
    // Unlike in the reader view, the page's own conversion leaves the href attribute exactly as it
    // was, still relative.
    QCOMPARE(run(QStringLiteral("document.getElementById('related').getAttribute('href')")).toString(),
             QStringLiteral("/news/經濟發展"));

    // Reloading gives the page back as its site wrote it.
    wb()->Refresh();
    // A reload fetches the page from the server again and does not convert it again.
    QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("document.readyState === 'complete' && "
                                                "document.body.innerText.indexOf('%1') >= 0")
                                     .arg(TraditionalTitle))
                                 .toBool(),
                             PageTimeoutMs);
}

// A long article takes the conversion a good part of a second: it runs on a thread of the pool while
// the window goes on answering, and its text arrives all the same.
void SimplifiedTest::aLongPageIsConvertedOffTheWindowsThread_data()
{
    QTest::addColumn<bool>("readerView");
    // Two rows: the page's own conversion, called directly, and the conversion done by the reader
    // view.
    QTest::newRow("转为简体") << false;
    QTest::newRow("the reader view") << true;
}

void SimplifiedTest::aLongPageIsConvertedOffTheWindowsThread()
{
    QFETCH(bool, readerView);
    QVERIFY(openPage("/hk-long"));
    QThreadPool *pool = QThreadPool::globalInstance();
    // The pool must be idle first, so that any activity seen later comes from this conversion.
    QVERIFY2(pool->activeThreadCount() == 0, "the pool was busy before the conversion");
    bool poolWorked = false;
    // The timer fires on the window's thread every 5 ms, but only while that thread's event loop
    // is free. Once it sees a pool thread working it latches poolWorked. A conversion done on the
    // window's own thread would block the timer and keep the pool idle.
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, this, [&] { poolWorked = poolWorked || pool->activeThreadCount() > 0; });
    watch.start();
    if (readerView) {
        QVERIFY2(showReaderView(), "the reader view of the long article");
        QVERIFY(readerText().contains(SimplifiedTitle));
    } else {
        auto *part = wb()->findChild<SimplifiedPage *>();
        QVERIFY(part);
        QSignalSpy converted(part, &SimplifiedPage::converted);
        // convert() is called directly instead of through the menu. The wait allows 120000 ms,
        // four times PageTimeoutMs, for the long text.
        part->convert();
        QTRY_VERIFY2_WITH_TIMEOUT(converted.size() > 0, "the page's text never came back converted", 120000);
        QVERIFY(converted.first().first().toInt() > 0);
        QVERIFY(run(QStringLiteral("document.body.innerText")).toString().contains(traditionalParagraphs()[1].second));
    }
    QVERIFY2(poolWorked, "the window's thread converted the text itself: the pool never worked while it waited");
}

LORVIK_UI_TEST_MAIN(SimplifiedTest)
#include "SimplifiedTest.moc"
