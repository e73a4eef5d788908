#pragma once

#include <SettingsOwner.h>

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class QButtonGroup;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace lorvik {

class CatalogView;
class ColumnHost;
class ColumnView;
class FavouritesView;
class PageKeys;
class NewspaperSearch;

// The left column: its views (the catalog, the favourites), the buttons that switch between them
// (opt, in Frame1), the search field over them, the labels over them (ColumnHost), and what
// config.ini keeps of them (the favourites and the view choice). The views are rows of one table
// (LeftColumn.cpp): a button's caption and place, a view, its place in the window's layout. The
// widgets are children of the host window, which places them; its keys join the window's page keys.
class LeftColumn : public QObject, public SettingsOwner
{
    Q_OBJECT

public:
    // Where a view lies under the buttons: the catalog tree and the favourites list have their own
    // heights and resize rules in the design; a view added later takes the list's.
    enum class Place { Tree, List };

    struct View
    {
        ColumnView *view;
        QPushButton *button; // opt[i]
        Place place;
    };

    LeftColumn(QWidget *host, PageKeys *keys);

    QWidget *viewButtons() const { return Frame1; }
    QPushButton *viewButton(int index) const;
    // The views in the order of their buttons; a view's number is its place here, and what
    // config.ini keeps of the choice.
    const std::vector<View> &views() const { return m_views; }
    QTreeWidget *tree() const;
    QListWidget *list() const;
    QWidget *searchField() const;

    // Fills the tree from the catalog file (the load's second stage).
    void loadCatalog(const QString &catalogPath);
    // Fills the favourites from config.ini (the load's third stage).
    void loadFavourites(const ProfileSnapshot &config);
    // Selects the stored view (the load's fifth stage); in the favourites view the first entry opens.
    void restoreView(const ProfileSnapshot &config);

    // The favourites and the view, in the order they are written.
    std::vector<ProfileWrite> settingsWrites() const override;

Q_SIGNALS:
    // A newspaper was chosen in the catalog or the favourites: its index (none when a favourite
    // holds no valid one) and its name.
    void newspaperChosen(std::optional<qint16> index, const QString &name);

private:
    void addView(const QString &caption, int buttonLeftTwips, ColumnView *view, Place place);
    void handleOptClick(int index);

    QWidget *Frame1 = nullptr;
    QButtonGroup *m_optGroup = nullptr;
    std::vector<View> m_views;
    FavouritesView *m_favourites = nullptr;
    CatalogView *m_catalog = nullptr;
    NewspaperSearch *m_search = nullptr;
    ColumnHost *m_host = nullptr;
};

} // namespace lorvik
