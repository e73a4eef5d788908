// One window with one web view showing a small page: the start-up floor for any program on this
// browser engine.
//
//   bench_startup_floor [FOLDER]
//
// With a folder, the view's profile keeps its cookies, storage and disk cache there, as a program
// that remembers its browsing does; without one it is the engine's default, which keeps nothing.
// With LORVIK_START_TRACE set it marks its stages on standard error, with the program's own marker.
#include <StartTrace.h>

#include <QApplication>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

using lorvik::traceStart;

int main(int argc, char **argv)
{
    traceStart("main");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    traceStart("application");
    std::unique_ptr<QWebEngineProfile> profile;
    if (argc > 1) {
        profile = std::make_unique<QWebEngineProfile>(QStringLiteral("floor"));
        profile->setPersistentStoragePath(QString::fromLocal8Bit(argv[1]));
        profile->setCachePath(QString::fromLocal8Bit(argv[1]));
        profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    }
    traceStart("web profile");
    {
        QWebEngineView view;
        if (profile)
            view.setPage(new QWebEnginePage(profile.get(), &view));
        view.setWindowTitle(QStringLiteral("floor"));
        view.setHtml(QStringLiteral("<html><body><h1>floor</h1></body></html>"));
        view.resize(945, 574);
        traceStart("view");
        view.show();
        traceStart("shown");
        QTimer::singleShot(0, [] { traceStart("event loop"); });
        return app.exec();
    }
}
