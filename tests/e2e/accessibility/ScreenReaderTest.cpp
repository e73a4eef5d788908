#include "AtSpiTree.h"

#include <AtSpiSession.h>
#include <ProgramRun.h>
#include <TestHttpServer.h>

#include <QProcess>
#include <QTest>

#include <memory>

using namespace lorvik::test;

namespace {

constexpr int StartMs = 90000; // the browser engine starts slowly on a shared machine
constexpr int ActMs = 20000;
constexpr int PageMs = 60000; // a page asked for while another still loads waits for it to let go
constexpr int MaxTabs = 15;

const QString Caption = QStringLiteral("Lorvik");

// The newspapers of the test's catalog: their pages are served by the test, each headed by its name.
struct Newspaper
{
    const char *name;
    QByteArray path;
};
const Newspaper Newspapers[] = {{"日报", "/daily"}, {"晚报", "/evening"}, {"体育报", "/sport"}};

bool xdotool(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Keys as the keyboard sends them, to the window that has the keyboard focus (a menu that is open has
// it all to itself).
bool press(const QStringList &keys)
{
    return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")} +
                   keys);
}

// The same to the window, given the keyboard focus first, as a window manager gives it to the window
// the user works in: no other window on the display can have taken it meanwhile.
bool pressIn(const QString &window, const QStringList &keys)
{
    return xdotool(QStringList{QStringLiteral("windowfocus"), QStringLiteral("--sync"), window,
                               QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")} +
                   keys);
}

} // namespace

class ScreenReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void aScreenReaderReadsTheWindowItsControlsAndThePage();
    void keyboardAloneFindsOpensAndKeepsANewspaper();
    void withoutAnAssistiveTechnologyTheProgramStaysOffTheBus();

private:
    bool startProgram(const QStringList &favourites = {});
    AtSpiNode waitForNode(const std::function<AtSpiNode()> &lookup, const char *what, int timeoutMs = ActMs);
    AtSpiNode window();
    QString programWindowId() const;

    AtSpiSession m_session;
    AtSpiFocusLog m_focus;
    TestHttpServer m_server;
    std::unique_ptr<ProgramRun> m_folder;
    std::unique_ptr<QProcess> m_program;
};

void ScreenReaderTest::initTestCase()
{
    // A display that already has a desktop's accessibility bus would draw the program onto that bus.
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("AT_SPI_BUS")});
    QVERIFY(xprop.waitForFinished(10000));
    if (xprop.readAllStandardOutput().contains("AT_SPI_BUS(STRING)"))
        QSKIP("this display belongs to a desktop with an accessibility bus of its own; run under Xvfb");

    QVERIFY2(m_session.start(), qPrintable(m_session.error()));
    // This process reads the tree as a screen reader does, on the session's accessibility bus only.
    const QString a11yBus = m_session.accessibilityBusAddress();
    QVERIFY(!a11yBus.isEmpty());
    qputenv("AT_SPI_BUS_ADDRESS", a11yBus.toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_session.address().toUtf8());
    QVERIFY(AtSpiNode::connect());
    QVERIFY(m_focus.listen());

    QVERIFY(m_server.listen());
    for (const Newspaper &n : Newspapers)
        m_server.page(n.path, "<html><head><title>" + QByteArray(n.name) + "</title></head><body><h1>" +
                                  n.name + "</h1><p>" + n.name + "的新闻。</p></body></html>");
}

void ScreenReaderTest::cleanup()
{
    if (m_program) {
        m_program->kill();
        m_program->waitForFinished(10000);
        if (QTest::currentTestFailed())
            qWarning().noquote() << "the program said:\n"
                                 << QString::fromLocal8Bit(m_program->readAll().right(4000));
    }
    m_program.reset();
    m_folder.reset();
    m_server.clear();
}

// The staged program in a folder of its own, with a catalog built by the staged catalog tool from a
// source whose addresses are the test's pages.
bool ScreenReaderTest::startProgram(const QStringList &favourites)
{
    m_folder = std::make_unique<ProgramRun>();
    if (!m_folder->copyProgram(false))
        return false;
    QByteArray source = "[新闻]\n";
    for (const Newspaper &n : Newspapers) {
        if (n.path == "/sport")
            source += "[体育]\n";
        source += QByteArray(n.name) + " = " + m_server.url(n.path).toEncoded() + '\n';
    }
    if (!m_folder->writeFile(QStringLiteral("catalog.txt"), source))
        return false;
    QProcess tool;
    tool.start(qEnvironmentVariable("LORVIK_STAGE_DIR") + QStringLiteral("/lorvik-catalog"),
               {QStringLiteral("build"), m_folder->folder() + QStringLiteral("/catalog.txt"),
                QStringLiteral("-o"), m_folder->folder() + QStringLiteral("/lorvik.dll")});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0) {
        qWarning() << "lorvik-catalog:" << tool.readAllStandardError();
        return false;
    }
    if (!favourites.isEmpty()) {
        QByteArray config = "[sc]\r\nnum=" + QByteArray::number(favourites.size()) + "\r\n";
        for (int i = 0; i < favourites.size(); ++i)
            config += QByteArray::number(i) + '=' + favourites[i].toLatin1() + "\r\n";
        m_folder->writeFile(QStringLiteral("config.ini"), config);
    }

    QProcessEnvironment env = m_session.environment();
    env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
    env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
               QStringLiteral("--disable-gpu --disable-background-networking"));
    m_program = std::make_unique<QProcess>();
    m_program->setProcessEnvironment(env);
    m_program->setProcessChannelMode(QProcess::MergedChannels);
    m_program->setWorkingDirectory(m_folder->folder());
    m_program->start(m_folder->executable(), {});
    return m_program->waitForStarted(10000);
}

