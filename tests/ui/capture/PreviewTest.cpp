#include <BmpFile.h>
#include <Dialogs.h>
#include <ObjectNames.h>
#include <ProgramFolderFixture.h>
#include <UiTestMain.h>
#include <WidgetLookup.h>
#include <frmPic.h>

#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <deque>

using lorvik::frmPic;
using namespace lorvik::test;

namespace {

// The preview of the normal window's pane (9495 x 7185 twips): 9285 x 7395 twips outside, a
// 613 x 459 capture inside.
const QSize PaneOuter(619, 493);
const QSize CaptureSize(613, 459);
const QRgb Inside = qRgb(0x33, 0x66, 0xCC);
const QRgb Corner = qRgb(0xFF, 0x88, 0x00);

qreal screenRatio()
{
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}

// A capture as the main window writes it: device pixels, its last logical pixel marked.
QByteArray writeCapture(const QString &path)
{
    const qreal ratio = screenRatio();
    QImage picture((QSizeF(CaptureSize) * ratio).toSize(), QImage::Format_RGB32);
    picture.fill(Inside);
    const int mark = qRound(ratio);
    for (int y = picture.height() - mark; y < picture.height(); ++y)
        for (int x = picture.width() - mark; x < picture.width(); ++x)
            picture.setPixel(x, y, Corner);
    if (lorvik::writeBmp24(path, picture) != lorvik::CaptureResult::Written)
        qFatal("cannot write the capture");
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The colour the window shows at a point given in logical pixels.
QRgb shownAt(QWidget *window, QPoint logical)
{
    const QImage shot = window->grab().toImage();
    return shot.pixel((QPointF(logical) * shot.devicePixelRatio()).toPoint()) & 0xFFFFFF;
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A save dialog that answers with the given names in turn, empty once they run out.
struct ScriptedChooser
{
    std::deque<QString> answers;
    QList<QWidget *> parents;

    frmPic::SaveNameChooser chooser()
    {
        return [this](QWidget *parent) {
            parents.append(parent);
            if (answers.empty())
                return QString();
            const QString name = answers.front();
            answers.pop_front();
            return name;
        };
    }
};

} // namespace

class PreviewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void showsTheCaptureAtItsNaturalSizeUnderTheSaveButton();
    void savesCopiesUntilClosedAndCancellingSavesNothing();
    void theSaveDialogKeepsExactlyTheTypedName();
    void aCopyThatFailsLeavesNoFileAndTheWindowOpen();
    void withoutACaptureItShowsAndSavesNothing();
};

void PreviewTest::showsTheCaptureAtItsNaturalSizeUnderTheSaveButton()
{
    ProgramFolderFixture folder;
    writeCapture(folder.file("tmp.bmp"));
    frmPic preview;
    preview.setOuterSize(PaneOuter);
    QVERIFY(preview.setCapture(folder.file("tmp.bmp"), screenRatio()));

    struct Seen
    {
        bool shown = false;
        QString title;
        Qt::WindowFlags flags;
        QRect frame;
        QSize minimum, maximum;
        QRect available;
        QRect button;
        QString buttonText;
        bool buttonOnTop = false;
        QRgb middle = 0, lastPixel = 0, rightOfIt = 0, belowIt = 0;
    } seen;
    onNextModal([&](QWidget *w) {
        seen.shown = w == &preview;
        seen.title = w->windowTitle();
        seen.flags = w->windowFlags();
        seen.frame = w->frameGeometry();
        seen.minimum = w->minimumSize();
        seen.maximum = w->maximumSize();
        seen.available = w->screen()->availableGeometry();
        seen.button = preview.cmdSave->geometry();
        seen.buttonText = preview.cmdSave->text();
        seen.buttonOnTop = w->childAt(40, 16) == preview.cmdSave;
        seen.middle = shownAt(w, {300, 200});
        seen.lastPixel = shownAt(w, {612, 458});
        seen.rightOfIt = shownAt(w, {613, 458});
        seen.belowIt = shownAt(w, {612, 459});
        w->close();
    });
    preview.exec();

    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QStringLiteral("网页抓图"));
    QVERIFY(!(seen.flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(seen.flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(seen.flags & Qt::WindowCloseButtonHint);
    QCOMPARE(seen.frame.size(), PaneOuter);
    QCOMPARE(seen.minimum, seen.maximum); // the user cannot resize it
    QVERIFY2(qAbs(seen.frame.center().x() - seen.available.center().x()) <= 1 &&
                 qAbs(seen.frame.center().y() - seen.available.center().y()) <= 1,
             "centred on the screen");
    QCOMPARE(seen.button, QRect(0, 0, 81, 33));
    QCOMPARE(seen.buttonText, QStringLiteral("保存图像"));
    QVERIFY(seen.buttonOnTop);
    // one picture pixel to one screen pixel, from the top-left corner
    QCOMPARE(seen.middle, Inside & 0xFFFFFF);
    QCOMPARE(seen.lastPixel, Corner & 0xFFFFFF);
    QVERIFY(seen.rightOfIt != (Inside & 0xFFFFFF) && seen.rightOfIt != (Corner & 0xFFFFFF));
    QVERIFY(seen.belowIt != (Inside & 0xFFFFFF) && seen.belowIt != (Corner & 0xFFFFFF));
}

void PreviewTest::savesCopiesUntilClosedAndCancellingSavesNothing()
{
    ProgramFolderFixture folder;
    const QByteArray capture = writeCapture(folder.file("tmp.bmp"));
    ScriptedChooser dialog;
    // the second name has no extension, and none is added
    dialog.answers = {folder.file("第一张.bmp"), folder.file("second"), QString()};
    frmPic preview(dialog.chooser());
    preview.setOuterSize(PaneOuter);
    preview.setCapture(folder.file("tmp.bmp"), screenRatio());

    bool openAfterEachSave = true;
    onNextModal([&](QWidget *w) {
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(preview.cmdSave, Qt::LeftButton);
            openAfterEachSave = openAfterEachSave && w->isVisible();
        }
        w->close();
    });
    preview.exec();

    QVERIFY(openAfterEachSave);
    QCOMPARE(dialog.parents, (QList<QWidget *>{&preview, &preview, &preview}));
    QCOMPARE(filesIn(folder.path()), (QStringList{"second", "tmp.bmp", "第一张.bmp"}));
    QCOMPARE(readAll(folder.file("第一张.bmp")), capture);
    QCOMPARE(readAll(folder.file("second")), capture);
}

void PreviewTest::theSaveDialogKeepsExactlyTheTypedName()
{
    ProgramFolderFixture folder;
    const QByteArray capture = writeCapture(folder.file("tmp.bmp"));
    frmPic preview; // the real save dialog
    preview.setOuterSize(PaneOuter);
    preview.setCapture(folder.file("tmp.bmp"), screenRatio());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // the dialog starts in the current folder: the name typed is taken there
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder.path());

    QStringList filters;
    QWidget *dialogParent = nullptr;
    onNextModal([&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog)
            return;
        filters = dialog->nameFilters();
        dialogParent = dialog->parentWidget();
        auto *name = widget<QLineEdit>(dialog, names::fileNameEdit);
        // Chinese comes through the input method, the rest from the keys
        QInputMethodEvent chinese;
        chinese.setCommitString(QStringLiteral("网页"));
        QApplication::sendEvent(name, &chinese);
        QTest::keyClicks(name, QStringLiteral(" copy"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    QTest::mouseClick(preview.cmdSave, Qt::LeftButton);

    onNextModal([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    QTest::mouseClick(preview.cmdSave, Qt::LeftButton);
    QDir::setCurrent(before);

    QCOMPARE(filters, QStringList{QStringLiteral("图像文件 (*.bmp)")});
    QCOMPARE(dialogParent, &preview);
    QCOMPARE(filesIn(folder.path()), (QStringList{"tmp.bmp", "网页 copy"}));
    QCOMPARE(readAll(folder.file("网页 copy")), capture);
    QVERIFY(preview.isVisible());
}

void PreviewTest::aCopyThatFailsLeavesNoFileAndTheWindowOpen()
{
    ProgramFolderFixture folder;
    const QByteArray capture = writeCapture(folder.file("tmp.bmp"));
    folder.write("plain", "not a folder");
    ScriptedChooser dialog;
    dialog.answers = {folder.file("missing/copy.bmp"), folder.file("plain/copy.bmp"),
                      folder.file("copy.bmp")};
    frmPic preview(dialog.chooser());
    preview.setOuterSize(PaneOuter);
    preview.setCapture(folder.file("tmp.bmp"), screenRatio());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));

    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(preview.cmdSave, Qt::LeftButton);

    QVERIFY(preview.isVisible());
    QCOMPARE(filesIn(folder.path()), (QStringList{"copy.bmp", "plain", "tmp.bmp"}));
    QCOMPARE(readAll(folder.file("copy.bmp")), capture);
}

void PreviewTest::withoutACaptureItShowsAndSavesNothing()
{
    ProgramFolderFixture folder;
    const QByteArray earlier = writeCapture(folder.file("tmp.bmp")); // an earlier capture's file
    ScriptedChooser dialog;
    dialog.answers = {folder.file("copy.bmp")};
    frmPic preview(dialog.chooser());
    preview.setOuterSize(PaneOuter);
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));

    auto *picture = widget<QLabel>(&preview, names::picture);
    QVERIFY(picture->pixmap().isNull());
    QVERIFY(shownAt(&preview, {300, 200}) != (Inside & 0xFFFFFF));
    QTest::mouseClick(preview.cmdSave, Qt::LeftButton);

    QCOMPARE(filesIn(folder.path()), QStringList{"tmp.bmp"});
    QCOMPARE(readAll(folder.file("tmp.bmp")), earlier);
}

LORVIK_UI_TEST_MAIN(PreviewTest)
#include "PreviewTest.moc"
