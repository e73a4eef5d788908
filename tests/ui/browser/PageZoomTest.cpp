#include <BrowserTestKit.h>
#include <ReadingKit.h>

#include <CodePage936.h>
#include <UiTestMain.h>

#include <QApplication>
#include <QLabel>
#include <QTreeWidget>
#include <QWheelEvent>

using namespace lorvik;
using namespace lorvik::test;

namespace {

// A config.ini as a person might have left it: favourites, the view, a comment, blank lines, a zoom
// section with levels the program wrote and some it cannot use, another program's section.
QByteArray handEditedConfig()
{
    return "; " + toCp936(QStringLiteral("阅读器的设置")) + "\r\n" +
           "[sc]\r\n"
           "num=1\r\n"
           "0=" +
           toCp936(QStringLiteral("示例晨报") + QString(39, QLatin1Char(' ')) + QStringLiteral(",3")) +
           "\r\n"
           "[system]\r\n"
           "sc=0\r\n"
           "\r\n"
           "[zoom]\r\n"
           "example.org=150\r\n"
           "bad.example=abc\r\n"
           "far.example=5000\r\n"
           "under_score.example=150\r\n"
           "localhost=1.5\n"
           "; sites end here\r\n"
           "[other]\r\n"
           "Key = Value ; kept\r\n";
}

} // namespace

class PageZoomTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void keysAndWheelStepTheZoom_data();
    void keysAndWheelStepTheZoom();
    void newLevelShowsBrieflyOverThePane();
    void bannerNeverZooms();
    void zoomHoldsAcrossThePagesOfOneSite();
    void levelPerSiteSurvivesARestartAndTheRestOfTheFileStays();
    void thousandsOfStoredLevelsLoad();
    void builtInPagesZoomOnlyWhileShown();

private:
    void open(const QUrl &url);
    void input(const QString &what);
    QString levelShown() const;
    bool pageShowsLevel(BrowserPane *pane, int percent);

    TestHttpServer m_server;
    std::unique_ptr<ReadingWindow> m_w;
};

void PageZoomTest::initTestCase()
{
    QVERIFY(m_server.listen());
    for (const QByteArray name : {"home", "a", "b", "next"})
        m_server.page("/" + name, readingPage(name));
    m_server.page("/ad", adPage());
}

void PageZoomTest::init()
{
    m_w = std::make_unique<ReadingWindow>();
}

void PageZoomTest::cleanup()
{
    closeModals();
    m_w.reset();
}

void PageZoomTest::open(const QUrl &url)
{
    QVERIFY2(opens(m_w->wb(), url), qPrintable(url.toString()));
}