AtSpiNode ScreenReaderTest::waitForNode(const std::function<AtSpiNode()> &lookup, const char *what,
                                        int timeoutMs)
{
    AtSpiNode found;
    if (!QTest::qWaitFor([&] { return bool(found = lookup()); }, timeoutMs))
        qWarning("never found over AT-SPI: %s", what);
    return found;
}

AtSpiNode ScreenReaderTest::window()
{
    return waitForNode(
        [this] {
            return AtSpiNode::application(m_program->processId()).child(QStringLiteral("frame"), Caption);
        },
        "the program's window, a frame named Lorvik", StartMs);
}

QString ScreenReaderTest::programWindowId() const
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--pid"), QString::number(m_program->processId()),
                                           QStringLiteral("--name"), QStringLiteral("^Lorvik$")})
        .section(u'\n', 0, 0);
}

void ScreenReaderTest::aScreenReaderReadsTheWindowItsControlsAndThePage()
{
    QVERIFY(m_session.setStatus(QStringLiteral("ScreenReaderEnabled"), true));
    QVERIFY(startProgram());
    const AtSpiNode frame = window();
    QVERIFY(frame);

    // The catalog's rows, by their names.
    const AtSpiNode tree = frame.find(QStringLiteral("tree"), QStringLiteral("报纸目录"));
    QVERIFY2(tree, "no tree named 报纸目录");
    QStringList rows;
    for (const AtSpiNode &row : tree.children())
        rows.append(row.name());
    QVERIFY2(rows.contains(QStringLiteral("新闻")) && rows.contains(QStringLiteral("体育")),
             qPrintable(rows.join(u',')));

    // The view buttons: two radio buttons of one group, the catalog's chosen.
    const AtSpiNode group = frame.find(QStringLiteral("filler"), QStringLiteral("视图"));
    QVERIFY2(group, "no group named 视图");
    const AtSpiNode all = group.child(QStringLiteral("radio button"), QStringLiteral("所有"));
    const AtSpiNode favourites = group.child(QStringLiteral("radio button"), QStringLiteral("收藏"));
    QVERIFY2(all && favourites, qPrintable(group.children().value(0).describe()));
    QVERIFY2(all.is("checked"), qPrintable(all.describe()));
    QVERIFY2(!favourites.is("checked"), qPrintable(favourites.describe()));

    // The title names the page under it.
    const AtSpiNode pane = frame.child(QStringLiteral("filler"), QStringLiteral("网页"));
    QVERIFY2(pane, "no pane named 网页");
    const QList<AtSpiNode> labels = pane.related("labelled by");
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first().role(), QStringLiteral("label"));
    QCOMPARE(labels.first().name(), QStringLiteral("Pelmara软件工作室"));
    QCOMPARE(labels.first().related("label for").value(0).name(), QStringLiteral("网页"));

    // The built-in home page can be read: its document has a heading.
    const AtSpiNode heading = waitForNode(
        [&] { return pane.find([](const AtSpiNode &n) { return n.role() == QStringLiteral("heading"); }); },
        "a heading in the home page's document");
    QVERIFY(heading);
    QVERIFY(!heading.name().isEmpty());
}

