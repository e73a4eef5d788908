#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace lorvik {

// The capture: what the toolbar's "保存图片" does. The part of the window the main pane covers goes
// to the capture file (tmp.bmp in the program folder), then the preview (frmPic) shows it and saves
// copies of it under names the user chooses.
class PageCapture : public QObject
{
    Q_OBJECT

public:
    // window: the window captured from; pane: the main pane whose place and size give the rectangle.
    // capturePath: the capture file, tmp.bmp.
    PageCapture(QWidget *window, QWidget *pane, QString capturePath);

    // Captures, then shows the preview modally; returns when the preview is closed.
    void capture();

private:
    QWidget *m_window;
    QWidget *m_pane;
    QString m_capturePath;
};

} // namespace lorvik
