/*
 * Tests the capture preview frmPic on its own, away from the main window. It checks the preview's
 * size and layout, the picture shown pixel for pixel, the copies the save button writes, the
 * messages when a save fails, and where the save dialog starts. Each test writes a capture into a
 * fresh program folder with writeCapture, gives frmPic its outer size and usually the capture,
 * then opens it with exec or show. Some tests hand frmPic a ScriptedChooser in place of the file
 * dialog; others answer the real QFileDialog through onNextModal, registered before the click that
 * opens it. initTestCase fixes the settings folder for the whole run.
 */
#include <FileSizeLimit.h>
#include <Files.h>

#include <BmpFile.h>
#include <Dialogs.h>
#include <ObjectNames.h>
#include <ProgramFolderFixture.h>
#include <ProgramRun.h>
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
#include <QSettings>
#include <QTemporaryDir>

#include <deque>
#include <optional>

using lorvik::frmPic;
using namespace lorvik::test;

namespace {

// The preview of the normal window's pane (9495 x 7185 twips): 9285 x 7395 twips outside, a
// 613 x 459 capture inside.
const QSize PaneOuter(619, 493);
// Logical pixels; writeCapture scales the size by the screen ratio, so at ratio 2 the file holds
// 1226 by 918 device pixels.
const QSize CaptureSize(613, 459);
// Inside fills the capture and Corner marks its last pixel, so a test can see exactly where the
// picture ends on screen.
const QRgb Inside = qRgb(0x33, 0x66, 0xCC);
const QRgb Corner = qRgb(0xFF, 0x88, 0x00);

qreal screenRatio()
{
    // Captures are written at this ratio and passed to setCapture with it.
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}

// A capture as the main window writes it: device pixels, its last logical pixel marked.
QByteArray writeCapture(const QString &path)
{
    const qreal ratio = screenRatio();
    QImage picture((QSizeF(CaptureSize) * ratio).toSize(), QImage::Format_RGB32);
    picture.fill(Inside);
    // mark is one logical pixel in device pixels: 1 at ratio 1, and 2 at both ratio 2 and ratio
    // 1.5, since qRound rounds 1.5 up.
    const int mark = qRound(ratio);
    for (int y = picture.height() - mark; y < picture.height(); ++y)
        for (int x = picture.width() - mark; x < picture.width(); ++x)
            picture.setPixel(x, y, Corner);
    // qFatal ends the whole run, since no test here means anything without a capture file.
    if (lorvik::writeBmp24(path, picture) != lorvik::CaptureResult::Written)
        qFatal("cannot write the capture");
    // The bytes as written, so saved copies can be compared byte for byte.
    return readAll(path);
}

// The colour the window shows at a point given in logical pixels.
QRgb shownAt(QWidget *window, QPoint logical)
{
    const QImage shot = window->grab().toImage();
    // grab gives device pixels, so the logical point is scaled by the shot's ratio first; the
    // alpha byte is masked off.
    return shot.pixel((QPointF(logical) * shot.devicePixelRatio()).toPoint()) & 0xFFFFFF;
}

QStringList filesIn(const QString &folder)
{
    // Files only, sorted by name, so lists compare in a fixed order.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// A save dialog that answers with the given names in turn, empty once they run out.
struct ScriptedChooser
{
    // Handed out front first; once empty, the chooser returns an empty name, which the tests treat
    // as a cancel.
    std::deque<QString> answers;
    // The parent given on each call, so a test can check that the dialog belonged to the preview.
    QList<QWidget *> parents;

    frmPic::SaveNameChooser chooser()
    {
        // The lambda keeps this, so the ScriptedChooser must outlive the frmPic holding the
        // chooser; each test declares it before the preview for that reason.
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
    void initTestCase();

    void showsTheCaptureAtItsNaturalSizeUnderTheSaveButton();
    void savesCopiesUntilClosedAndCancellingSavesNothing();
    void theSaveDialogKeepsExactlyTheTypedName();
    void aCopyThatFailsLeavesNoFileAndTheWindowOpen();
    void withoutACaptureItShowsAndSavesNothing();
    void aCaptureThatWroteNoFileSaysSoWhereThePictureWouldBe();
    void aFailedSaveSaysWhyAndKeepsTheOldFile_data();
    void aFailedSaveSaysWhyAndKeepsTheOldFile();
    void theSaveDialogStartsWherePeopleKeepPictures_data();
    void theSaveDialogStartsWherePeopleKeepPictures();
    void theSaveDialogStartsNextInTheFolderLastUsed();

private:
    // Holds the config folder for the whole run.
    QTemporaryDir m_settings;
};

void PreviewTest::initTestCase()
{
    // The file dialog keeps its state in the user's settings, in a folder Qt fixes at their first use.
    // Fixed here, in a folder of the test's own, it stays put when the tests move HOME, and no
    // folder of an earlier test comes back as the dialog writes its state.
    QVERIFY(m_settings.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_settings.path()));
    QSettings(QSettings::UserScope, QStringLiteral("QtProject")).sync();
}

void PreviewTest::showsTheCaptureAtItsNaturalSizeUnderTheSaveButton()
{
    ProgramFolderFixture folder;
    writeCapture(folder.file("tmp.bmp"));
    frmPic preview;
    preview.setOuterSize(PaneOuter);
    // setCapture must succeed on the file just written.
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
    // The checks run while exec's dialog is open; closing it at the end lets exec return.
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
        // (40, 16) lies within the 81 by 33 button at the top left, so the button must be the
        // topmost child there, above the picture.
        seen.buttonOnTop = w->childAt(40, 16) == preview.cmdSave;
        seen.middle = shownAt(w, {300, 200});
        // 612, 458 is the capture's last logical pixel (613 by 459, counted from 0); one pixel
        // right of it or below it is outside the picture.
        seen.lastPixel = shownAt(w, {612, 458});
        seen.rightOfIt = shownAt(w, {613, 458});
        seen.belowIt = shownAt(w, {612, 459});
        w->close();
    });
    preview.exec();