void ScreenReaderTest::keyboardAloneFindsOpensAndKeepsANewspaper()
{
    QVERIFY(m_session.setStatus(QStringLiteral("ScreenReaderEnabled"), true));
    QVERIFY(startProgram());
    const AtSpiNode frame = window();
    QVERIFY(frame);
    const AtSpiNode tree = frame.find(QStringLiteral("tree"), QStringLiteral("报纸目录"));
    QVERIFY(tree);

    // The keyboard goes to the program's window, as a window manager would give it.
    const QString windowId = programWindowId();
    QVERIFY(!windowId.isEmpty());
    QVERIFY(xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windowId}));

    // Tab to the tree.
    for (int tabs = 0; tabs < MaxTabs && !QTest::qWaitFor([&] { return tree.is("focused"); }, 1500); ++tabs)
        QVERIFY(pressIn(windowId, {QStringLiteral("Tab")}));
    QVERIFY2(tree.is("focused"), qPrintable(tree.describe()));

    // Arrows to a newspaper: the first category has the focus as the tree gets it; open it, then down
    // to its second newspaper. Moving opens nothing.
    const AtSpiNode news =
        waitForNode([&] { return tree.child(QStringLiteral("table cell"), QStringLiteral("新闻")); },
                    "the category 新闻");
    QTRY_VERIFY2_WITH_TIMEOUT(news.is("focused"), qPrintable(news.describe()), ActMs);
    QVERIFY(pressIn(windowId, {QStringLiteral("Right")}));
    QTRY_VERIFY2_WITH_TIMEOUT(news.is("expanded"), qPrintable(news.describe()), ActMs);
    QVERIFY(pressIn(windowId, {QStringLiteral("Down"), QStringLiteral("Down")}));
    const AtSpiNode evening =
        waitForNode([&] { return tree.child(QStringLiteral("table cell"), QStringLiteral("晚报")); },
                    "the newspaper 晚报");
    QTRY_VERIFY2_WITH_TIMEOUT(evening.is("selected"), qPrintable(evening.describe()), ActMs);

    // Enter opens it: the page is asked for, and its heading can be read in the pane's document.
    QVERIFY(pressIn(windowId, {QStringLiteral("Return")}));
    QTRY_VERIFY2_WITH_TIMEOUT(m_server.wasRequested("/evening"), "Enter did not open the newspaper", PageMs);
    // The moves came before Enter: a newspaper one of them opened would have been asked for first.
    QVERIFY2(m_server.pathsRequested().constFirst() == "/evening", "moving the selection opened a newspaper");
    const AtSpiNode pane = frame.child(QStringLiteral("filler"), QStringLiteral("网页"));
    const AtSpiNode heading = waitForNode(
        [&] {
            const AtSpiNode document =
                pane.find([](const AtSpiNode &n) { return n.role() == QStringLiteral("document web"); }, 2);
            return document.name() == QStringLiteral("晚报")
                       ? document.find(QStringLiteral("heading"), QStringLiteral("晚报"))
                       : AtSpiNode();
        },
        "the heading 晚报 in the pane's document", PageMs);
    QVERIFY(heading);
    QCOMPARE(
        frame.find(QStringLiteral("label"), QStringLiteral("晚报"), 1).related("label for").value(0).name(),
        QStringLiteral("网页"));

    // The Menu key offers the tree's menu for that newspaper: a screen reader hears its one item, which
    // is highlighted, and Enter takes it.
    m_focus.clear();
    QVERIFY(pressIn(windowId, {QStringLiteral("Menu")}));
    QTRY_VERIFY2_WITH_TIMEOUT(m_focus.heard(QStringLiteral("menu item"), QStringLiteral("加入收藏")),
                              "the menu's item 加入收藏 never had the focus", ActMs);
    QVERIFY(press({QStringLiteral("Return")}));

    // Tab on to the view buttons (the favourites list is hidden), Space chooses the favourites: the
    // list shows the newspaper just added.
    const AtSpiNode favouritesButton = frame.find(QStringLiteral("radio button"), QStringLiteral("收藏"));
    QVERIFY(favouritesButton);
    QTRY_VERIFY2_WITH_TIMEOUT(tree.is("focused"), "the focus did not come back to the tree", ActMs);
    QVERIFY(pressIn(windowId, {QStringLiteral("Tab")}));
    QTRY_VERIFY2_WITH_TIMEOUT(favouritesButton.is("focused"), qPrintable(favouritesButton.describe()), ActMs);
    QVERIFY(pressIn(windowId, {QStringLiteral("space")}));
    QTRY_VERIFY2_WITH_TIMEOUT(favouritesButton.is("checked"), qPrintable(favouritesButton.describe()), ActMs);
    QVERIFY(!frame.find(QStringLiteral("radio button"), QStringLiteral("所有")).is("checked"));
    const AtSpiNode list = frame.child(QStringLiteral("list"), QStringLiteral("收藏夹"));
    QTRY_VERIFY2_WITH_TIMEOUT(list.is("showing"), qPrintable(list.describe()), ActMs);
    QVERIFY2(waitForNode([&] { return list.child(QStringLiteral("list item"), QStringLiteral("晚报")); },
                         "晚报 in the favourites"),
             qPrintable(list.children().value(0).describe()));
}

void ScreenReaderTest::withoutAnAssistiveTechnologyTheProgramStaysOffTheBus()
{
    // No screen reader and no other assistive technology: the program shows its window and never joins
    // the accessibility bus, so neither Qt nor the browser engine builds anything for one.
    QVERIFY(m_session.setStatus(QStringLiteral("ScreenReaderEnabled"), false));
    QVERIFY(m_session.setStatus(QStringLiteral("IsEnabled"), false));
    QVERIFY(startProgram());
    QVERIFY2(waitFor([&] { return !programWindowId().isEmpty(); }, StartMs), "the window never showed");
    QTest::qWait(2000);
    QVERIFY(!AtSpiNode::application(m_program->processId()));
}

QTEST_GUILESS_MAIN(ScreenReaderTest)
#include "ScreenReaderTest.moc"
