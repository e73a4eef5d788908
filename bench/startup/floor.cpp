// One window with one web view showing a small page: the start-up floor for any program on this
// browser engine.
#include <QApplication>
#include <QWebEngineView>

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWebEngineView view;
    view.setWindowTitle(QStringLiteral("floor"));
    view.setHtml(QStringLiteral("<html><body><h1>floor</h1></body></html>"));
    view.resize(945, 574);
    view.show();
    return app.exec();
}
