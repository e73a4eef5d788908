#include <BmpFile.h>
#include <Dialogs.h>
#include <Files.h>
#include <LoadedWindow.h>
#include <ProgramRun.h>
#include <TestHttpServer.h>
#include <UiTestMain.h>

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWebEngineView>
#include <QtEndian>

#include <functional>

using lorvik::frmMain;
using namespace lorvik::test;

namespace {

constexpr int PageTimeoutMs = 30000;
const QRgb PageColour = qRgb(0x12, 0xC4, 0x56);
// The four quarters of the quartered page: top-left, top-right, bottom-left, bottom-right.
const QRgb Quarters[2][2] = {{qRgb(0xE0, 0x20, 0x20), qRgb(0x20, 0x40, 0xE0)},
                             {qRgb(0xF0, 0xD0, 0x10), qRgb(0x70, 0x10, 0x90)}};

QByteArray quarteredPage()
{
    QByteArray page = "<html><body style=\"margin:0;overflow:hidden\">";
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            page += QStringLiteral("<div style=\"position:fixed;left:%1vw;top:%2vh;width:50vw;height:50vh;"
                                   "background:%3\"></div>")
                        .arg(column * 50)
                        .arg(row * 50)
                        .arg(QColor(Quarters[row][column]).name())
                        .toUtf8();
        }
    }
    return page + "</body></html>";
}

QRgb colourAt(const QImage &image, QPoint devicePoint)
{
    return image.pixel(devicePoint) & 0xFFFFFF;
}

// What the preview window showed while it was open.
struct SeenPreview
{
    bool seen = false;
    QString title;
    QSize outer;
    QRect button;
    QString buttonText;
    QSize pictureSize; // logical pixels
    bool pictureShown = false;
};

SeenPreview inspect(QWidget *w)
{
    SeenPreview seen;
    seen.seen = true;
    seen.title = w->windowTitle();
    seen.outer = w->frameGeometry().size();
    auto *save = widget<QPushButton>(w, names::cmdSave);
    seen.button = save->geometry();
    seen.buttonText = save->text();
    auto *picture = widget<QLabel>(w, names::picture);
    seen.pictureShown = !picture->pixmap().isNull();
    seen.pictureSize = picture->pixmap().deviceIndependentSize().toSize();
    return seen;
}

} // namespace

class CaptureTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void theCaptureButtonWritesThePaneAsShownAndPreviewsIt();
    void theCaptureHoldsTheWholePaneAtTheScreensPixelDensity();
    void aPaneTooSmallWritesNoFileAndThePreviewShowsAndSavesNothing();

private:
    // Shows the window with the page in wb, once the page has painted the given colour at the given
    // point of the pane.
    void showPage(const QByteArray &path, QPoint inPane, QRgb colour);
    QRect expectedCaptureRect() const;

    frmMain *window() const { return m_loaded->window.get(); }
    const ProgramFolderFixture &folder() const { return m_loaded->folder; }

    TestHttpServer m_server;
    std::unique_ptr<LoadedWindow> m_loaded;
    QWebEngineView *m_wb = nullptr;
};

void CaptureTest::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.page("/solid", "<html><body style=\"margin:0;background:#12c456\"></body></html>");
    m_server.page("/quarters", quarteredPage());
}

void CaptureTest::init()
{
    m_loaded = std::make_unique<LoadedWindow>();
    QVERIFY(m_loaded->open());
    m_wb = m_loaded->widget<QWebEngineView>(names::wb);
}

void CaptureTest::cleanup()
{
    if (m_loaded && m_loaded->window) {
        // closing asks first; the answer ends the run
        answerNextMessageBox(QMessageBox::Ok);
        m_loaded->window->close();
    }
    m_loaded.reset();
}

void CaptureTest::showPage(const QByteArray &path, QPoint inPane, QRgb colour)
{
    m_wb->load(m_server.url(path));
    const QPoint at = m_wb->geometry().topLeft() + inPane;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QImage shot = window()->grab().toImage();
            return colourAt(shot, (QPointF(at) * shot.devicePixelRatio()).toPoint()) == (colour & 0xFFFFFF);
        }(),
        PageTimeoutMs);
    // The page can be drawn before its load ends; until then the load's progress line lies over the
    // pane's top edge, and a capture would hold it.
    const QWidget *progress = window()->findChild<QWidget *>(QStringLiteral("loadProgress"));
    QTRY_VERIFY2_WITH_TIMEOUT(!progress || progress->isHidden(), "the page's load never ended", PageTimeoutMs);
}

// A pane a whole number of pixels in size: its own left and top, 20 pixels less across and down.
QRect CaptureTest::expectedCaptureRect() const
{
    const QRect pane = m_wb->geometry();
    return {pane.x(), pane.y(), pane.width() - 20, pane.height() - 20};
}