    QVERIFY(seen.shown);
    QCOMPARE(seen.title, QStringLiteral("网页抓图"));
    // Only a close button on the title bar: no minimise or maximise.
    QVERIFY(!(seen.flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(seen.flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(seen.flags & Qt::WindowCloseButtonHint);
    QCOMPARE(seen.frame.size(), PaneOuter);
    QCOMPARE(seen.minimum, seen.maximum); // the user cannot resize it
    // Centred within a pixel, allowing for halving odd sizes.
    QVERIFY2(qAbs(seen.frame.center().x() - seen.available.center().x()) <= 1 &&
                 qAbs(seen.frame.center().y() - seen.available.center().y()) <= 1,
             "centred on the screen");
    QCOMPARE(seen.button, QRect(0, 0, 81, 33));
    QCOMPARE(seen.buttonText, QStringLiteral("保存图像"));
    QVERIFY(seen.buttonOnTop);
    // one picture pixel to one screen pixel, from the top-left corner
    QCOMPARE(seen.middle, Inside & 0xFFFFFF);
    QCOMPARE(seen.lastPixel, Corner & 0xFFFFFF);
    // Neither capture colour appears just outside the picture, so it is not stretched to fill the
    // window.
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
    // The chooser takes the file dialog's place; its three names give a save, a save without
    // extension and a cancel.
    frmPic preview(dialog.chooser());
    preview.setOuterSize(PaneOuter);
    preview.setCapture(folder.file("tmp.bmp"), screenRatio());

    bool openAfterEachSave = true;
    onNextModal([&](QWidget *w) {
        // Three clicks on save while the preview is open; it must still be visible after each.
        for (int i = 0; i < 3; ++i) {
            QTest::mouseClick(preview.cmdSave, Qt::LeftButton);
            openAfterEachSave = openAfterEachSave && w->isVisible();
        }
        w->close();
    });
    preview.exec();

    QVERIFY(openAfterEachSave);
    // The chooser was called three times, the cancel included, each time with the preview as
    // parent.
    QCOMPARE(dialog.parents, (QList<QWidget *>{&preview, &preview, &preview}));
    // The cancel wrote nothing: only the two named copies sit beside the capture.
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
    // show rather than exec, so the test keeps control and can click save twice.
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // without a pictures folder the dialog starts in the home folder: the name typed is taken there
    UserFolders user(folder.path());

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
        // A committed input-method string types the non-Latin part, which key clicks cannot.
        QApplication::sendEvent(name, &chinese);
        QTest::keyClicks(name, QStringLiteral(" copy"));
        QTest::keyClick(name, Qt::Key_Return);
    });
    QTest::mouseClick(preview.cmdSave, Qt::LeftButton);

    // The second dialog is dismissed with Escape, which must save nothing and leave the preview
    // open.
    onNextModal([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    QTest::mouseClick(preview.cmdSave, Qt::LeftButton);

    // The dialog offers a single filter, for *.bmp.
    QCOMPARE(filters, QStringList{QStringLiteral("图像文件 (*.bmp)")});
    QCOMPARE(dialogParent, &preview);
    // The name is kept as typed, with no .bmp added, and the cancelled dialog left no file.
    QCOMPARE(filesIn(folder.path()), (QStringList{"tmp.bmp", "网页 copy"}));
    QCOMPARE(readAll(folder.file("网页 copy")), capture);
    QVERIFY(preview.isVisible());
}

void PreviewTest::aCopyThatFailsLeavesNoFileAndTheWindowOpen()
{
    ProgramFolderFixture folder;
    const QByteArray capture = writeCapture(folder.file("tmp.bmp"));
    // plain is a file, so no path through it can be created.
    folder.write("plain", "not a folder");
    ScriptedChooser dialog;
    // The first name points into a folder that does not exist, the second through a file; only the
    // third can be written.
    dialog.answers = {folder.file("missing/copy.bmp"), folder.file("plain/copy.bmp"),
                      folder.file("copy.bmp")};
    frmPic preview(dialog.chooser());
    preview.setOuterSize(PaneOuter);
    preview.setCapture(folder.file("tmp.bmp"), screenRatio());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));

    QList<SeenMessageBox> boxes(2);
    for (int i = 0; i < 3; ++i) {
        if (i < 2) // the two that fail are told
            answerNextMessageBox(QMessageBox::Ok, &boxes[i]);
        QTest::mouseClick(preview.cmdSave, Qt::LeftButton);
    }

    QVERIFY(boxes[0].seen && boxes[1].seen);
    QVERIFY(preview.isVisible());
    // The failures left nothing behind: no folder named missing, and only the one good copy beside
    // plain and the capture.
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
    // No setCapture: the preview has nothing to show or save.
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));

    auto *picture = widget<QLabel>(&preview, names::picture);
    QVERIFY(picture->pixmap().isNull());
    // Where the picture would be, the capture colour does not show.
    QVERIFY(shownAt(&preview, {300, 200}) != (Inside & 0xFFFFFF));
    QTest::mouseClick(preview.cmdSave, Qt::LeftButton);

    // Even with a name ready, no copy is written and the earlier tmp.bmp is untouched.
    QCOMPARE(filesIn(folder.path()), QStringList{"tmp.bmp"});
    QCOMPARE(readAll(folder.file("tmp.bmp")), earlier);
}

