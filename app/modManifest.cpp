#include <AssistiveTechnology.h>
#include <ChineseUi.h>
#include <InstanceLock.h>
#include <Logging.h>
#include <Messages.h>
#include <ProgramFolder.h>
#include <StartTrace.h>
#include <TerminationSignal.h>
#include <WebProfile.h>
#include <frmMain.h>

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QTimer>
#include <QWebEngineProfile>

#include <csignal>

namespace {

int Main(int argc, char **argv)
{
    lorvik::traceStart("main");
    // A write beyond the file size limit (a full quota, a limit set by whoever started us) must fail
    // with EFBIG, so that the safe writers keep the old file and the program goes on, rather than end
    // the process by the signal's default action.
    std::signal(SIGXFSZ, SIG_IGN);
    lorvik::dropRelativeXdgFolders();
    // Screen readers read the pages too: the browser engine decides whether to offer them their
    // content from the environment, once, so this comes before the application object exists.
    lorvik::enableWebAccessibilityForAssistiveTechnology();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    lorvik::traceStart("accessibility asked");
    QApplication app(argc, argv);
    lorvik::traceStart("application");
    QApplication::setQuitOnLastWindowClosed(false);
    lorvik::installChineseUi(app);
    lorvik::traceStart("Chinese UI");
    // Every window of the program carries its icon, the second copy's notice too.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/lorvik.svg")));

    const QString folder = lorvik::programFolder();
    const lorvik::ProgramEnvironment environment = lorvik::programEnvironment(folder);
    const lorvik::ProgramFiles files = lorvik::programFiles(folder, environment);
    // Installed for the system, the program's launcher is the desktop's entry of that name: desktops
    // that match windows to launchers by it (Wayland's application id) show the launcher's icon.
    if (environment.systemInstall)
        QGuiApplication::setDesktopFileName(QStringLiteral(LORVIK_APP_ID));
    lorvik::traceStart("program files");
    // A second copy is turned away before any window of its own exists. The lock goes with the
    // browser's data, which two copies must never share: a portable folder's own, or the user's
    // when the program is installed for the system (whichever copy of it runs).
    lorvik::InstanceLock lock(files.webData);
    if (lock.anotherRunning()) {
        QMessageBox box(QMessageBox::Information, lorvik::MessageTitle, QStringLiteral("该程序已运行"),
                        QMessageBox::Ok);
        box.exec();
        return 0;
    }

    // The browser's profile is made before any page and outlives them all: declared before the
    // window, it is deleted after it, and only then writes out the cookies and the cache it keeps.
    // Folders the user's files cannot go to leave the run without those files, never without a window:
    // the browser keeps nothing (off the record), config.ini's write fails and says so in the log.
    for (const QString &problem : lorvik::makeUserFolders(files))
        qCWarning(lorvik::lcApp).noquote() << QStringLiteral("无法建立用户文件夹：%1").arg(problem);
    lorvik::traceStart("lock, user folders");
    const std::unique_ptr<QWebEngineProfile> profile = lorvik::openWebProfile(files.webData);
    lorvik::traceStart("web profile");
    lorvik::frmMain window(
        {.programFolder = folder, .homePage = {}, .adPage = {}, .trayIcon = true, .profile = profile.get()});
    QObject::connect(&window, &lorvik::frmMain::unloaded, &app, [] { QCoreApplication::exit(0); });
    window.Load();
    // Favourites added in this run survive a shutdown: the end of the desktop session and SIGTERM
    // save them as a confirmed close would, without asking. Set up after the load, so that no
    // handler the browser engine installs while it starts replaces ours.
    lorvik::TerminationSignal termination;
    QObject::connect(&termination, &lorvik::TerminationSignal::terminationRequested, &window,
                     &lorvik::frmMain::endSession);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, &lorvik::frmMain::endSession);
    window.showMaximized();
    lorvik::traceStart("shown");
    QTimer::singleShot(0, [] { lorvik::traceStart("event loop"); });
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    return Main(argc, argv);
}
