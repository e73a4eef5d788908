#include <AdBlock.h>
#include <BrowserPane.h>
#include <BrowserTestKit.h>
#include <Dialogs.h>
#include <FilterCompiler.h>
#include <LoadedWindow.h>
#include <TestHttpServer.h>
#include <UiTestMain.h>
#include <frmMain.h>

#include <QDir>
#include <QLabel>
#include <QWebEngineScript>

#include <memory>

using namespace lorvik;
using namespace lorvik::test;

namespace {

constexpr int PageTimeoutMs = 30000;

// The test's own lists: an ad network, a tracker (third-party only), an ad path, a hiding rule.
const QByteArray Lists = "! test lists\n"
                         "||adnet.example^\n"
                         "||tracker.example^$third-party\n"
                         "/ads/banner.\n"
                         "||127.0.0.1^$websocket\n"
                         "news.example.cn##.ad-box\n";

const QByteArray Site = "http://news.example.cn";
const QByteArray Article = Site + "/article";

// A portal page that pulls its own script, a CDN's, an ad network's script and frame, a tracker's
// beacon and an ad picture of its own site, and ends with a picture of its own (the load's last word).
QByteArray articlePage()
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>article</title>"
           "<script src=\"http://news.example.cn/own.js\"></script>"
           "<script src=\"http://cdn.example-cdn.com/lib.js\"></script>"
           "<script src=\"http://ads.adnet.example/show.js\"></script>"
           "</head><body><h1>" +
           QStringLiteral("新闻正文").toUtf8() +
           "</h1><div class=\"ad-box\" id=\"adbox\">AD</div><p id=\"text\">text</p>"
           "<iframe src=\"http://ads.adnet.example/frame.html\"></iframe>"
           "<img src=\"http://hm.tracker.example/hm.gif\">"
           "<img src=\"http://news.example.cn/ads/banner.gif\">"
           "<img src=\"http://news.example.cn/last.png\">"
           "<a id=\"adlink\" href=\"http://ads.adnet.example/landing\">ad</a></body></html>";
}

} // namespace

class AdBlockTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void adsAndTrackersNeverReachTheServerThePagesOwnDo();
    void aHidingRuleHidesItsElement();
    void thePerSiteSwitchLetsThemThroughAndIsKept();
    void aLinkToAnAdSiteShowsWhyAndOpensOnce();
    void aPageCannotOpenABlockedAddressItself_data();
    void aPageCannotOpenABlockedAddressItself();
    void aWebSocketToAnAdSiteIsRefused();

private:
    void openWindow();
    void closeWindow();
    bool openArticle();
    QVariant run(const QString &script);
    void chooseInPageMenu(const QString &item);
    bool adsRequested() const
    {
        return m_server.wasRequested("http://ads.adnet.example/show.js") ||
               m_server.wasRequested("http://ads.adnet.example/frame.html") ||
               m_server.wasRequested("http://hm.tracker.example/") ||
               m_server.wasRequested(Site + "/ads/banner.gif");
    }

    TestHttpServer m_server;
    std::unique_ptr<LoadedWindow> m_w;
};

void AdBlockTest::initTestCase()
{
    QVERIFY(m_server.listen());
    // Every address but loopback is asked through the test's server, which reads the host from the
    // request line: the pages can name real-looking hosts. Set before the engine starts.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            qgetenv("QTWEBENGINE_CHROMIUM_FLAGS") + " --proxy-server=http://127.0.0.1:" +
                QByteArray::number(m_server.port()));
    m_server.page("/home", "<html><head><title>home</title></head><body>home</body></html>");
    m_server.page("http://ads.adnet.example/banner.html",
                  "<html><head><title>banner</title></head><body>the maker's banner</body></html>");
    m_server.page(Article, articlePage());
    m_server.page(Site + "/own.js", "window.own = true;", "text/javascript");
    m_server.page("http://cdn.example-cdn.com/lib.js", "window.lib = true;", "text/javascript");
    m_server.page("http://ads.adnet.example/show.js", "window.ad = true;", "text/javascript");
    m_server.page("http://ads.adnet.example/frame.html", "<html><body>ad frame</body></html>");
    m_server.page("http://ads.adnet.example/landing", "<html><head><title>landing</title></head><body>ad</body></html>");
    m_server.page("http://hm.tracker.example/hm.gif", "GIF89a", "image/gif");
    m_server.page(Site + "/ads/banner.gif", "GIF89a", "image/gif");
    m_server.page(Site + "/last.png", "PNG", "image/png");
}