void PreviewTest::aCaptureThatWroteNoFileSaysSoWhereThePictureWouldBe()
{
    ProgramFolderFixture folder;
    writeCapture(folder.file("tmp.bmp"));
    frmPic failed; // the capture wrote no file: no capture is set
    failed.setOuterSize(PaneOuter);
    failed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&failed));
    // With no capture the picture label stays visible and carries a failure text in place of a
    // pixmap.
    auto *where = failed.findChild<QLabel *>(QStringLiteral("picture"));
    QVERIFY(where);
    QVERIFY(where->isVisible());
    QCOMPARE(where->text(), QStringLiteral("截图失败，没有可保存的图像"));
    QVERIFY(where->pixmap().isNull());

    frmPic captured;
    captured.setOuterSize(PaneOuter);
    QVERIFY(captured.setCapture(folder.file("tmp.bmp"), screenRatio()));
    captured.show();
    QVERIFY(QTest::qWaitForWindowExposed(&captured));
    auto *picture = captured.findChild<QLabel *>(QStringLiteral("picture"));
    // With a capture the same label shows the pixmap and no text.
    QVERIFY(picture->text().isEmpty());
    QVERIFY(!picture->pixmap().isNull());
}

void PreviewTest::aFailedSaveSaysWhyAndKeepsTheOldFile_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason"); // as the box gives it

    // Each row pairs a way to make the save fail with the reason the message box must give.
    QTest::newRow("a read-only folder") << "read-only"
                                        << "没有写入这个文件夹的权限";
    QTest::newRow("a file size limit, as a full disk stops a write") << "size limit"
                                                                     << "文件超出了系统允许的大小";
    QTest::newRow("a folder gone since it was chosen") << "gone"
                                                       << "文件夹不存在";
    QTest::newRow("the capture file gone since the capture") << "capture gone"
                                                             << "截图文件已不存在";
}