// One key or wheel turn as a person gives it: "Ctrl+=", "Ctrl++", "Ctrl+-", "Ctrl+0", or "wheel"
// with the angle in eighths of a degree ("wheel+120" is one notch forward), with Ctrl held.
void PageZoomTest::input(const QString &what)
{
    if (what.startsWith(QLatin1String("wheel"))) {
        QWidget *page = pageWidget(m_w->wb());
        const QPoint at = page->rect().center();
        QWheelEvent wheel(at, page->mapToGlobal(at), QPoint(), QPoint(0, what.mid(5).toInt()), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(page, &wheel);
        return;
    }
    static const QHash<QString, Qt::Key> keys{{QStringLiteral("Ctrl+="), Qt::Key_Equal},
                                              {QStringLiteral("Ctrl++"), Qt::Key_Plus},
                                              {QStringLiteral("Ctrl+-"), Qt::Key_Minus},
                                              {QStringLiteral("Ctrl+0"), Qt::Key_0}};
    QVERIFY2(keys.contains(what), qPrintable(what));
    // A page of another site comes in a new widget of the engine's, and the pane hands the keyboard
    // on to it a moment after the old one went.
    QTRY_VERIFY2_WITH_TIMEOUT(QApplication::focusWidget() && QApplication::focusWidget()->window() == m_w->window.get(),
                              "the keyboard is in the main window", 15000);
    QTest::keyClick(QApplication::focusWidget(), keys.value(what), Qt::ControlModifier);
}

QString PageZoomTest::levelShown() const
{
    return m_w->zoomLevel()->isVisible() ? m_w->zoomLevel()->text() : QString();
}

// The page itself sees the zoom as its device pixel ratio.
bool PageZoomTest::pageShowsLevel(BrowserPane *pane, int percent)
{
    return waitUntil([&] { return std::abs(pageZoom(pane) - percent / 100.0) < 0.005; });
}

void PageZoomTest::keysAndWheelStepTheZoom_data()
{
    QTest::addColumn<QStringList>("inputs");
    QTest::addColumn<int>("level");
    const auto times = [](int n, const QString &what) { return QStringList(n, what); };
    QTest::newRow("Ctrl+= from 100") << QStringList{QStringLiteral("Ctrl+=")} << 110;
    QTest::newRow("Ctrl++ twice") << times(2, QStringLiteral("Ctrl++")) << 125;
    QTest::newRow("Ctrl+- from 100") << QStringList{QStringLiteral("Ctrl+-")} << 90;
    QTest::newRow("Ctrl+- down to the floor") << times(7, QStringLiteral("Ctrl+-")) << 25;
    QTest::newRow("Ctrl+- at the floor stays") << times(9, QStringLiteral("Ctrl+-")) << 25;
    QTest::newRow("Ctrl+= up to the ceiling") << times(10, QStringLiteral("Ctrl+=")) << 500;
    QTest::newRow("Ctrl+= at the ceiling stays") << times(12, QStringLiteral("Ctrl+=")) << 500;
    QTest::newRow("Ctrl+0 after steps")
        << QStringList{QStringLiteral("Ctrl+="), QStringLiteral("Ctrl+="), QStringLiteral("Ctrl+0")} << 100;
    QTest::newRow("wheel forward") << QStringList{QStringLiteral("wheel+120")} << 110;
    QTest::newRow("wheel back twice") << times(2, QStringLiteral("wheel-120")) << 80;
    QTest::newRow("half notches add up") << times(3, QStringLiteral("wheel+60")) << 110;
    QTest::newRow("keys and wheel together")
        << QStringList{QStringLiteral("Ctrl+-"), QStringLiteral("wheel-120"), QStringLiteral("Ctrl++")} << 90;
}

void PageZoomTest::keysAndWheelStepTheZoom()
{
    QFETCH(QStringList, inputs);
    QFETCH(int, level);
    QVERIFY(m_w->start(m_server.url("/home"), m_server.url("/ad")));
    open(m_server.url("/a"));
    m_w->wb()->setFocus();
    QTRY_VERIFY(pageWidget(m_w->wb())->hasFocus());

    for (const QString &what : inputs)
        input(what);

    QCOMPARE(levelShown(), QStringLiteral("缩放 %1%").arg(level));
    QVERIFY2(pageShowsLevel(m_w->wb(), level), "the page is shown at the level");
    QCOMPARE(qRound(m_w->wb()->zoomFactor() * 100), level);
}

void PageZoomTest::newLevelShowsBrieflyOverThePane()
{
    QVERIFY(m_w->start(m_server.url("/home"), m_server.url("/ad")));
    open(m_server.url("/a"));
    QLabel *shown = m_w->zoomLevel();
    QVERIFY(!shown->isVisible());
    m_w->tree()->setFocus();

    QTest::keyClick(m_w->tree(), Qt::Key_Equal, Qt::ControlModifier);

    QVERIFY(shown->isVisible());
    QCOMPARE(shown->text(), QStringLiteral("缩放 110%"));
    // Over the pane's top right corner, on top of it.
    const QRect pane = m_w->wb()->geometry();
    QVERIFY(pane.contains(shown->geometry()));
    QVERIFY(shown->geometry().right() > pane.center().x());
    QVERIFY(shown->geometry().top() < pane.center().y());
    const QObjectList stack = m_w->window->children();
    QVERIFY(stack.indexOf(shown) > stack.indexOf(m_w->wb()));
    // Then it goes by itself, and the level stays.
    QVERIFY2(waitUntil([&] { return !shown->isVisible(); }), "the level's label hides after a moment");
    QVERIFY(pageShowsLevel(m_w->wb(), 110));
}

void PageZoomTest::bannerNeverZooms()
{
    QVERIFY(m_w->start(m_server.url("/home"), m_server.url("/ad")));
    BrowserPane *webads = m_w->webads();
    QVERIFY2(waitUntil([&] { return webads->url() == m_server.url("/ad") && !webads->isLoading(); }),
             "the banner loads");
    open(m_server.url("/a"));
    m_w->wb()->setFocus();
    input(QStringLiteral("Ctrl+="));
    input(QStringLiteral("Ctrl+="));
    input(QStringLiteral("Ctrl+="));
    QVERIFY(pageShowsLevel(m_w->wb(), 150));

    // Ctrl and the wheel over the banner zoom nothing, neither the banner nor the page.
    QWidget *banner = pageWidget(webads);
    const QPoint at = banner->rect().center();
    for (int turn = 0; turn < 3; ++turn) {
        QWheelEvent wheel(at, banner->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(banner, &wheel);
    }
    // A step of the page afterwards, to be sure the turns over the banner were handled before it.
    input(QStringLiteral("Ctrl+-"));
    QVERIFY(pageShowsLevel(m_w->wb(), 125));

    QCOMPARE(pageZoom(webads), 1.0);
    QCOMPARE(webads->zoomFactor(), 1.0);
}

void PageZoomTest::zoomHoldsAcrossThePagesOfOneSite()
{
    QVERIFY(m_w->start(m_server.url("/home"), m_server.url("/ad")));
    BrowserPane *wb = m_w->wb();
    open(m_server.url("/a"));
    wb->setFocus();
    for (int i = 0; i < 3; ++i)
        input(QStringLiteral("Ctrl+="));
    QVERIFY(pageShowsLevel(wb, 150));

    // A link to another page of the site.
    QVERIFY(loadsAfter(wb, m_server.url("/next"),
                       [&] { evaluate(wb, QStringLiteral("document.getElementById('link').click()")); }));
    QVERIFY2(pageShowsLevel(wb, 150), "a page of the same site keeps its level");

    // Another site has its own level; coming back finds the first site's again.
    open(otherHost(m_server.url("/b")));
    QVERIFY2(pageShowsLevel(wb, 100), "another site shows at 100 %");
    QVERIFY(loadsAfter(wb, m_server.url("/next"),
                       [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier); }));
    QVERIFY2(pageShowsLevel(wb, 150), "back on the first site");
    QVERIFY(loadsAfter(wb, m_server.url("/next"),
                       [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5); }));
    QVERIFY2(pageShowsLevel(wb, 150), "a reload keeps the level");
}

