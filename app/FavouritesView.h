#pragma once

#include <Profile.h>

#include <QObject>
#include <QString>

#include <array>
#include <optional>
#include <vector>

class QButtonGroup;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace lorvik {

// The favourites view: the list of favourite entries (lstSC), the two buttons that switch the left
// column between the catalog and the favourites (opt, in Frame1), the list's context menu and keys, and the
// favourites' and the view's part of config.ini. The widgets are children of the host window, which
// places them.
class FavouritesView : public QObject
{
    Q_OBJECT

public:
    explicit FavouritesView(QWidget *host);

    QListWidget *list() const { return lstSC; }
    QWidget *viewButtons() const { return Frame1; }
    QPushButton *viewButton(int index) const { return opt[index]; }

    // Fills the list from config.ini (the load's third stage).
    void load(const QString &configPath);
    // Selects the stored view (the load's fifth stage); in the favourites view the first entry opens.
    void restoreView(const QString &configPath);

    // Appends a favourite entry for the newspaper.
    void add(const QString &name, qint16 index);

    // What config.ini keeps of the favourites and the view, in the order they are written.
    std::vector<ProfileWrite> settingsWrites() const;

    // The list's context menu at the pointer; the chosen item's id (FavMenuId), 0 for none.
    qint16 ShowFavMenu();
    // The same menu opened from the keyboard, at the screen position at.
    qint16 ShowFavMenu(const QPoint &at);

Q_SIGNALS:
    // The view choice changed: true for the catalog, false for the favourites.
    void viewChosen(bool catalog);
    // A favourite was opened (selected, clicked again, or Enter on it): its index (none when the entry
    // holds no valid one) and its name.
    void favouriteOpened(std::optional<qint16> index, const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handleOptClick(int index);
    void handleFavClick();
    void handleFavMouseUp(Qt::MouseButton button, const QPoint &pos);
    void handleFavEnter();
    void handleFavMenuKey();
    void handleFavMenuChoice(qint16 id);
    void addEntries(const QStringList &entries);
    QListWidgetItem *selectedFavourite() const;

    QWidget *m_host;
    int m_favRowAtPress = -1;

    QWidget *Frame1 = nullptr;
    std::array<QPushButton *, 2> opt{};
    QButtonGroup *m_optGroup = nullptr;
    QListWidget *lstSC = nullptr;
};

} // namespace lorvik
