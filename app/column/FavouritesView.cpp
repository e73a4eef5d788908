#include "FavouritesView.h"

#include "Favourites.h"
#include "Geometry.h"
#include "Keys.h"
#include "Menus.h"
#include "NewspaperSearch.h"
#include "Messages.h"
#include "NameTips.h"
#include "UnderSearchField.h"

#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>

namespace lorvik {

namespace {

const QString DeleteOneQuestion = QStringLiteral("你确定要删除(%1)吗?");
const QString DeleteAllQuestion = QStringLiteral("你确定要删除全部收藏吗?");

} // namespace

FavouritesView::FavouritesView(QWidget *host) : QObject(host), m_host(host)
{
    auto *list = new UnderSearchField<QListWidget>(host);
    list->setFieldHeight(twipsToPixels(NewspaperSearch::HeightTwips));
    lstSC = list;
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
    connect(this, &FavouritesView::favouritesChanged, this, [this] { m_finderStale = true; });
}

QAbstractItemView *FavouritesView::widget() const
{
    return lstSC;
}

void FavouritesView::keepState()
{
    m_keptRow = lstSC->currentRow();
    m_keptScroll = lstSC->verticalScrollBar()->value();
}

int FavouritesView::showMatches(const QString &query)
{
    if (m_finderStale) {
        QStringList names;
        for (const QString &entry : m_favourites.entries())
            names.append(favouriteName(entry));
        m_finder = NewspaperFinder(names);
        m_finderStale = false;
    }
    const QList<int> found = m_finder.find(query);
    const QSet<int> shown(found.begin(), found.end());
    for (int row = 0; row < lstSC->count(); ++row)
        lstSC->item(row)->setHidden(!shown.contains(row));
    return int(found.size());
}

// The list opens what it selects: it is quiet while its selection comes back.
void FavouritesView::restoreState()
{
    for (int row = 0; row < lstSC->count(); ++row)
        lstSC->item(row)->setHidden(false);
    {
        const QSignalBlocker quiet(lstSC);
        lstSC->setCurrentRow(m_keptRow >= 0 && m_keptRow < lstSC->count() ? m_keptRow : -1);
    }
    lstSC->verticalScrollBar()->setValue(m_keptScroll);
}

// The focus moves onto a match without selecting it, which would open it.
void FavouritesView::stepIntoResults(bool down)
{
    int target = -1;
    for (int r = 0; r < lstSC->count(); ++r) {
        if (lstSC->item(r)->isHidden())
            continue;
        target = r;
        if (down)
            break;
    }
    if (target >= 0)
        lstSC->selectionModel()->setCurrentIndex(lstSC->model()->index(target, 0), QItemSelectionModel::NoUpdate);
}

void FavouritesView::openResult()
{
    int row = lstSC->currentRow();
    if (row < 0 || lstSC->item(row)->isHidden()) {
        row = -1;
        for (int r = 0; r < lstSC->count(); ++r) {
            if (lstSC->item(r)->isHidden())
                continue;
            if (row >= 0)
                return; // several results and none chosen
            row = r;
        }
    }
    if (row >= 0)
        open(row);
}

void FavouritesView::load(const ProfileSnapshot &config)
{
    m_favourites = FavouriteList(readFavourites(config));
    showEntries(0);
}

void FavouritesView::selectFirst()
{
    if (lstSC->count() > 0)
        lstSC->setCurrentRow(0);
}

void FavouritesView::add(const QString &name, qint16 index)
{
    m_favourites.add(name, index);
    showEntries(m_favourites.size() - 1);
}

void FavouritesView::open(int row)
{
    if (row < 0 || row >= lstSC->count())
        return;
    lstSC->setCurrentRow(row, QItemSelectionModel::NoUpdate);
    handleFavEnter();
}

// The list shows the favourites from row first on, which it does not show yet.
void FavouritesView::showEntries(qsizetype first)
{
    Q_EMIT favouritesChanged();
    lstSC->addItems(m_favourites.entries().mid(first));
    // A screen reader reads a row by the name it shows, not the spaces and the index that follow it.
    // The rows look the same with it, so the view is not told (thousands of favourites load at once).
    const QSignalBlocker quiet(lstSC->model());
    for (int k = int(first); k < lstSC->count(); ++k) {
        QListWidgetItem *item = lstSC->item(k);
        item->setData(Qt::AccessibleTextRole, favouriteName(item->text()));
    }
}

qint16 FavouritesView::ShowFavMenu()
{
    return showMenuAtPointer(m_host, FavMenu);
}

qint16 FavouritesView::ShowFavMenu(const QPoint &at)
{
    return showMenuAt(m_host, FavMenu, at);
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
                const int row = lstSC->row(item);
                m_favourites.remove(row);
                Q_EMIT favouritesChanged();
                delete lstSC->takeItem(row);
                lstSC->setCurrentRow(-1);
            }
        }
        break;
    case DeleteAll:
        if (askYesNo(m_host, DeleteAllQuestion)) {
            m_favourites.clear();
            lstSC->clear();
            Q_EMIT favouritesChanged();
        }
        break;
    default:
        break;
    }
}

} // namespace lorvik
