#pragma once

#include <QAbstractButton>

namespace lorvik {

// One toolbar hot spot: a transparent button over the bar's picture. It shows a thin frame while
// any mouse button is held on it; only a left click (or Space, when it has the keyboard focus)
// clicks it. As a QAbstractButton it is a push button to screen readers, named by its tip.
class HotSpot : public QAbstractButton
{
    Q_OBJECT

public:
    explicit HotSpot(int index, QWidget *parent = nullptr);

    int index() const { return m_index; }
    bool framed() const { return m_framed; }

    // The tip shown when the pointer rests on it, which is also its name for screen readers.
    void setTip(const QString &tip);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setFramed(bool framed);

    int m_index;
    bool m_framed = false;
};

} // namespace lorvik
