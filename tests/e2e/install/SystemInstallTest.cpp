// A program folder marked as a system-wide install, run as a real process with a home of its own:
// each file of the user's goes to the user's own folders and nothing is written into the program
// folder, also when those folders cannot be made.
#include <ReliabilityKit.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>

using namespace lorvik::test;

namespace {

constexpr int StartMs = 90000;

const QByteArray Marker = "installed for every user of this computer\n";

mode_t modeOf(const QString &path)
{
    struct stat st = {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

mode_t currentUmask()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Every entry under the folder with its size and time of change: what a run must leave as it was.
QStringList listing(const QString &folder)
{
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        entries.append(QStringLiteral("%1 %2 %3")
                           .arg(info.filePath())
                           .arg(info.size())
                           .arg(info.lastModified().toMSecsSinceEpoch()));
    }
    entries.sort();
    return entries;
}

// One run of the program folder's copy with the given environment, its error output kept in a file
// so that what it logged can be read. The run and the browser engine's processes under it end
// with the object.
class Run
{
public:
    Run(const ProgramRun &program, const QStringList &environment)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            env.remove(QString::fromLatin1(name));
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                   QStringLiteral("--disable-gpu --disable-background-networking"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QLatin1String(NoSessionBus));
        for (const QString &setting : environment)
            env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(m_logs.filePath(QStringLiteral("stderr")));
        m_process.setWorkingDirectory(program.folder());
        m_process.start(program.executable(), {});
        if (!m_process.waitForStarted(30000))
            qWarning("the program did not start: %s", qPrintable(m_process.errorString()));
    }
    ~Run()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        const QString children =
            run(QStringLiteral("pgrep"), {QStringLiteral("-P"), QString::number(m_process.processId())});
        m_process.kill();
        m_process.waitForFinished(30000);
        for (const QString &pid : children.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            ::kill(pid_t(pid.toLongLong()), SIGKILL);
    }
    Run(const Run &) = delete;
    Run &operator=(const Run &) = delete;

    QProcess *process() { return &m_process; }
    QByteArray errors() const { return readAll(m_logs.filePath(QStringLiteral("stderr"))); }

    QString waitForWindow()
    {
        QString window;
        waitFor(
            [&] {
                return !(window = windowOf(m_process.processId(), MainWindowName)).isEmpty() ||
                       m_process.state() == QProcess::NotRunning;
            },
            StartMs, "the main window");
        return window;
    }

private:
    QTemporaryDir m_logs;
    QProcess m_process;
};

} // namespace

class SystemInstallTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cleanupTestCase();

    void theUsersFilesGoToTheUsersFoldersAndNothingIntoTheProgramFolder();
    void foldersThatCannotBeMadeAreNamedAndTheProgramStillRuns();

private:
    AutolaunchWatch m_buses;
};

void SystemInstallTest::cleanupTestCase()
{
    QVERIFY2(m_buses.started().isEmpty(),
             "a session bus was autolaunched on the test display and outlives the test");
}

void SystemInstallTest::theUsersFilesGoToTheUsersFoldersAndNothingIntoTheProgramFolder()
{
    ProgramRun program;
    QVERIFY(program.copyProgram());
    QVERIFY(program.writeFile(QStringLiteral("system-install"), Marker));
    const QStringList before = listing(program.folder());
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The config folder is set, the data folder is set but empty and the cache folder is relative:
    // the last two are the defaults under home.
    const QString configHome = home.filePath(QStringLiteral("my config"));
    QByteArray errors;
    {
        Run lorvik(program,
                   {QStringLiteral("HOME=") + home.path(), QStringLiteral("XDG_CONFIG_HOME=") + configHome,
                    QStringLiteral("XDG_DATA_HOME="), QStringLiteral("XDG_CACHE_HOME=cache")});
        const QString window = lorvik.waitForWindow();
        QVERIFY2(!window.isEmpty(), lorvik.errors().constData());
        // The favourites view is chosen, a capture taken; the end of the session saves the view.
        clickIn(window, FavouritesOption);
        QVERIFY2(captureAndClosePreview(lorvik.process()->processId(), window), "the capture was never seen");
        QVERIFY2(endLikeShutdown(lorvik.process()), lorvik.errors().constData());
        errors = lorvik.errors();
    }

    const QString config = configHome + QStringLiteral("/lorvik/config.ini");
    QVERIFY2(QFile::exists(config), errors.constData());
    QVERIFY2(QRegularExpression(QStringLiteral("\\[system\\]\\r?\\nsc=1\\r?\\n"))
                 .match(QString::fromLatin1(readAll(config)))
                 .hasMatch(),
             readAll(config).constData());
    QVERIFY(readAll(home.filePath(QStringLiteral(".cache/lorvik/tmp.bmp"))).startsWith("BM"));
    const QString webData = home.filePath(QStringLiteral(".local/share/lorvik/webdata"));
    QVERIFY2(QFileInfo(webData).isDir(), errors.constData());
    QVERIFY2(!QDir(webData).isEmpty(), "the browser kept nothing in the user's webdata");
    // webdata holds the reader's logins; the folders above it follow the user's umask.
    QCOMPARE(modeOf(webData), mode_t(0700));
    QCOMPARE(modeOf(configHome + QStringLiteral("/lorvik")), mode_t(0777 & ~currentUmask()));
    QCOMPARE(modeOf(home.filePath(QStringLiteral(".cache/lorvik"))), mode_t(0777 & ~currentUmask()));

    // The program folder is as it was: no config.ini, tmp.bmp, webdata, nor a relative "cache".
    const QStringList after = listing(program.folder());
    QVERIFY2(after == before, qPrintable(after.join(QLatin1Char('\n'))));
}

void SystemInstallTest::foldersThatCannotBeMadeAreNamedAndTheProgramStillRuns()
{
    ProgramRun program;
    QVERIFY(program.copyProgram());
    QVERIFY(program.writeFile(QStringLiteral("system-install"), Marker));
    const QStringList before = listing(program.folder());
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // Files where the config and the data folders should be: refused to every user, root included.
    for (const char *name : {".config", "data"}) {
        QFile blocker(home.filePath(QLatin1String(name)));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
    }
    const QString dataHome = home.filePath(QStringLiteral("data/share"));
    QByteArray errors;
    {
        Run lorvik(program,
                   {QStringLiteral("HOME=") + home.path(), QStringLiteral("XDG_DATA_HOME=") + dataHome});
        const QString window = lorvik.waitForWindow();
        QVERIFY2(!window.isEmpty(), lorvik.errors().constData());
        QVERIFY2(endLikeShutdown(lorvik.process()), lorvik.errors().constData());
        errors = lorvik.errors();
    }
    // One line for each folder that could not be made, naming the file in the way; the browser ran
    // off the record.
    for (const char *name : {".config", "data"}) {
        const QByteArray line =
            QByteArrayLiteral("无法建立用户文件夹：") + QFile::encodeName(home.filePath(QLatin1String(name)));
        QVERIFY2(errors.contains(line), errors.constData());
    }
    QVERIFY2(errors.contains("keeps no cookies"), errors.constData());
    QVERIFY(QFileInfo(home.filePath(QStringLiteral(".cache/lorvik"))).isDir());
    QCOMPARE(listing(program.folder()), before);
}

QTEST_GUILESS_MAIN(SystemInstallTest)
#include "SystemInstallTest.moc"
