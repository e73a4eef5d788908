/*
 * Checks that the save dialog opened by the picture preview's save button appears in Chinese: its
 * title, its buttons, the file-type label, and the type shown for a folder named 剪报. A program
 * folder fixture holds that folder, and UserFolders points the user folders at it. onNextModal is
 * armed before the click, hands the dialog to look() to record what it shows, then rejects it so
 * the click returns.
 */
#include <Dialogs.h>
#include <ProgramFolderFixture.h>
#include <ProgramRun.h>
#include <UiTestMain.h>
#include <frmPic.h>

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>

using lorvik::frmPic;
using namespace lorvik::test;

namespace {

// What the reader sees of the save dialog that the preview's "保存图像" opens.
struct SeenDialog
{
    QString title;
    QStringList buttons;
    QStringList labels;
    QString folderType; // the type column of the folder "剪报"
};

// Returns whatever it could collect. If the dialog has no QFileSystemModel, or its folder listing
// stays empty for 15 seconds, folderType is left empty and the final comparison fails.
SeenDialog look(QFileDialog *dialog)
{
    SeenDialog seen;
    seen.title = dialog->windowTitle();
    if (auto *box = dialog->findChild<QDialogButtonBox *>())
        for (QAbstractButton *button : box->buttons())
            seen.buttons.append(button->text());
    for (auto *label : dialog->findChildren<QLabel *>())
        if (!label->text().isEmpty())
            seen.labels.append(label->text());
    auto *model = dialog->findChild<QFileSystemModel *>();
    if (!model)
        return seen;
    const QModelIndex folder = model->index(dialog->directory().absolutePath());
    // The file system model fills its rows asynchronously, so the listing of the current folder is
    // waited for before it is read.
    if (!QTest::qWaitFor([&] { return model->rowCount(folder) > 0; }, 15000))
        return seen;
    for (int row = 0; row < model->rowCount(folder); ++row) {
        const QModelIndex name = model->index(row, 0, folder);
        if (name.data().toString() == QStringLiteral("剪报"))
            seen.folderType = model->index(row, 2, folder).data().toString();
    }
    return seen;
}

} // namespace

class SaveDialogTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theSaveDialogSpeaksChineseFolderTypesIncluded();
};

void SaveDialogTest::theSaveDialogSpeaksChineseFolderTypesIncluded()
{
    ProgramFolderFixture folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("剪报")));
    frmPic preview(frmPic::SaveNameChooser{}); // the real save dialog
    preview.setOuterSize({400, 300});
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    // Without a pictures folder the dialog opens in the home folder.
    UserFolders user(folder.path());

    SeenDialog seen;
    bool opened = false;
    onNextModal([&](QWidget *w) {
        // Other modal windows are ignored, and the callback does nothing for them.
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog)
            return;
        opened = true;
        seen = look(dialog);
        dialog->reject();
    });
    QTest::mouseClick(preview.cmdSave, Qt::LeftButton);

    // Fails if no file dialog appeared at all, before the text checks.
    QVERIFY(opened);
    QCOMPARE(seen.title, QStringLiteral("另存为"));
    QVERIFY2(seen.buttons.contains(QStringLiteral("取消")), qPrintable(seen.buttons.join(u'|')));
    QVERIFY2(seen.buttons.contains(QStringLiteral("保存(&S)")), qPrintable(seen.buttons.join(u'|')));
    QVERIFY2(seen.labels.contains(QStringLiteral("文件类型：")), qPrintable(seen.labels.join(u'|')));
    QCOMPARE(seen.folderType, QStringLiteral("文件夹"));
}

LORVIK_UI_TEST_MAIN(SaveDialogTest)
#include "SaveDialogTest.moc"
