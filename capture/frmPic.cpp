#include "frmPic.h"

#include "SafeCopy.h"

#include <QFileDialog>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace lorvik {

namespace {

const QString Caption = QStringLiteral("网页抓图");
const QString SaveCaption = QStringLiteral("保存图像");
const QString PictureName = QStringLiteral("抓图");
const QString SaveFilter = QStringLiteral("图像文件 (*.bmp)");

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
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_picture->setAccessibleName(PictureName);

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
    m_picture->setPixmap(picture);
    return true;
}

QString frmPic::chooseSaveName(QWidget *parent)
{
    // No title, folder or default extension: the name comes back exactly as the user gave it.
    return QFileDialog::getSaveFileName(parent, QString(), QString(), SaveFilter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

void frmPic::handleSaveClick()
{
    const QString target = m_chooser(this);
    if (target.isEmpty() || m_capturePath.isEmpty())
        return;
    copyFileWhole(m_capturePath, target); // a failed copy is skipped; the window stays open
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
