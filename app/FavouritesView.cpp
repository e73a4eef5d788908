#include "FavouritesView.h"

#include "Favourites.h"
#include "Geometry.h"
#include "Keys.h"
#include "Menus.h"
#include "Messages.h"
#include "NameTips.h"

#include <QButtonGroup>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>

namespace lorvik {

namespace {

const QString AllCaption = QStringLiteral("所有");
const QString FavouritesCaption = QStringLiteral("收藏");
const QString DeleteOneQuestion = QStringLiteral("你确定要删除(%1)吗?");
const QString DeleteAllQuestion = QStringLiteral("你确定要删除全部收藏吗?");
// What screen readers call the two buttons' container, the choice of what the left column shows.
const QString ViewChoiceName = QStringLiteral("视图");

} // namespace

FavouritesView::FavouritesView(QWidget *host) : QObject(host), m_host(host)
{
    Frame1 = new QWidget(host);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setAccessibleName(ViewChoiceName);
    m_optGroup = new QButtonGroup(this);
    m_optGroup->setExclusive(true);
    QFont optFont(QStringLiteral("宋体"));
    optFont.setPointSizeF(11.25);
    const std::array<QString, 2> optCaptions{AllCaption, FavouritesCaption};
    const std::array<int, 2> optLefts{0, 1200};
    for (int i = 0; i < 2; ++i) {
        // Checkable first, captioned after: screen readers learn of a button as it is at its first
        // change, and these are to be announced as the two choices of one group.
        opt[i] = new QPushButton(Frame1);
        opt[i]->setCheckable(true);
        opt[i]->setText(optCaptions[i]);
        opt[i]->setObjectName(QStringLiteral("opt_%1").arg(i));
        opt[i]->setGeometry(twipsToPixels(optLefts[i]), 0, twipsToPixels(855), twipsToPixels(375));
        opt[i]->setFont(optFont);
        m_optGroup->addButton(opt[i], i);
    }
    // An option's Click runs when it becomes the selected one, by the user or by the load.
    connect(m_optGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            handleOptClick(id);
    });

    lstSC = new QListWidget(host);
    lstSC->setObjectName(QStringLiteral("lstSC"));
    lstSC->setSelectionMode(QAbstractItemView::SingleSelection);
    // A row shows the favourite's name; the spaces and the index after it stay in the item's text.
    lstSC->setItemDelegate(new NameTipDelegate(&favouriteName, lstSC));
    lstSC->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstSC->setAccessibleName(QStringLiteral("收藏夹"));
    lstSC->viewport()->installEventFilter(this);
    lstSC->installEventFilter(this);
    // An item becoming the selected one, by the pointer, the keyboard or the load, opens it.
    connect(lstSC, &QListWidget::itemSelectionChanged, this, &FavouritesView::handleFavClick);
}

void FavouritesView::load(const QString &configPath)
{
    addEntries(readFavourites(configPath));
}

void FavouritesView::restoreView(const QString &configPath)
{
    if (readCatalogView(configPath)) {
        opt[0]->setChecked(true);
        return;
    }
    opt[1]->setChecked(true);
    if (lstSC->count() > 0)
        lstSC->setCurrentRow(0);
}

void FavouritesView::add(const QString &name, qint16 index)
{
    addEntries({favouriteEntry(name, index)});
}

void FavouritesView::addEntries(const QStringList &entries)
{
    const int first = lstSC->count();
    lstSC->addItems(entries);
    // A screen reader reads a row by the name it shows, not the spaces and the index that follow it.
    // The rows look the same with it, so the view is not told (thousands of favourites load at once).
    const QSignalBlocker quiet(lstSC->model());
    for (int k = first; k < lstSC->count(); ++k) {
        QListWidgetItem *item = lstSC->item(k);
        item->setData(Qt::AccessibleTextRole, favouriteName(item->text()));
    }
}

std::vector<ProfileWrite> FavouritesView::settingsWrites() const
{
    Settings settings;
    for (int k = 0; k < lstSC->count(); ++k)
        settings.favourites.append(lstSC->item(k)->text());
    settings.catalogView = opt[0]->isChecked();
    return lorvik::settingsWrites(settings);
}

qint16 FavouritesView::ShowFavMenu()
{
    return showMenuAtPointer(m_host, FavMenu);
}

qint16 FavouritesView::ShowFavMenu(const QPoint &at)
{
    return showMenuAt(m_host, FavMenu, at);
}

void FavouritesView::handleOptClick(int index)
{
    lstSC->setVisible(index != 0);
    Q_EMIT viewChosen(index == 0);
}

QListWidgetItem *FavouritesView::selectedFavourite() const
{
    const QList<QListWidgetItem *> selected = lstSC->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void FavouritesView::handleFavClick()
{
    const QListWidgetItem *item = selectedFavourite();
    if (!item)
        return;
    const QString entry = item->text();
    if (!entry.isEmpty())
        Q_EMIT favouriteOpened(favouriteIndex(entry), favouriteName(entry));
}

bool FavouritesView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lstSC && isEnterPress(event)) {
        handleFavEnter();
        return true;
    }
    if (watched == lstSC && isMenuRequest(event)) {
        handleFavMenuKey();
        return true;
    }
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (watched != lstSC->viewport() || (!press && !release))
        return QObject::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (press && mouse->button() == Qt::RightButton)
        return true; // a right click leaves the selection where it is
    if (press)
        m_favRowAtPress = selectedFavourite() ? lstSC->row(selectedFavourite()) : -1;
    else
        handleFavMouseUp(mouse->button(), mouse->position().toPoint());
    return QObject::eventFilter(watched, event);
}

void FavouritesView::handleFavMouseUp(Qt::MouseButton button, const QPoint &pos)
{
    if (button == Qt::LeftButton) {
        // A click on the item that was already selected opens it again; a click that moved the
        // selection has opened the new item already.
        const QListWidgetItem *item = lstSC->itemAt(pos);
        if (item && item == selectedFavourite() && lstSC->row(item) == m_favRowAtPress)
            handleFavClick();
        return;
    }
    if (button == Qt::RightButton)
        handleFavMenuChoice(ShowFavMenu());
}

// Enter opens the favourite the focus is on: selecting it opens it, and one already selected opens again,
// as a click on it does.
void FavouritesView::handleFavEnter()
{
    QListWidgetItem *focused = lstSC->currentItem();
    if (focused && !focused->isSelected())
        lstSC->setCurrentItem(focused); // selects it
    else
        handleFavClick();
}

// The Menu key and Shift+F10 offer the menu a right click would, next to the selected row.
void FavouritesView::handleFavMenuKey()
{
    const QListWidgetItem *item = selectedFavourite();
    const QModelIndex row = item ? lstSC->indexFromItem(item) : QModelIndex();
    handleFavMenuChoice(ShowFavMenu(menuPlaceForRow(lstSC, row)));
}

void FavouritesView::handleFavMenuChoice(qint16 id)
{
    switch (id) {
    case DeleteOne:
        // Acts on the selected item, which a right click does not move.
        if (QListWidgetItem *item = selectedFavourite()) {
            if (askYesNo(m_host, DeleteOneQuestion.arg(favouriteName(item->text())))) {
                // Removing an item selects nothing in its place, and opens nothing.
                const QSignalBlocker quiet(lstSC);
                delete lstSC->takeItem(lstSC->row(item));
                lstSC->setCurrentRow(-1);
            }
        }
        break;
    case DeleteAll:
        if (askYesNo(m_host, DeleteAllQuestion))
            lstSC->clear();
        break;
    default:
        break;
    }
}

} // namespace lorvik
