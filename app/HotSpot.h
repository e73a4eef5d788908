#pragma once

#include <QAbstractButton>

namespace lorvik {

// One toolbar hot spot: a transparent button over the bar's picture. It shows a thin frame while
// any mouse button is held on it. As a QAbstractButton it is a push button to screen readers.
class HotSpot : public QAbstractButton
{
    Q_OBJECT

public:
    explicit HotSpot(int index, QWidget *parent = nullptr);

    int index() const { return m_index; }
    bool framed() const { return m_framed; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_index;
    bool m_framed = false;
};

} // namespace lorvik
