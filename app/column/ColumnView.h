#pragma once

#include <QString>

class QAbstractItemView;

namespace lorvik {

// A view of the left column, shown under the view buttons when its button is down: its widget, and
// what the search field over the column does in it. The left column keeps its views in one table
// (LeftColumn.cpp); the search field (NewspaperSearch) works on whichever shows, through these calls only.
class ColumnView
{
public:
    virtual ~ColumnView() = default;

    // The view's widget, a child of the window, which places it.
    virtual QAbstractItemView *widget() const = 0;

    // Before the first letter of a search: what restoreState() gives back afterwards (open rows, the
    // current row, the scroll position).
    virtual void keepState() = 0;
    // Shows only the rows that match the query (never empty); returns how many do.
    virtual int showMatches(const QString &query) = 0;
    // Everything shows again as it was at keepState(), and nothing opens on the way.
    virtual void restoreState() = 0;
    // Up or Down from the field: the current row becomes the first (or the last) match.
    virtual void stepIntoResults(bool down) = 0;
    // Enter in the field: opens the current match, or the only one; nothing when several and none
    // is chosen.
    virtual void openResult() = 0;

protected:
    ColumnView() = default;
    ColumnView(const ColumnView &) = default;
    ColumnView &operator=(const ColumnView &) = default;
};

} // namespace lorvik
