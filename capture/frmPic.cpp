#include "frmPic.h"

#include "CaptureLog.h"
#include "SafeCopy.h"

#include <ProgramFolder.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>


namespace lorvik {

namespace {

const QString Caption = QStringLiteral("网页抓图");
const QString SaveCaption = QStringLiteral("保存图像");
const QString PictureName = QStringLiteral("抓图");
const QString SaveFilter = QStringLiteral("图像文件 (*.bmp)");
const QString NoCaptureText = QStringLiteral("截图失败，没有可保存的图像");

// The box after a save that failed: what was not saved, where, and why.
const QString MessageTitle = QStringLiteral("提示");
const QString SaveFailedText = QStringLiteral("图像没有保存。\n%1\n原因：%2");
const QString CaptureGoneReason = QStringLiteral("截图文件已不存在");

// The folder of the last name chosen in the save dialog during this run.
QString &lastSaveFolder()
{
    static QString folder;
    return folder;
}

// cmdSave: left 0, top 0, 1215 x 495 twips.
const QRect SaveButtonGeometry(0, 0, 81, 33);

// A window of no area is never shown by the window system.
const QSize SmallestInside(1, 1);

} // namespace

frmPic::frmPic(SaveNameChooser chooser, QWidget *parent)
    : QDialog(parent), m_chooser(chooser ? std::move(chooser) : SaveNameChooser(&frmPic::chooseSaveName))
{
    setObjectName(QStringLiteral("frmPic"));
    setWindowTitle(Caption);
    // A fixed border with a title, a system menu and a close box; no minimise or maximise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setAccessibleName(PictureName);
    m_picture->setWordWrap(true);
    // Until a capture is set there is none: the window says so where the picture would be.
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setText(NoCaptureText);

    cmdSave = new QPushButton(SaveCaption, this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setGeometry(SaveButtonGeometry);
    cmdSave->setAutoDefault(false);
    connect(cmdSave, &QPushButton::clicked, this, [this] { handleSaveClick(); });
}

void frmPic::setOuterSize(QSize outer)
{
    m_outerSize = outer;
    fitToOuterSize();
}

bool frmPic::setCapture(const QString &capturePath, qreal ratio)
{
    m_capturePath = capturePath;
    QPixmap picture;
    if (!picture.load(capturePath, "BMP")) {
        m_picture->clear();
        return false;
    }
    picture.setDevicePixelRatio(ratio);
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_picture->setPixmap(picture);
    return true;
}

QString frmPic::saveStartFolder()
{
    return existingStandardFolder(QStandardPaths::PicturesLocation);
}

QString frmPic::chooseSaveName(QWidget *parent)
{
    // The dialog never starts in the working folder: started from its launcher, the program runs in
    // its own folder, where a picture saved unawares would be lost from sight.
    QString &last = lastSaveFolder();
    const QString start = !last.isEmpty() && QFileInfo(last).isDir() ? last : saveStartFolder();
    // No title or default extension: the name comes back exactly as the user gave it.
    const QString name = QFileDialog::getSaveFileName(parent, QString(), start, SaveFilter, nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    if (!name.isEmpty())
        last = QFileInfo(name).absolutePath();
    return name;
}

void frmPic::handleSaveClick()
{
    const QString target = m_chooser(this);
    if (target.isEmpty() || m_capturePath.isEmpty())
        return;
    if (!QFileInfo::exists(m_capturePath)) {
        showSaveFailure(target, CaptureGoneReason);
        return;
    }
    if (const WriteResult copied = copyFileWhole(m_capturePath, target); !copied)
        showSaveFailure(target, copied.readerReason());
}

// A save that failed is told, never passed over: the reader would take the picture for saved. The
// preview stays open for another try.
void frmPic::showSaveFailure(const QString &target, const QString &reason)
{
    qCWarning(lcCapture) << "capture not saved to" << target << reason;
    QMessageBox box(QMessageBox::Warning, MessageTitle,
                    SaveFailedText.arg(QDir::toNativeSeparators(target), reason), QMessageBox::Ok, this);
    box.exec();
}

// The outer size includes the frame, which the window system reports only once the window is
// shown (and may change when a window manager decorates it): the inside is set to the outer size
// less the frame known so far, and set again whenever the frame turns out different.
void frmPic::fitToOuterSize()
{
    if (!m_outerSize.isValid())
        return;
    const QSize frame = isVisible() ? frameGeometry().size() - size() : QSize(0, 0);
    const QSize inside = (m_outerSize - frame).expandedTo(SmallestInside);
    if (inside == size() && minimumSize() == inside && maximumSize() == inside && testAttribute(Qt::WA_Moved))
        return;
    setFixedSize(inside);
    if (const QScreen *where = screen()) {
        QRect outer(QPoint(), m_outerSize);
        outer.moveCenter(where->availableGeometry().center());
        move(outer.topLeft());
    }
}

void frmPic::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fitToOuterSize();
}

void frmPic::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    fitToOuterSize();
}

void frmPic::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    m_picture->setGeometry(rect());
    fitToOuterSize();
}

} // namespace lorvik