void PreviewTest::aFailedSaveSaysWhyAndKeepsTheOldFile()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    ProgramFolderFixture folder;
    const QByteArray capture = writeCapture(folder.file("tmp.bmp"));
    QTemporaryDir pictures;
    // saved holds old.bmp, the file that every row but gone tries to overwrite.
    QVERIFY(QDir(pictures.path()).mkdir(QStringLiteral("saved")));
    const QString saved = pictures.filePath(QStringLiteral("saved"));
    const QByteArray old = "an older picture";
    {
        QFile f(saved + QStringLiteral("/old.bmp"));
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
    }
    // Only the gone row aims into a folder that does not exist.
    const QString target = fault == QLatin1String("gone") ? pictures.filePath(QStringLiteral("gone/old.bmp"))
                                                          : saved + QStringLiteral("/old.bmp");
    ScriptedChooser dialog;
    dialog.answers = {target};
    frmPic preview(dialog.chooser());
    preview.setOuterSize(PaneOuter);
    QVERIFY(preview.setCapture(folder.file("tmp.bmp"), screenRatio()));
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));

    SeenMessageBox box;
    // Registered before the click, so the box raised during it is answered.
    answerNextMessageBox(QMessageBox::Ok, &box);
    {
        // Both guards end with this block, so the folder is writable again and the limit lifted
        // before the checks below.
        std::optional<ReadOnlyFolder> readOnly;
        std::optional<FileSizeLimit> limit;
        if (fault == QLatin1String("read-only")) {
            readOnly.emplace(saved);
            if (!readOnly->effective())
                QSKIP("this file system lets the test's user write into a read-only folder");
        } else if (fault == QLatin1String("capture gone")) {
            // Removing tmp.bmp after setCapture makes the capture file vanish between preview and
            // save.
            QVERIFY(QFile::remove(folder.file("tmp.bmp")));
        } else if (fault == QLatin1String("size limit")) {
            limit.emplace(64 * 1024); // the capture is some 0.8 MB
            QVERIFY(limit->active());
        }
        QTest::mouseClick(preview.cmdSave, Qt::LeftButton);
    }

    QVERIFY2(box.seen, "no box told of the failed save");
    QCOMPARE(box.title, QStringLiteral("提示"));
    QVERIFY2(box.text.contains(QStringLiteral("图像没有保存")), qPrintable(box.text));
    // The box must name the target path, the fixed failure words and the row's reason, with only
    // an Ok button.
    QVERIFY2(box.text.contains(target), qPrintable(box.text));
    QVERIFY2(box.text.contains(reason), qPrintable(box.text));
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(preview.isVisible());
    // Nothing partial: the old file as it was, and nothing beside it.
    QCOMPARE(readAll(saved + QStringLiteral("/old.bmp")), old);
    // Hidden entries count too, so a temporary file left by a partial write would be caught.
    QCOMPARE(QDir(saved).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("old.bmp")});
    // The save never creates the missing folder.
    QVERIFY(!QFileInfo::exists(pictures.filePath(QStringLiteral("gone"))));
    // Except in the row that removed it, the capture file is untouched.
    if (fault != QLatin1String("capture gone"))
        QCOMPARE(readAll(folder.file("tmp.bmp")), capture);
}

void PreviewTest::theSaveDialogStartsWherePeopleKeepPictures_data()
{
    QTest::addColumn<QString>("setting");  // the desktop's XDG_PICTURES_DIR under home; empty: none
    QTest::addColumn<QString>("existing"); // the folder under home that exists; empty: none
    QTest::addColumn<QString>("start");    // where the dialog starts, under home; empty: home itself

    // A desktop setting wins when its folder exists; with no setting the usual Pictures folder is
    // taken; with neither, or with a setting whose folder is missing, the dialog starts in home
    // even though Pictures exists.
    QTest::newRow("the desktop's pictures folder") << "图片"
                                                   << "图片"
                                                   << "图片";
    QTest::newRow("the usual pictures folder, no desktop setting") << ""
                                                                   << "Pictures"
                                                                   << "Pictures";
    QTest::newRow("no pictures folder: home") << ""
                                              << ""
                                              << "";
    QTest::newRow("a pictures folder set but missing: home") << "图片"
                                                             << "Pictures"
                                                             << "";
}

