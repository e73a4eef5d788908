// The browser's memory between runs of the real program: a newspaper served on 127.0.0.1 is opened
// from the catalog tree with the mouse, the program is ended as the system ends it and started again.
#include <ReliabilityKit.h>
#include <TestHttpServer.h>

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace lorvik::test;

namespace {

const QString WebData = QStringLiteral("webdata");
const QByteArray ReleasedProfileWarning = "Release of profile requested";

// Places in the main window's client area: the first category's arrow in the tree and its first
// newspaper under it once it is open (the rows begin under the search field over the tree's top).
const QPoint FirstCategory(10, 153);
const QPoint FirstNewspaper(60, 171);

QByteArray picture()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 40));
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    return png.data();
}

// The newspaper: a page that sets a lasting cookie and a session cookie, with a picture that may be
// kept for a day. Once the picture is shown, the page asks for /shown, so the test knows the visit
// is over whether the picture came from the network or from the cache.
void serveNewspaper(TestHttpServer &server)
{
    server.page("/paper.html",
                "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>测试日报</title></head>"
                "<body><h1>测试日报</h1><img src=\"/pic.png\" onload=\"new Image().src='/shown?'"
                " + Date.now()\"></body></html>");
    server.headers("/paper.html", "Cache-Control: no-store\r\n"
                                  "Set-Cookie: kept=1; Max-Age=86400; Path=/\r\n"
                                  "Set-Cookie: session=1; Path=/\r\n");
    server.page("/pic.png", picture(), "image/png");
    server.headers("/pic.png", "Cache-Control: max-age=86400\r\n");
}

int countRequests(const TestHttpServer &server, const QByteArray &path)
{
    return int(server.pathsRequested().count(path));
}

int countShown(const TestHttpServer &server)
{
    return int(std::count_if(server.requests().begin(), server.requests().end(),
                             [](const auto &request) { return request.path.startsWith("/shown"); }));
}

QByteArray cookieSentFor(const TestHttpServer &server, const QByteArray &path)
{
    for (const auto &request : server.requests())
        if (request.path == path)
            return request.header("Cookie");
    return {};
}

// Paths under the folder that hold a browser's data: what the engine would write outside webdata.
QStringList browserDataUnder(const QString &folder)
{
    static const QStringList marks{QStringLiteral("QtWebEngine"),     QStringLiteral("Cookies"),
                                   QStringLiteral("Cache_Data"),      QStringLiteral("Local Storage"),
                                   QStringLiteral("user_prefs.json"), WebData};
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        for (const QString &mark : marks)
            if (path.contains(mark))
                found.append(path);
    }
    return found;
}

// One program folder with a catalog whose one newspaper is the served page, and a home folder of
// its own, so that anything written outside the program folder can be seen.
class Reader
{
public:
    bool prepare(const TestHttpServer &server)
    {
        if (!m_program.copyProgram(false) || !m_home.isValid())
            return false;
        const QString source = m_home.filePath(QStringLiteral("catalog.txt"));
        QFile text(source);
        if (!text.open(QIODevice::WriteOnly))
            return false;
        text.write("[测试]\n测试日报 = " + server.url("/paper.html").toEncoded() + "\n");
        text.close();
        const QString tool = qEnvironmentVariable("LORVIK_STAGE_DIR") + QStringLiteral("/lorvik-catalog");
        const int built = QProcess::execute(tool, {QStringLiteral("build"), source, QStringLiteral("-o"),
                                                   folder() + QStringLiteral("/lorvik.dll")});
        QFile::remove(source);
        return built == 0;
    }

    QString folder() const { return m_program.folder(); }
    QString home() const { return m_home.path(); }
    QByteArray errors() const { return m_errors; }

    // Starts the program, opens the newspaper from the tree and waits until its picture was shown,
    // then ends the program as the system does. False, with the reason logged, when any step failed.
    bool visit(TestHttpServer &server)
    {
        QTemporaryDir logs;
        QProcess lorvik;
        QStringList env = QProcess::systemEnvironment();
        env.removeIf([](const QString &v) {
            return v.startsWith(QLatin1String("DBUS_SESSION_BUS_ADDRESS=")) ||
                   v.startsWith(QLatin1String("XDG_DATA_HOME=")) ||
                   v.startsWith(QLatin1String("XDG_CACHE_HOME=")) ||
                   v.startsWith(QLatin1String("XDG_CONFIG_HOME="));
        });
        // No session bus, as for every program a test starts (see NoSessionBus).
        env << QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1") << QStringLiteral("LIBGL_ALWAYS_SOFTWARE=1")
            << QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu --disable-background-networking")
            << QStringLiteral("HOME=") + home()
            << QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + QLatin1String(NoSessionBus);
        lorvik.setEnvironment(env);
        lorvik.setWorkingDirectory(folder());
        lorvik.setStandardOutputFile(QProcess::nullDevice());
        lorvik.setStandardErrorFile(logs.filePath(QStringLiteral("stderr")));
        lorvik.start(m_program.executable(), {});
        const bool ended = walkThrough(server, lorvik);
        if (lorvik.state() != QProcess::NotRunning) {
            lorvik.kill();
            lorvik.waitForFinished(10000);
        }
        m_errors = readAll(logs.filePath(QStringLiteral("stderr")));
        return ended;
    }

private:
    bool walkThrough(TestHttpServer &server, QProcess &lorvik)
    {
        QString window;
        if (!waitFor([&] { return !(window = windowOf(lorvik.processId(), MainWindowName)).isEmpty(); },
                     60000)) {
            qWarning("no main window within 60 s");
            return false;
        }
        const int shownBefore = countShown(server);
        bool opened = false;
        // The tree may still be settling when the window first shows: the clicks are tried again.
        for (int attempt = 0; attempt < 5 && !opened; ++attempt) {
            clickIn(window, FirstCategory);
            QTest::qWait(500);
            clickIn(window, FirstNewspaper);
            opened = waitFor([&] { return server.wasRequested("/paper.html"); }, 5000);
        }
        if (!opened) {
            qWarning("the newspaper was never asked for");
            return false;
        }
        if (!waitFor([&] { return countShown(server) > shownBefore; }, 30000)) {
            qWarning("the newspaper's picture was never shown");
            return false;
        }
        return endLikeShutdown(&lorvik);
    }

