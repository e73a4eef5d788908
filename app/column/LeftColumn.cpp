#include "LeftColumn.h"

#include "CatalogView.h"
#include "ColumnHost.h"
#include "FavouritesView.h"
#include "Favourites.h"
#include "Geometry.h"
#include "NewspaperSearch.h"

#include <QButtonGroup>
#include <QFont>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

namespace lorvik {

namespace {

const QString AllCaption = QStringLiteral("所有");
const QString FavouritesCaption = QStringLiteral("收藏");
// What screen readers call the two buttons' container, the choice of what the left column shows.
const QString ViewChoiceName = QStringLiteral("视图");

} // namespace

LeftColumn::LeftColumn(QWidget *host, PageKeys *keys) : QObject(host)
{
    Frame1 = new QWidget(host);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setAccessibleName(ViewChoiceName);
    m_optGroup = new QButtonGroup(this);
    m_optGroup->setExclusive(true);

    m_favourites = new FavouritesView(host);
    m_catalog = new CatalogView(host);
    connect(m_catalog, &CatalogView::newspaperChosen, this,
            [this](qint16 index, const QString &name) { Q_EMIT newspaperChosen(index, name); });
    connect(m_catalog, &CatalogView::favouriteRequested, m_favourites, &FavouritesView::add);
    connect(m_favourites, &FavouritesView::favouriteOpened, this, &LeftColumn::newspaperChosen);
    m_search = new NewspaperSearch(host, keys);
    m_host = new ColumnHost(host, m_search->field());
    m_search->setHost(m_host);

    // The views, in the order of their buttons; a view's number (its row) is what config.ini keeps.
    addView(AllCaption, 0, m_catalog, Place::Tree);
    addView(FavouritesCaption, 1200, m_favourites, Place::List);

    // An option's Click runs when it becomes the selected one, by the user or by the load.
    connect(m_optGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            handleOptClick(id);
    });
}

void LeftColumn::addView(const QString &caption, int buttonLeftTwips, ColumnView *view, Place place)
{
    QFont optFont(QStringLiteral("宋体"));
    optFont.setPointSizeF(11.25);
    const int i = int(m_views.size());
    // Checkable first, captioned after: screen readers learn of a button as it is at its first
    // change, and these are to be announced as the choices of one group.
    auto *button = new QPushButton(Frame1);
    button->setCheckable(true);
    button->setText(caption);
    button->setObjectName(QStringLiteral("opt_%1").arg(i));
    button->setGeometry(twipsToPixels(buttonLeftTwips), 0, twipsToPixels(855), twipsToPixels(375));
    button->setFont(optFont);
    m_optGroup->addButton(button, i);
    m_views.push_back({view, button, place});
    m_search->addView(view);
}

QPushButton *LeftColumn::viewButton(int index) const
{
    return m_views.at(std::size_t(index)).button;
}

QWidget *LeftColumn::searchField() const
{
    return m_search->field();
}

QTreeWidget *LeftColumn::tree() const
{
    return m_catalog->tree();
}

QListWidget *LeftColumn::list() const
{
    return m_favourites->list();
}

void LeftColumn::loadCatalog(const QString &catalogPath)
{
    m_catalog->load(catalogPath);
}

void LeftColumn::loadFavourites(const ProfileSnapshot &config)
{
    m_favourites->load(config);
}

void LeftColumn::restoreView(const ProfileSnapshot &config)
{
    const int view = readViewNumber(config, int(m_views.size()));
    viewButton(view)->setChecked(true);
    if (m_views[std::size_t(view)].view == m_favourites)
        m_favourites->selectFirst();
}

std::vector<ProfileWrite> LeftColumn::settingsWrites() const
{
    // Before the load chose a view, no button is down: that is no catalog view.
    const int shown = m_optGroup->checkedId();
    return m_favourites->favourites().writesWithView(shown < 0 ? 1 : shown);
}

void LeftColumn::handleOptClick(int index)
{
    ColumnView *shown = m_views.at(std::size_t(index)).view;
    m_search->setShownView(shown);
    m_host->setShownView(shown->widget());
    for (const View &row : m_views)
        row.view->widget()->setVisible(row.view == shown);
}

} // namespace lorvik
