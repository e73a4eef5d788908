#pragma once

#include <QDialog>
#include <QSize>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;

namespace lorvik {

// The capture preview: the capture at its natural size from the top-left corner, and one button
// that saves a copy of the capture file under a name the user chooses. Fixed size, centred on the
// screen, shown modally.
class frmPic : public QDialog
{
    Q_OBJECT

public:
    // Asks for the name to save a copy under: the full path, or empty text when none was chosen.
    using SaveNameChooser = std::function<QString(QWidget *parent)>;

    // chooser: empty for the real save dialog (chooseSaveName).
    explicit frmPic(SaveNameChooser chooser = {}, QWidget *parent = nullptr);

    // The window's outer size in logical pixels, frame included; the user cannot change it.
    // The window is centred on its screen in that size.
    void setOuterSize(QSize outer);
    QSize outerSize() const { return m_outerSize; }

    // Shows the capture file as the window's picture, ratio device pixels to one logical pixel, and
    // makes it the file that saving copies. False when the picture could not be loaded: the window
    // then shows none, and saving still copies the file. Without this call there was no capture: the
    // window says so where the picture would be, and saving copies nothing.
    bool setCapture(const QString &capturePath, qreal ratio);
    QString capturePath() const { return m_capturePath; }

    // The real save dialog, over parent, offering the image file type. It starts in the folder of
    // the last name chosen in it during this run, else in saveStartFolder().
    static QString chooseSaveName(QWidget *parent);

    // Where people keep pictures: the desktop's pictures folder when it exists, else the home
    // folder. Never the working folder, which for a program started from its launcher is the
    // program folder.
    static QString saveStartFolder();

    QPushButton *cmdSave = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void handleSaveClick();
    void showSaveFailure(const QString &target, const QString &reason);
    void fitToOuterSize();

    SaveNameChooser m_chooser;
    QSize m_outerSize;
    QString m_capturePath;
    QLabel *m_picture = nullptr;
};

} // namespace lorvik