void AdBlockTest::init()
{
    m_server.clear();
    m_w = std::make_unique<LoadedWindow>();
    filter::FilterCompiler compiler;
    compiler.addList(QStringLiteral("test"), Lists);
    QVERIFY(QDir(m_w->folder.path()).mkpath(QStringLiteral("filters")));
    QVERIFY(m_w->folder.write(QStringLiteral("filters/filters.bin"), compiler.build()));
    openWindow();
}

void AdBlockTest::cleanup()
{
    closeModals();
    closeWindow();
    m_w.reset();
}

void AdBlockTest::openWindow()
{
    QVERIFY(m_w->open({.homePage = m_server.url("/home"), .adPage = QUrl("http://ads.adnet.example/banner.html")}));
    m_w->window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_w->window.get()));
    QTRY_COMPARE_WITH_TIMEOUT(m_w->wb()->title(), QStringLiteral("home"), PageTimeoutMs);
}

void AdBlockTest::closeWindow()
{
    if (!m_w || !m_w->window)
        return;
    answerNextMessageBox(QMessageBox::Ok);
    m_w->window->close();
    m_w->window.reset();
}

// Opens the article and waits for its last picture: whatever the page asked for before has been asked.
bool AdBlockTest::openArticle()
{
    m_w->wb()->Navigate(QString::fromLatin1(Article));
    return QTest::qWaitFor([&] { return m_server.wasRequested(Site + "/last.png") && !m_w->wb()->isLoading(); },
                           PageTimeoutMs);
}

QVariant AdBlockTest::run(const QString &script)
{
    return evaluate(m_w->wb(), script);
}

void AdBlockTest::chooseInPageMenu(const QString &item)
{
    QStringList items;
    answerNextMenu(item, &items);
    BrowserPane *wb = m_w->wb();
    QTest::mouseClick(wb->focusProxy(), Qt::RightButton, {}, QPoint(wb->width() / 2, wb->height() - 30));
    QTRY_VERIFY2_WITH_TIMEOUT(items.contains(item), qPrintable(items.join(u'|')), 10000);
}

void AdBlockTest::adsAndTrackersNeverReachTheServerThePagesOwnDo()
{
    QVERIFY(openArticle());
    QVERIFY(m_server.wasRequested(Site + "/own.js"));
    QVERIFY(m_server.wasRequested("http://cdn.example-cdn.com/lib.js"));
    QVERIFY2(!adsRequested(), qPrintable(QString::fromLatin1(m_server.pathsRequested().join(' '))));
    QCOMPARE(run(QStringLiteral("[!!window.own, !!window.lib, !!window.ad].join()")).toString(),
             QStringLiteral("true,true,false"));
    auto *title = m_w->widget<QLabel>(names::labcap);
    QTRY_COMPARE(title->toolTip(), QStringLiteral("已拦截 4 个广告和跟踪请求"));
    QCOMPARE(title->accessibleDescription(), title->toolTip());
    // The banner pane is the program's own: its page came from the ad network's host all the same.
    QVERIFY(m_server.wasRequested("http://ads.adnet.example/banner.html"));
}

void AdBlockTest::aHidingRuleHidesItsElement()
{
    QVERIFY(openArticle());
    QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("getComputedStyle(document.getElementById('adbox')).display")).toString(),
                              QStringLiteral("none"), PageTimeoutMs);
    QVERIFY(run(QStringLiteral("getComputedStyle(document.getElementById('text')).display")).toString() != QLatin1String("none"));
    // The page's own scripts cannot take the sheet away by removing style elements.
    run(QStringLiteral("document.querySelectorAll('style').forEach(function (s) { s.remove(); })"));
    QCOMPARE(run(QStringLiteral("getComputedStyle(document.getElementById('adbox')).display")).toString(),
             QStringLiteral("none"));
}

void AdBlockTest::thePerSiteSwitchLetsThemThroughAndIsKept()
{
    QVERIFY(openArticle());
    QVERIFY(!adsRequested());
    m_server.clear();
    chooseInPageMenu(QStringLiteral("在此网站停用广告过滤"));
    QTRY_VERIFY_WITH_TIMEOUT(adsRequested() && m_server.wasRequested(Site + "/last.png"), PageTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("getComputedStyle(document.getElementById('adbox')).display")).toString(),
                              QStringLiteral("block"), PageTimeoutMs);

    closeWindow();
    QVERIFY2(m_w->folder.read(QStringLiteral("config.ini")).contains("[adblock]\r\nnews.example.cn=0\r\n"),
             m_w->folder.read(QStringLiteral("config.ini")).constData());
    openWindow();
    m_server.clear();
    QVERIFY(openArticle());
    QVERIFY2(adsRequested(), "the site was filtered again after a restart");
    chooseInPageMenu(QStringLiteral("在此网站启用广告过滤"));
    // The choice is made once the menu has handed its item over, which comes after the menu shows.
    auto *filter = m_w->wb()->findChild<AdBlock *>();
    QVERIFY(filter);
    QTRY_VERIFY_WITH_TIMEOUT(filter->isOnFor(QUrl(QString::fromLatin1(Article))), PageTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_w->wb()->isLoading(), PageTimeoutMs);
    m_server.clear();
    QVERIFY(openArticle());
    QVERIFY(!adsRequested());
}

