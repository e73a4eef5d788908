// One window with one web view showing a small page: the start-up floor for any program on this
// browser engine.
//
//   bench_startup_floor [FOLDER]
//
// With a folder, the view's profile keeps its cookies, storage and disk cache there, as a program
// that remembers its browsing does; without one it is the engine's default, which keeps nothing.
#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    std::unique_ptr<QWebEngineProfile> profile;
    if (argc > 1) {
        profile = std::make_unique<QWebEngineProfile>(QStringLiteral("floor"));
        profile->setPersistentStoragePath(QString::fromLocal8Bit(argv[1]));
        profile->setCachePath(QString::fromLocal8Bit(argv[1]));
        profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    }
    {
        QWebEngineView view;
        if (profile)
            view.setPage(new QWebEnginePage(profile.get(), &view));
        view.setWindowTitle(QStringLiteral("floor"));
        view.setHtml(QStringLiteral("<html><body><h1>floor</h1></body></html>"));
        view.resize(945, 574);
        view.show();
        return app.exec();
    }
}