void CaptureTest::theCaptureButtonWritesThePaneAsShownAndPreviewsIt()
{
    showPage("/solid", {100, 100}, PageColour);
    if (QTest::currentTestFailed())
        return;
    const QRect rect = expectedCaptureRect();
    const qreal ratio = window()->devicePixelRatioF();
    const QSize pictureSize = (QSizeF(rect.size()) * ratio).toSize();

    SeenPreview seen;
    bool closed = false;
    onNextModal([&](QWidget *w) {
        seen = inspect(w);
        closed = w->close();
    });
    QTest::mouseClick(m_loaded->img(5), Qt::LeftButton);
    // the click returns once the preview has been closed
    QVERIFY(closed);

    QVERIFY(seen.seen);
    QCOMPARE(seen.title, QStringLiteral("网页抓图"));
    // 210 twips (14 pixels) narrower than the pane and taller than it
    QCOMPARE(seen.outer, QSize(m_wb->width() - 14, m_wb->height() + 14));
    QCOMPARE(seen.button, QRect(0, 0, 81, 33));
    QCOMPARE(seen.buttonText, QStringLiteral("保存图像"));
    QVERIFY(seen.pictureShown);
    QCOMPARE(seen.pictureSize, rect.size());

    const QByteArray file = readAll(folder().file("tmp.bmp"));
    QCOMPARE(file.left(2), QByteArray("BM"));
    QCOMPARE(qFromLittleEndian<qint32>(file.constData() + 2), file.size());
    const QImage picture = QImage::fromData(file, "BMP");
    QCOMPARE(picture.size(), pictureSize);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (colourAt(picture, {x, y}) != (PageColour & 0xFFFFFF))
                QFAIL(qPrintable(QStringLiteral("pixel %1, %2 is #%3")
                                     .arg(x)
                                     .arg(y)
                                     .arg(picture.pixel(x, y) & 0xFFFFFF, 6, 16, QLatin1Char('0'))));
}

void CaptureTest::theCaptureHoldsTheWholePaneAtTheScreensPixelDensity()
{
    showPage("/quarters", {m_wb->width() - 30, m_wb->height() - 30}, Quarters[1][1]);
    if (QTest::currentTestFailed())
        return;
    const QRect rect = expectedCaptureRect();
    const qreal ratio = window()->devicePixelRatioF();

    onNextModal([](QWidget *w) { w->close(); });
    QTest::mouseClick(m_loaded->img(5), Qt::LeftButton);

    // Every device pixel of the pane is in the picture: the quarters meet at the pane's middle.
    const QImage picture(folder().file("tmp.bmp"), "BMP");
    QCOMPARE(picture.size(), (QSizeF(rect.size()) * ratio).toSize());
    const QPointF middle = QPointF(m_wb->width(), m_wb->height()) * ratio / 2.0;
    const double seam = 2 * ratio;
    for (int y = 0; y < picture.height(); ++y) {
        if (qAbs(y + 0.5 - middle.y()) < seam)
            continue;
        for (int x = 0; x < picture.width(); ++x) {
            if (qAbs(x + 0.5 - middle.x()) < seam)
                continue;
            const QRgb expected = Quarters[y > middle.y()][x > middle.x()] & 0xFFFFFF;
            if (colourAt(picture, {x, y}) != expected)
                QFAIL(qPrintable(QStringLiteral("device pixel %1, %2 is #%3, not #%4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(colourAt(picture, {x, y}), 6, 16, QLatin1Char('0'))
                                     .arg(expected, 6, 16, QLatin1Char('0'))));
        }
    }
}

void CaptureTest::aPaneTooSmallWritesNoFileAndThePreviewShowsAndSavesNothing()
{
    // an earlier capture, which this one must not pass off as its own
    QImage earlier(10, 10, QImage::Format_RGB32);
    earlier.fill(Qt::red);
    QCOMPARE(lorvik::writeBmp24(folder().file("tmp.bmp"), earlier), lorvik::CaptureResult::Written);
    const QByteArray earlierFile = readAll(folder().file("tmp.bmp"));
    showPage("/solid", {10, 10}, PageColour);
    if (QTest::currentTestFailed())
        return;
    m_wb->resize(20, 300); // 20 pixels across leave none to capture

    // The save dialog starts in the home folder when there is no pictures folder: make that the
    // program folder, so that a copy would land where the check below looks.
    const lorvik::test::UserFolders user(folder().path());
    SeenPreview seen;
    bool dialogAnswered = false;
    onNextModal([&](QWidget *w) {
        seen = inspect(w);
        // the real save dialog, answered with a new name
        onNextModal([&](QWidget *d) {
            auto *name = widget<QLineEdit>(d, names::fileNameEdit);
            QTest::keyClicks(name, QStringLiteral("copy.bmp"));
            QTest::keyClick(name, Qt::Key_Return);
            dialogAnswered = true;
        });
        QTest::mouseClick(widget<QPushButton>(w, names::cmdSave), Qt::LeftButton);
        w->close();
    });
    QTest::mouseClick(m_loaded->img(5), Qt::LeftButton);

    QVERIFY(seen.seen);
    QCOMPARE(seen.outer, QSize(20 - 14, 300 + 14));
    QVERIFY(!seen.pictureShown);
    QVERIFY(dialogAnswered);
    QVERIFY(!QFile::exists(folder().file("copy.bmp")));
    QCOMPARE(QDir(folder().path()).entryList({QStringLiteral("*.bmp")}, QDir::Files),
             QStringList{QStringLiteral("tmp.bmp")});
    QCOMPARE(readAll(folder().file("tmp.bmp")), earlierFile);
}

LORVIK_UI_TEST_MAIN(CaptureTest)
#include "CaptureTest.moc"