void AdBlockTest::aLinkToAnAdSiteShowsWhyAndOpensOnce()
{
    QVERIFY(openArticle());
    m_w->wb()->Navigate(QStringLiteral("http://ads.adnet.example/landing"));
    QTRY_COMPARE_WITH_TIMEOUT(m_w->wb()->title(), QStringLiteral("已拦截此网页"), PageTimeoutMs);
    QVERIFY(!m_server.wasRequested("http://ads.adnet.example/landing"));
    const QString text = run(QStringLiteral("document.body.innerText")).toString();
    QVERIFY2(text.contains(QStringLiteral("||adnet.example^")), qPrintable(text));

    const QVariantList box = run(QStringLiteral("(function () { var r = document.getElementById('openOnce')"
                                                ".getBoundingClientRect(); return [r.left + r.width / 2, "
                                                "r.top + r.height / 2]; })()"))
                                 .toList();
    QCOMPARE(box.size(), 2);
    QTest::mouseClick(m_w->wb()->focusProxy(), Qt::LeftButton, {}, QPoint(box[0].toInt(), box[1].toInt()));
    QTRY_COMPARE_WITH_TIMEOUT(m_w->wb()->title(), QStringLiteral("landing"), PageTimeoutMs);
    QVERIFY(m_server.wasRequested("http://ads.adnet.example/landing"));
}

// The blocked page's button is the only way through: a page of the web that navigates to the
// button's address, or asks for it in a new window, opens nothing, whether it guesses the address's
// old form or forwards a token of its own making, and whether a blocked page showed before or not.
void AdBlockTest::aPageCannotOpenABlockedAddressItself_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("blockedPageFirst");

    const QString address = QStringLiteral("url=http%3A%2F%2Fads.adnet.example%2Flanding");
    QTest::newRow("location, the address in the query") << QStringLiteral("location.href = %1") << address << false;
    QTest::newRow("window.open, the address in the query") << QStringLiteral("window.open(%1)") << address << false;
    QTest::newRow("location, after a blocked page, a made-up token")
        << QStringLiteral("location.href = %1") << QStringLiteral("token=00000000000000000000000000000000")
        << true;
}

void AdBlockTest::aPageCannotOpenABlockedAddressItself()
{
    QFETCH(QString, how);
    QFETCH(QString, query);
    QFETCH(bool, blockedPageFirst);
    if (blockedPageFirst) {
        m_w->wb()->Navigate(QStringLiteral("http://ads.adnet.example/landing"));
        QTRY_COMPARE_WITH_TIMEOUT(m_w->wb()->title(), QStringLiteral("已拦截此网页"), PageTimeoutMs);
    }
    QVERIFY(openArticle());
    m_server.clear();

    const QString target = QStringLiteral("'qrc:/blocked/open?%1'").arg(query);
    run(how.arg(target) + QStringLiteral("; 1"));
    // Had the pane taken the address, it would have asked for the landing page before this request.
    QVERIFY2(laterRequestArrives(m_w->wb(), m_server), "the page's later request never arrived");
    QVERIFY2(!m_server.wasRequested("http://ads.adnet.example/landing"),
             qPrintable(QString::fromLatin1(m_server.pathsRequested().join(' '))));
    QCOMPARE(m_w->wb()->title(), QStringLiteral("article"));
}

// WebSocket connections are a page's requests too: one to a host of the lists never reaches it.
void AdBlockTest::aWebSocketToAnAdSiteIsRefused()
{
    QVERIFY(openArticle());
    m_server.clear();
    run(QStringLiteral("var s = new WebSocket('ws://127.0.0.1:%1/socket'); "
                       "s.onerror = s.onclose = function () { document.title = 'socket closed'; }; 1")
            .arg(m_server.port()));
    QTRY_COMPARE_WITH_TIMEOUT(m_w->wb()->title(), QStringLiteral("socket closed"), PageTimeoutMs);
    QVERIFY2(!m_server.wasRequested("/socket"), qPrintable(QString::fromLatin1(m_server.pathsRequested().join(' '))));
}

LORVIK_UI_TEST_MAIN(AdBlockTest)
#include "AdBlockTest.moc"
