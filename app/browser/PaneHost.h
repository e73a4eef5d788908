#pragma once

#include <QObject>
#include <QRect>

#include <vector>

class QLabel;
class QTimer;
class QWidget;

namespace lorvik {

// Everything that shows over or around the main pane has its place here: bars that take room at
// the top or the bottom of the pane's area while they show (the find bar), widgets at the right end
// of the title row (the download strip), and short notices over the pane that hide by themselves
// (the zoom level, reader mode's message). The window gives the area the pane and its bars share;
// the host places the pane and the rest in it, so nothing else knows a bar's height.
class PaneHost : public QObject
{
    Q_OBJECT

public:
    enum class Edge { Top, Bottom };
    // Where a notice shows: a small level at the pane's top right corner, or a message across the
    // upper middle of the pane.
    enum class NoticePlace { TopRight, UpperMiddle };

    // pane: the main pane; titleRow: the title label above it. Both are children of the window.
    PaneHost(QWidget *pane, QLabel *titleRow);

    // The rectangle, in the window's coordinates, that the pane shares with its bars.
    void setArea(const QRect &area);
    QRect area() const { return m_area; }

    // The bar takes heightTwips of the area at that edge whenever it is not hidden; the pane gets
    // the room back when it hides. Bars at one edge stack in the order they were added.
    void addBar(QWidget *bar, Edge edge, int heightTwips);

    // The widget lies over the pane along that edge while it is not hidden, heightPixels high,
    // taking no room from the page (a thin progress line).
    void addOverlay(QWidget *overlay, Edge edge, int heightPixels);

    // The widget becomes the title row's and sits at its right end while it is not hidden, at its
    // own width; the title keeps the centre of what it leaves free.
    void addTitleRowItem(QWidget *item);

    // A notice: a label of the window, hidden until showNotice() and hidden again showsMs later.
    QLabel *addNotice(const QString &objectName, NoticePlace place, int showsMs);
    // Shows the text in the notice, in its place over the pane, for its time (from now).
    void showNotice(QLabel *notice, const QString &text);

    // The pane, then its bars (the top ones, then the bottom ones, each edge in the order they were
    // added): their place in the window's tab order.
    std::vector<QWidget *> focusOrder() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Bar
    {
        QWidget *widget;
        Edge edge;
        int height; // twips for a bar, pixels for an overlay
    };
    struct Notice
    {
        QLabel *label;
        NoticePlace place;
        QTimer *timer;
    };

    void placeBars();
    void placeOverlays();
    void placeTitleRow();

    QWidget *m_pane;
    QLabel *m_titleRow;
    QRect m_area;
    std::vector<Bar> m_bars;
    std::vector<Bar> m_overlays; // heights in pixels
    std::vector<QWidget *> m_titleItems;
    std::vector<Notice> m_notices;
};

} // namespace lorvik