    ProgramRun m_program;
    QTemporaryDir m_home;
    QByteArray m_errors;
};

// Fills a file with bytes that no reader can make sense of, or cuts it to half its length.
void spoil(const QString &path, bool truncate)
{
    QFile file(path);
    if (truncate) {
        file.resize(file.size() / 2);
        return;
    }
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QByteArray noise(4096, '\0');
    for (char &c : noise)
        c = char(QRandomGenerator::global()->bounded(256));
    file.write(noise);
}

} // namespace

class ProfileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lastingCookieAndCachedPictureOutliveARestart();
    void unusableWebDataLeavesTheProgramBrowsing_data();
    void unusableWebDataLeavesTheProgramBrowsing();
};

void ProfileTest::lastingCookieAndCachedPictureOutliveARestart()
{
    TestHttpServer server;
    QVERIFY(server.listen());
    serveNewspaper(server);
    Reader reader;
    QVERIFY(reader.prepare(server));

    QVERIFY(reader.visit(server));
    QVERIFY2(!reader.errors().contains(ReleasedProfileWarning), reader.errors().constData());
    QCOMPARE(cookieSentFor(server, "/paper.html"), QByteArray());
    QCOMPARE(countRequests(server, "/pic.png"), 1);
    QVERIFY(QFileInfo(reader.folder() + QLatin1Char('/') + WebData).isDir());

    server.clear();
    QVERIFY(reader.visit(server));
    QVERIFY2(!reader.errors().contains(ReleasedProfileWarning), reader.errors().constData());
    // The lasting cookie comes back after the restart; the session cookie ended with the first run.
    QCOMPARE(cookieSentFor(server, "/paper.html"), QByteArray("kept=1"));
    // The picture came from the cache kept in webdata.
    QCOMPARE(countRequests(server, "/pic.png"), 0);
    QCOMPARE(browserDataUnder(reader.home()), QStringList());
}

void ProfileTest::unusableWebDataLeavesTheProgramBrowsing_data()
{
    QTest::addColumn<QString>("trouble");
    QTest::addColumn<bool>("keepsNothing"); // the program says so in its log and browses without webdata

    QTest::newRow("read-only program folder") << QStringLiteral("read-only") << true;
    QTest::newRow("webdata is a file") << QStringLiteral("file") << true;
    QTest::newRow("webdata is a read-only folder") << QStringLiteral("read-only webdata") << true;
    QTest::newRow("garbage in webdata") << QStringLiteral("garbage") << false;
    QTest::newRow("truncated files in webdata") << QStringLiteral("truncated") << false;
}

void ProfileTest::unusableWebDataLeavesTheProgramBrowsing()
{
    QFETCH(QString, trouble);
    QFETCH(bool, keepsNothing);
    TestHttpServer server;
    QVERIFY(server.listen());
    serveNewspaper(server);
    Reader reader;
    QVERIFY(reader.prepare(server));
    const QString webData = reader.folder() + QLatin1Char('/') + WebData;
    const QByteArray fileContent = "not a folder";

    std::unique_ptr<ReadOnlyFolder> readOnly;
    if (trouble == QLatin1String("read-only")) {
        readOnly = std::make_unique<ReadOnlyFolder>(reader.folder());
    } else if (trouble == QLatin1String("file")) {
        QFile file(webData);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(fileContent);
    } else if (trouble == QLatin1String("read-only webdata")) {
        QVERIFY(QDir().mkdir(webData));
        readOnly = std::make_unique<ReadOnlyFolder>(webData);
    } else {
        // A webdata the engine wrote itself, then spoiled file by file.
        QVERIFY(reader.visit(server));
        server.clear();
        QDirIterator it(webData, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        int spoiled = 0;
        while (it.hasNext()) {
            spoil(it.next(), trouble == QLatin1String("truncated"));
            ++spoiled;
        }
        QVERIFY2(spoiled > 5, "the first run left too few files to spoil");
    }
    if (readOnly && !readOnly->effective())
        QSKIP("this file system lets root write into a read-only folder");
    const QStringList before =
        QDir(reader.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    QVERIFY2(reader.visit(server), reader.errors().constData());

    const QList<QByteArray> lines = reader.errors().split('\n');
    const auto said = std::count_if(lines.begin(), lines.end(),
                                    [](const QByteArray &l) { return l.startsWith("lorvik.browser:"); });
    QCOMPARE(said, keepsNothing ? 1 : 0);
    QVERIFY2(!reader.errors().contains(ReleasedProfileWarning), reader.errors().constData());
    QCOMPARE(browserDataUnder(reader.home()), QStringList());
    if (trouble == QLatin1String("read-only")) {
        readOnly.reset();
        QCOMPARE(QDir(reader.folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 before);
    } else if (trouble == QLatin1String("file")) {
        QCOMPARE(readAll(webData), fileContent);
    } else if (trouble == QLatin1String("read-only webdata")) {
        readOnly.reset();
        QCOMPARE(QDir(webData).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }
}

QTEST_GUILESS_MAIN(ProfileTest)
#include "ProfileTest.moc"
