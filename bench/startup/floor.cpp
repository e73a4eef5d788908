// One window with one web view showing a small page: the start-up floor for any program on this
// browser engine.
//
//   bench_startup_floor [FOLDER]
//
// With a folder, the view's profile keeps its cookies, storage and disk cache there, as a program
// that remembers its browsing does; without one it is the engine's default, which keeps nothing.
// With LORVIK_START_TRACE set it marks its stages on standard error as the program does.
#include <QApplication>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

void traceStart(const char *stage)
{
    static const bool on = qEnvironmentVariableIsSet("LORVIK_START_TRACE");
    if (!on)
        return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::fprintf(stderr, "start-trace %lld %s\n",
                 static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000, stage);
    std::fflush(stderr);
}

} // namespace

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
