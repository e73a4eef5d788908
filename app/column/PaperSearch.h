#pragma once

#include <NewspaperFinder.h>

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace lorvik {

class CatalogView;
class FavouritesView;
class PageKeys;

// Finding a newspaper by typing: a field over the top of the left column's view ("查找报纸") that
// filters whichever view shows, live, by the names' characters, their pinyin or its initials
// (NewspaperFinder). The catalog shows the matching newspapers under their categories, opened; the
// favourites the matching entries; "没有找到" when nothing matches. Ctrl+K reaches the field from
// anywhere in the window, and a letter typed in the tree or the list starts it. Esc (or the clear
// button) empties it and gives the view back as it was: open categories, selection, scroll
// position. Up and Down go from the field into the results; Enter opens the selected (or the only)
// newspaper as a click does.
class PaperSearch : public QObject
{
    Q_OBJECT

public:
    PaperSearch(QWidget *window, CatalogView *catalog, FavouritesView *favourites, PageKeys *keys);

    QLineEdit *field() const { return m_field; }
    // The field's height in twips, as the layout places it over the top of the views.
    static constexpr int HeightTwips = 360;

    // The names to search are indexed anew: the catalog after its load, the favourites when they
    // change (the index follows lazily, at the next search).
    void indexCatalog();
    void favouritesChanged() { m_favouritesIndexed = false; }

    // The view the field filters: the catalog (true) or the favourites.
    void setCatalogShown(bool catalog);

    // Opens the field with the keyboard in it, its text selected.
    void focusField();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct SavedView
    {
        QSet<int> expanded; // the catalog's open categories, by position
        QTreeWidgetItem *treeCurrent = nullptr;
        int listRow = -1;
        int scroll = 0;
    };

    void handleTextChanged(const QString &text);
    void filterCatalog(const QString &query);
    void filterFavourites(const QString &query);
    void showCount(int found);
    void saveView();
    void restoreView();
    void stepIntoResults(bool down);
    void openResult();
    QTreeWidgetItem *onlyOrCurrentNewspaper() const;

    QTreeWidget *m_tree;
    QListWidget *m_list;
    CatalogView *m_catalog;
    FavouritesView *m_favourites;
    QLineEdit *m_field = nullptr;
    QLabel *m_nothing = nullptr;
    bool m_catalogShown = true;

    NewspaperFinder m_catalogFinder;
    QList<QTreeWidgetItem *> m_newspapers; // in the tree's order, as the finder knows them
    NewspaperFinder m_favouritesFinder;
    bool m_favouritesIndexed = false;
    std::optional<SavedView> m_saved; // while a search is shown
};

} // namespace lorvik
