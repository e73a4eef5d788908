#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QLineEdit;

namespace lorvik {

class ColumnHost;
class ColumnView;
class PageKeys;

// Finding a newspaper by typing: a field over the top of the left column's views ("查找报纸") that
// filters whichever view shows, live (each view decides what matches: the catalog and the favourites
// by the names' characters, their pinyin or its initials); "没有找到" when nothing matches. Ctrl+K
// reaches the field from anywhere in the window, and a letter typed in a view starts it. Esc (or
// the clear button) empties it and gives the view back as it was: open categories, selection,
// scroll position. Up and Down go from the field into the results; Enter opens the selected (or the
// only) one as a click does.
class NewspaperSearch : public QObject
{
    Q_OBJECT

public:
    NewspaperSearch(QWidget *window, PageKeys *keys);

    QLineEdit *field() const { return m_field; }
    // The field's height in twips, as the layout places it over the top of the views.
    static constexpr int HeightTwips = 360;

    // The column's labels: the field's own ("没有找到") is placed by the host.
    void setHost(ColumnHost *host);

    // A view the field may filter: a letter typed in it starts a search.
    void addView(ColumnView *view);
    // The view the field filters now. A search goes with the view it was made in: the view left
    // shows whole again, and the field empties.
    void setShownView(ColumnView *view);

    // Opens the field with the keyboard in it, its text selected.
    void focusField();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handleTextChanged(const QString &text);
    void showCount(int found);
    void endSearch();
    void stepIntoResults(bool down);

    QLineEdit *m_field = nullptr;
    ColumnHost *m_host = nullptr;
    QLabel *m_nothing = nullptr;
    QList<ColumnView *> m_views;
    ColumnView *m_shown = nullptr;
    bool m_searching = false; // the shown view shows matches only; its state before is kept
};

} // namespace lorvik