void PreviewTest::theSaveDialogStartsWherePeopleKeepPictures()
{
    QFETCH(QString, setting);
    QFETCH(QString, existing);
    QFETCH(QString, start);
    QTemporaryDir home;
    if (!existing.isEmpty())
        QVERIFY(QDir(home.path()).mkdir(existing));
    // home.path() serves as the user's home for this test, with setting as the desktop's pictures
    // folder when it is not empty.
    UserFolders user(home.path(), setting);
    // Started from its launcher, the program runs in its own folder.
    ProgramFolderFixture folder;
    writeCapture(folder.file("tmp.bmp"));
    const QString before = QDir::currentPath();
    // The program folder is made current, so a dialog that started in the current folder would
    // fail the check below.
    QVERIFY(QDir::setCurrent(folder.path()));
    // Restores the old current folder however the test ends.
    auto back = qScopeGuard([&] { QDir::setCurrent(before); });

    frmPic preview; // the real save dialog
    preview.setOuterSize(PaneOuter);
    preview.setCapture(folder.file("tmp.bmp"), screenRatio());
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    QString opened;
    onNextModal([&](QWidget *w) {
        if (auto *dialog = qobject_cast<QFileDialog *>(w)) {
            opened = dialog->directory().absolutePath();
            // Rejecting saves nothing, which the last check confirms.
            dialog->reject();
        }
    });
    QTest::mouseClick(preview.cmdSave, Qt::LeftButton);

    const QString expected =
        start.isEmpty() ? QDir(home.path()).absolutePath() : QDir(home.filePath(start)).absolutePath();
    QCOMPARE(opened, expected);
    QVERIFY(opened != QDir(folder.path()).absolutePath());
    QCOMPARE(filesIn(folder.path()), QStringList{"tmp.bmp"});
}

void PreviewTest::theSaveDialogStartsNextInTheFolderLastUsed()
{
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Pictures")));
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("elsewhere")));
    // Absolute paths on both sides, so the comparisons match what directory().absolutePath()
    // reports.
    const QString pictures = QDir(home.filePath(QStringLiteral("Pictures"))).absolutePath();
    const QString elsewhere = QDir(home.filePath(QStringLiteral("elsewhere"))).absolutePath();
    UserFolders user(home.path());
    ProgramFolderFixture folder;
    const QByteArray capture = writeCapture(folder.file("tmp.bmp"));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder.path()));
    auto back = qScopeGuard([&] { QDir::setCurrent(before); });

    // Opens the dialog from the preview; with a name, goes to the folder as the reader would and
    // saves there, else gives up. Gives where the dialog started.
    const auto save = [](frmPic &preview, const QString &goTo, const QString &name) {
        QString started;
        // Registered before the click; it records where the dialog opened before changing
        // anything.
        onNextModal([&](QWidget *w) {
            auto *dialog = qobject_cast<QFileDialog *>(w);
            if (!dialog)
                return;
            started = dialog->directory().absolutePath();
            auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            // With no name to type, or no name field found, the dialog is rejected and nothing is
            // saved.
            if (name.isEmpty() || !edit) {
                dialog->reject();
                return;
            }
            // The dialog moves to goTo before the name is typed, so the file lands there.
            dialog->setDirectory(goTo);
            QTest::keyClicks(edit, name);
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QTest::mouseClick(preview.cmdSave, Qt::LeftButton);
        return started;
    };

    {
        frmPic preview;
        preview.setOuterSize(PaneOuter);
        preview.setCapture(folder.file("tmp.bmp"), screenRatio());
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        // The first dialog starts in Pictures, and the file is saved in elsewhere.
        QCOMPARE(save(preview, elsewhere, QStringLiteral("first.bmp")), pictures);
        QCOMPARE(readAll(elsewhere + QStringLiteral("/first.bmp")), capture);
        // The next dialog of the same preview starts in elsewhere, the folder last saved to.
        QCOMPARE(save(preview, {}, {}), elsewhere);
    }
    // The next capture's preview too, for the rest of the run.
    frmPic next;
    next.setOuterSize(PaneOuter);
    next.setCapture(folder.file("tmp.bmp"), screenRatio());
    next.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    // A new preview starts there too, so the last folder is kept beyond one frmPic.
    QCOMPARE(save(next, {}, {}), elsewhere);
    // A folder gone since is not offered again.
    QVERIFY(QDir(elsewhere).removeRecursively());
    // With elsewhere removed, the start falls back to Pictures.
    QCOMPARE(save(next, {}, {}), pictures);
    // The cancelled dialogs wrote nothing into the program folder.
    QCOMPARE(filesIn(folder.path()), QStringList{"tmp.bmp"});
}

LORVIK_UI_TEST_MAIN(PreviewTest)
#include "PreviewTest.moc"
