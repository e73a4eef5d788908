#pragma once

#include "ColumnView.h"

#include <Favourites.h>
#include <NewspaperFinder.h>
#include <Profile.h>

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class QListWidget;
class QListWidgetItem;

namespace lorvik {

// The favourites view: the list (lstSC) that shows the reader's favourites (a FavouriteList), what
// a click, Enter or the menu key in it does, and its context menu. The list is a child of the host
// window, which places it. A search shows the matching entries.
class FavouritesView : public QObject, public ColumnView
{
    Q_OBJECT

public:
    explicit FavouritesView(QWidget *host);

    QListWidget *list() const { return lstSC; }
    QAbstractItemView *widget() const override;
    const FavouriteList &favourites() const { return m_favourites; }

    // Fills the list with the favourites config.ini keeps (the load's third stage).
    void load(const ProfileSnapshot &config);
    // Selects the first entry, which opens it; nothing when there is none.
    void selectFirst();

    // Appends a favourite entry for the newspaper.
    void add(const QString &name, qint16 index);

    // Opens the favourite in the row as selecting it (or Enter on it) does.
    void open(int row);

    // The list's context menu at the pointer; the chosen item's id (FavMenuId), 0 for none.
    qint16 ShowFavMenu();
    // The same menu opened from the keyboard, at the screen position at.
    qint16 ShowFavMenu(const QPoint &at);

    void keepState() override;
    int showMatches(const QString &query) override;
    void restoreState() override;
    void stepIntoResults(bool down) override;
    void openResult() override;

Q_SIGNALS:
    // A favourite was opened (selected, clicked again, or Enter on it): its index (none when the entry
    // holds no valid one) and its name.
    void favouriteOpened(std::optional<qint16> index, const QString &name);
    // Favourites were added, read or deleted.
    void favouritesChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handleFavClick();
    void handleFavMouseUp(Qt::MouseButton button, const QPoint &pos);
    void handleFavEnter();
    void handleFavMenuKey();
    void handleFavMenuChoice(qint16 id);
    void showEntries(qsizetype first);
    QListWidgetItem *selectedFavourite() const;

    QWidget *m_host;
    int m_favRowAtPress = -1;
    FavouriteList m_favourites; // what lstSC shows, row for row

    QListWidget *lstSC = nullptr;

    NewspaperFinder m_finder; // the favourites' names, made again at the first search after a change
    bool m_finderStale = true;
    int m_keptRow = -1;
    int m_keptScroll = 0;
};

} // namespace lorvik
