#pragma once

#include <SettingsOwner.h>

#include <QObject>
#include <QString>

#include <array>
#include <optional>

class QButtonGroup;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace lorvik {

class CatalogView;
class FavouritesView;
class PageKeys;
class PaperSearch;

// The left column: the two buttons that switch it between the catalog and the favourites (opt, in
// Frame1), the catalog view and the favourites view under them, the search field over both, and what
// config.ini keeps of them (the favourites and the view choice). The widgets are children of the
// host window, which places them; its keys join the window's page keys.
class LeftColumn : public QObject, public SettingsOwner
{
    Q_OBJECT

public:
    LeftColumn(QWidget *host, PageKeys *keys);

    QWidget *viewButtons() const { return Frame1; }
    QPushButton *viewButton(int index) const { return opt[index]; }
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
    void handleOptClick(int index);

    QWidget *Frame1 = nullptr;
    std::array<QPushButton *, 2> opt{};
    QButtonGroup *m_optGroup = nullptr;
    FavouritesView *m_favourites = nullptr;
    CatalogView *m_catalog = nullptr;
    PaperSearch *m_search = nullptr;
};

} // namespace lorvik