void PageZoomTest::levelPerSiteSurvivesARestartAndTheRestOfTheFileStays()
{
    const QByteArray original = handEditedConfig();
    QVERIFY(m_w->folder.write(QStringLiteral("config.ini"), original));
    const QUrl first = m_server.url("/a");
    const QUrl second = otherHost(m_server.url("/b"));

    // A run that changes no level writes nothing of the zoom: the file comes back as it was.
    QVERIFY(m_w->start(m_server.url("/home"), m_server.url("/ad")));
    open(second);
    QVERIFY2(pageShowsLevel(m_w->wb(), 100), "a stored level that is no level (1.5) shows at 100 %");
    m_w->end();
    QCOMPARE(m_w->folder.read(QStringLiteral("config.ini")), original);

    // Two sites zoomed: their two lines change or join, every other byte stays.
    QVERIFY(m_w->start(m_server.url("/home"), m_server.url("/ad")));
    open(first);
    m_w->wb()->setFocus();
    input(QStringLiteral("Ctrl+="));
    input(QStringLiteral("Ctrl+="));
    open(second);
    input(QStringLiteral("Ctrl+-"));
    input(QStringLiteral("Ctrl+-"));
    QVERIFY(pageShowsLevel(m_w->wb(), 80));
    m_w->end();
    QByteArray expected = original;
    expected.replace("localhost=1.5\n", "localhost=80\n127.0.0.1=125\r\n");
    QCOMPARE(m_w->folder.read(QStringLiteral("config.ini")), expected);

    // The next run shows each site at its level, from its first page on.
    QVERIFY(m_w->start(m_server.url("/home"), m_server.url("/ad")));
    open(first);
    QVERIFY2(pageShowsLevel(m_w->wb(), 125), "127.0.0.1 at 125 % after a restart");
    open(second);
    QVERIFY2(pageShowsLevel(m_w->wb(), 80), "localhost at 80 % after a restart");

    // Back to 100 %: the writer cannot remove a key, so the site's line says 100.
    m_w->wb()->setFocus();
    input(QStringLiteral("Ctrl+0"));
    m_w->end();
    expected.replace("localhost=80\n", "localhost=100\n");
    QCOMPARE(m_w->folder.read(QStringLiteral("config.ini")), expected);
}

void PageZoomTest::thousandsOfStoredLevelsLoad()
{
    QByteArray config = "[zoom]\r\n";
    for (int i = 0; i < 20000; ++i)
        config += "site" + QByteArray::number(i) + ".example=" + QByteArray::number(50 + i % 400) + "\r\n";
    config += "127.0.0.1=200\r\n";
    QVERIFY(m_w->folder.write(QStringLiteral("config.ini"), config));

    QVERIFY(m_w->start(m_server.url("/home"), m_server.url("/ad")));
    QVERIFY2(pageShowsLevel(m_w->wb(), 200), "the home page's site is at its stored level");
    open(otherHost(m_server.url("/a")));
    QVERIFY(pageShowsLevel(m_w->wb(), 100));
}

void PageZoomTest::builtInPagesZoomOnlyWhileShown()
{
    // The program's own start page has no host to keep a level for.
    QVERIFY(m_w->start(QUrl(), m_server.url("/ad")));
    BrowserPane *wb = m_w->wb();
    const QUrl home = wb->url();
    QCOMPARE(home.scheme(), QStringLiteral("qrc"));
    wb->setFocus();
    QTRY_VERIFY(pageWidget(wb)->hasFocus());
    input(QStringLiteral("Ctrl+="));
    input(QStringLiteral("Ctrl+="));
    QVERIFY2(pageShowsLevel(wb, 125), "the start page zooms while it is shown");

    open(m_server.url("/a"));
    QVERIFY2(pageShowsLevel(wb, 100), "a site without a stored level shows at 100 %");
    QVERIFY(loadsAfter(wb, home,
                       [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::AltModifier); }));
    QVERIFY2(pageShowsLevel(wb, 100), "the start page again, at 100 %");

    m_w->end();
    QVERIFY(!m_w->folder.read(QStringLiteral("config.ini")).contains("[zoom]"));
}

LORVIK_UI_TEST_MAIN(PageZoomTest)
#include "PageZoomTest.moc"
