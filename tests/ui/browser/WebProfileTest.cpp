// The browser profile of a program folder: kept in its webdata, or off the record with one line in
// the log when webdata cannot be used; never anything written elsewhere.
#include <BrowserTestKit.h>

#include <FileSizeLimit.h>
#include <ReliabilityKit.h>
#include <UiTestMain.h>
#include <WebProfile.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineProfile>

using namespace lorvik;
using namespace lorvik::test;

namespace {

// Where recordLog stores messages; set only between initTestCase and cleanupTestCase.
QStringList *g_log = nullptr;
// Every message is passed on to this handler, so test output still shows.
QtMessageHandler g_previousHandler = nullptr;
void recordLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Only the lorvik.browser category is recorded, so the tests compare just the profile code's
    // own log lines.
    if (g_log && qstrcmp(context.category, "lorvik.browser") == 0)
        g_log->append(message);
    g_previousHandler(type, context, message);
}

} // namespace

class WebProfileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void webDataIsUsableOrSaysWhy_data();
    void webDataIsUsableOrSaysWhy();
    void eachProgramFolderKeepsItsOwnProfileInItsWebData();
    void unusableWebDataGivesAnOffTheRecordProfileAndOneLogLine();

private:
    QTemporaryDir m_dataHome; // the user's data folder: the engine must write nothing here
    // Two program folders, removed at the end: the engine still writes out a profile's last state
    // a while after the profile was deleted.
    QTemporaryDir m_first;
    QTemporaryDir m_second;
    // Filled through recordLog; each test clears it before the call it checks.
    QStringList m_log;
};

void WebProfileTest::initTestCase()
{
    // Set before the engine starts its threads, which read the environment.
    QVERIFY(m_dataHome.isValid());
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dataHome.path()));
    g_log = &m_log;
    // Installed once for the whole test case and swapped back in cleanupTestCase.
    g_previousHandler = qInstallMessageHandler(recordLog);
}

void WebProfileTest::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
    g_log = nullptr;
}

void WebProfileTest::webDataIsUsableOrSaysWhy_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("usable");
    // usable says whether webDataProblem must return an empty string for that state.
    QTest::newRow("missing: made") << QStringLiteral("missing") << true;
    QTest::newRow("an empty folder") << QStringLiteral("folder") << true;
    QTest::newRow("a file") << QStringLiteral("file") << false;
    QTest::newRow("a read-only folder") << QStringLiteral("read-only") << false;
    QTest::newRow("a full disk") << QStringLiteral("full") << false;
}

void WebProfileTest::webDataIsUsableOrSaysWhy()
{
    QFETCH(QString, state);
    QFETCH(bool, usable);
    QTemporaryDir programFolder;
    // A fresh program folder for every row, so each state starts with nothing in webdata.
    const QString webData = programFolder.filePath(WebDataFolderName);
    // As a file, webdata holds known content that the check must leave in place.
    if (state == QLatin1String("file")) {
        QFile file(webData);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("mine");
    } else if (state != QLatin1String("missing")) {
        // The folder, read-only and full rows all start from an empty webdata folder.
        QVERIFY(QDir().mkdir(webData));
    }

    QString problem;
    if (state == QLatin1String("read-only")) {
        ReadOnlyFolder readOnly(webData);
        // When read-only has no effect, as for root, this row cannot be tried.
        if (!readOnly.effective())
            QSKIP("this file system lets root write into a read-only folder");
        problem = webDataProblem(webData);
    } else if (state == QLatin1String("full")) {
        // Under a 16 KiB file size limit the check's trial write must fail.
        FileSizeLimit full(16 * 1024);
        QVERIFY(full.active());
        problem = webDataProblem(webData);
    } else {
        problem = webDataProblem(webData);
    }

    // Usable exactly when the problem text is empty; the text is printed when that does not hold.
    QVERIFY2(problem.isEmpty() == usable, qPrintable(problem));
    if (state == QLatin1String("file")) {
        QFile file(webData);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The check never replaces the file.
        QCOMPARE(file.readAll(), QByteArray("mine"));
        return;
    }
    // Nothing is left of the trial write.
    QCOMPARE(strayFiles(webData, {}), QStringList());
    // A webdata folder that the check made itself grants nothing to group or others.
    if (state == QLatin1String("missing"))
        QCOMPARE(QFile::permissions(webData) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                                QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
                 QFile::Permissions());
}

void WebProfileTest::eachProgramFolderKeepsItsOwnProfileInItsWebData()
{
    TestHttpServer server;
    QVERIFY(server.listen());
    server.page("/page.html", "<html><head><title>kept</title></head><body>kept</body></html>");
    // Both folders go through the same steps, so each profile must live in its own webdata.
    for (const QTemporaryDir *folder : {&m_first, &m_second}) {
        const QString webData = folder->filePath(WebDataFolderName);
        m_log.clear();
        std::unique_ptr<QWebEngineProfile> profile = openWebProfile(webData);
        QVERIFY(!profile->isOffTheRecord());
        // Storage and cache both live in webdata, with a 100 MiB disk cache and cookies kept
        // across runs.
        QCOMPARE(profile->persistentStoragePath(), webData);
        QCOMPARE(profile->cachePath(), webData);
        QCOMPARE(profile->httpCacheType(), QWebEngineProfile::DiskHttpCache);
        QCOMPARE(profile->httpCacheMaximumSize(), 100 * 1024 * 1024);
        QCOMPARE(profile->persistentCookiesPolicy(), QWebEngineProfile::AllowPersistentCookies);
        // A usable webdata logs nothing.
        QCOMPARE(m_log, QStringList());

        auto pane = std::make_unique<BrowserPane>(nullptr, profile.get());
        QSignalSpy loaded(pane.get(), &QWebEngineView::loadFinished);
        pane->Navigate(server.url("/page.html").toString());
        // 30 s leaves room for the engine to start a new profile.
        QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty(), 30000);
        QVERIFY(loaded.first().first().toBool());
        // The pane goes first: a page must not outlive the profile it uses.
        pane.reset();
        profile.reset();
        // Once the profile is gone, webdata must hold something it wrote.
        QVERIFY2(!strayFiles(webData, {}).isEmpty(), "the profile kept nothing in webdata");
    }
    // The engine was told where each profile lives before it wrote anything anywhere else.
    QCOMPARE(strayFiles(m_dataHome.path(), {}), QStringList());
}

void WebProfileTest::unusableWebDataGivesAnOffTheRecordProfileAndOneLogLine()
{
    QTemporaryDir programFolder;
    const QString webData = programFolder.filePath(WebDataFolderName);
    QFile file(webData);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("mine");
    file.close();

    m_log.clear();
    std::unique_ptr<QWebEngineProfile> profile = openWebProfile(webData);
    // A file where webdata should be makes the profile off the record.
    QVERIFY(profile->isOffTheRecord());
    // Exactly one log line, and it names the webdata path.
    QCOMPARE(m_log.size(), 1);
    QVERIFY2(m_log.first().contains(webData), qPrintable(m_log.first()));
    profile.reset();
    // The program folder holds only the file that was already there: the off-the-record profile
    // wrote nothing beside it.
    QCOMPARE(strayFiles(programFolder.path(), {}), QStringList{WebDataFolderName});
    QCOMPARE(strayFiles(m_dataHome.path(), {}), QStringList());
}

LORVIK_UI_TEST_MAIN(WebProfileTest)
#include "WebProfileTest.moc"
