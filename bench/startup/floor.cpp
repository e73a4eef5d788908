// One window with one web view showing a small page: the start-up floor for any program on this
// browser engine.
//
//   bench_startup_floor [--chinese-two-views] [FOLDER]
//
// With a folder, the view's profile keeps its cookies, storage and disk cache there, as a program
// that remembers its browsing does; without one it is the engine's default, which keeps nothing.
// With --chinese-two-views the window holds what a newspaper reader's window shows besides its view,
// and nothing else: a second, short web view along the top (a banner) and Chinese text in the two
// faces of a Chinese interface (a list of names in the sans-serif face, a title in the Song-style
// one). Against it, what a program's start costs beyond what its window shows can be told apart.
// With LORVIK_START_TRACE set it marks its stages on standard error, with the program's own marker.
#include <StartTrace.h>

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

using lorvik::traceStart;

namespace {

// A second, short view above the first, a list of Chinese names beside it and a title in the
// Song-style face.
void addChineseTwoViews(QWidget *window, QWebEngineView *view, QWebEngineProfile *profile)
{
    auto *banner = new QWebEngineView(window);
    if (profile)
        banner->setPage(new QWebEnginePage(profile, banner));
    banner->setFixedHeight(60);
    banner->setHtml(QStringLiteral("<html><body><p>banner</p></body></html>"));
    auto *names = new QTreeWidget(window);
    names->setHeaderHidden(true);
    names->setFixedWidth(180);
    for (const char *name : {"综合新闻", "财经", "体育", "娱乐", "科技", "地方报纸", "港澳台", "海外华文"})
        new QTreeWidgetItem(names, {QString::fromUtf8(name)});
    auto *title = new QLabel(QString::fromUtf8("人民日报 - 要闻"), window);
    title->setFont(QFont(QStringLiteral("Noto Serif CJK SC"), 15));
    auto *right = new QVBoxLayout;
    right->addWidget(title);
    right->addWidget(view, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(names);
    row->addLayout(right, 1);
    auto *column = new QVBoxLayout(window);
    column->addWidget(banner);
    column->addLayout(row, 1);
}

// Shows the window at the size of the program's and runs until it closes.
int showAndRun(QApplication &app, QWidget &window)
{
    window.setWindowTitle(QStringLiteral("floor"));
    window.resize(945, 574);
    traceStart("view");
    window.show();
    traceStart("shown");
    QTimer::singleShot(0, [] { traceStart("event loop"); });
    return app.exec();
}

} // namespace

int main(int argc, char **argv)
{
    traceStart("main");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    traceStart("application");
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool chineseTwoViews = arguments.removeAll(QStringLiteral("--chinese-two-views")) > 0;
    std::unique_ptr<QWebEngineProfile> profile;
    if (!arguments.isEmpty()) {
        profile = std::make_unique<QWebEngineProfile>(QStringLiteral("floor"));
        profile->setPersistentStoragePath(arguments.first());
        profile->setCachePath(arguments.first());
        profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    }
    traceStart("web profile");
    if (chineseTwoViews) {
        QWidget window;
        auto *view = new QWebEngineView(&window);
        if (profile)
            view->setPage(new QWebEnginePage(profile.get(), view));
        view->setHtml(QStringLiteral("<html><body><h1>floor</h1></body></html>"));
        addChineseTwoViews(&window, view, profile.get());
        return showAndRun(app, window);
    }
    QWebEngineView view;
    if (profile)
        view.setPage(new QWebEnginePage(profile.get(), &view));
    view.setHtml(QStringLiteral("<html><body><h1>floor</h1></body></html>"));
    return showAndRun(app, view);
}
