#include "LeftColumn.h"

#include "CatalogView.h"
#include "FavouritesView.h"
#include "Favourites.h"
#include "Geometry.h"
#include "PaperSearch.h"

#include <QButtonGroup>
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

    m_favourites = new FavouritesView(host);
    m_catalog = new CatalogView(host);
    connect(m_catalog, &CatalogView::newspaperChosen, this,
            [this](qint16 index, const QString &name) { Q_EMIT newspaperChosen(index, name); });
    connect(m_catalog, &CatalogView::favouriteRequested, m_favourites, &FavouritesView::add);
    connect(m_favourites, &FavouritesView::favouriteOpened, this, &LeftColumn::newspaperChosen);

    m_search = new PaperSearch(host, m_catalog, m_favourites, keys);
    connect(m_favourites, &FavouritesView::favouritesChanged, m_search, &PaperSearch::favouritesChanged);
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
    m_search->indexCatalog();
}

void LeftColumn::loadFavourites(const ProfileSnapshot &config)
{
    m_favourites->load(config);
}

void LeftColumn::restoreView(const ProfileSnapshot &config)
{
    if (readCatalogView(config)) {
        opt[0]->setChecked(true);
        return;
    }
    opt[1]->setChecked(true);
    m_favourites->selectFirst();
}

std::vector<ProfileWrite> LeftColumn::settingsWrites() const
{
    return m_favourites->favourites().writes(opt[0]->isChecked());
}

void LeftColumn::handleOptClick(int index)
{
    const bool catalog = index == 0;
    m_search->setCatalogShown(catalog);
    list()->setVisible(!catalog);
    tree()->setVisible(catalog);
}

} // namespace lorvik
