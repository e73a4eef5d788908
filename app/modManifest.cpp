#include <ChineseUi.h>
#include <InstanceLock.h>
#include <Messages.h>
#include <ProgramFolder.h>
#include <TerminationSignal.h>
#include <frmMain.h>

#include <QApplication>
#include <QMessageBox>

namespace {

int Main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    lorvik::installChineseUi(app);

    const QString folder = lorvik::programFolder();
    lorvik::InstanceLock lock(QCoreApplication::applicationFilePath());
    if (lock.anotherRunning()) {
        QMessageBox box(QMessageBox::Information, lorvik::MessageTitle, QStringLiteral("该程序已运行"),
                        QMessageBox::Ok);
        box.exec();
        return 0;
    }
    lorvik::InitControls();

    lorvik::frmMain window({.programFolder = folder,
                            .homePage = {},
                            .adPage = {},
                            .previousInstance = [&lock] { return lock.anotherRunning(); },
                            .trayIcon = true});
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
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    return Main(argc, argv);
}
