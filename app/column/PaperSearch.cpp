/*
 * Filters the catalog tree or the favourites list as text is typed in a search field, with one
 * search tied to whichever view is marked shown. Each text change goes through handleTextChanged.
 * The first non-empty query saves the view's open categories, current item and scroll into
 * m_saved, each query hides non-matching rows using a NewspaperFinder, and an empty query restores
 * from m_saved and clears it. The catalog finder's positions index m_newspapers, so indexCatalog
 * must run after the tree is filled; the favourites finder is rebuilt lazily once marked stale. An
 * event filter on the field, the tree and the list routes Esc, arrows, Enter and typed letters.
 */
#include "PaperSearch.h"

#include "CatalogView.h"
#include "FavouritesView.h"
#include "PageKeys.h"

#include <Favourites.h>

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace lorvik {

namespace {

const QString PlaceholderText = QStringLiteral("查找报纸（可输入拼音或首字母）");
const QString FieldName = QStringLiteral("查找报纸");
const QString NothingText = QStringLiteral("没有找到");
const QString FoundText = QStringLiteral("找到 %1 份报纸");

const PageKeyRow SearchKey{"keyFindPaper", "查找报纸", {QKeySequence(Qt::CTRL | Qt::Key_K)}};

// A newspaper is a leaf under a category; null is rejected, so callers may pass currentItem() as
// it is.
bool isNewspaper(const QTreeWidgetItem *item)
{
    return item && item->parent() && item->childCount() == 0;
}

// A key that starts a search when typed in the tree or the list: a letter or a digit, without Ctrl,
// Alt or Meta (those are the window's and the views' own keys).
bool startsSearch(const QKeyEvent *key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key->text();
    // Exactly one letter-or-digit character counts; an arrow key's empty text or a composed text
    // of several characters does not.
    return text.size() == 1 && text[0].isLetterOrNumber();
}

} // namespace

// The tree and list are taken from the views here, so both views must already hold them.
PaperSearch::PaperSearch(QWidget *window, CatalogView *catalog, FavouritesView *favourites, PageKeys *keys)
    : QObject(window), m_tree(catalog->tree()), m_list(favourites->list()), m_catalog(catalog),
      m_favourites(favourites)
{
    m_field = new QLineEdit(window);
    m_field->setObjectName(QStringLiteral("paperSearch"));
    m_field->setPlaceholderText(PlaceholderText);
    m_field->setAccessibleName(FieldName);
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, &PaperSearch::handleTextChanged);

    // The label starts hidden and lets clicks through to the view it is laid over; showCount
    // places it.
    m_nothing = new QLabel(NothingText, window);
    m_nothing->setObjectName(QStringLiteral("paperSearchNothing"));
    m_nothing->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_nothing->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_nothing->hide();

    // Filtering the tree and the list lets a letter typed there begin a search.
    m_tree->installEventFilter(this);
    m_list->installEventFilter(this);
    keys->add(SearchKey, this, [this] { focusField(); });
}

void PaperSearch::indexCatalog()
{
    // The list and the finder are rebuilt together, since the finder's positions index
    // m_newspapers.
    m_newspapers.clear();
    QStringList names;
    for (int c = 0; c < m_tree->topLevelItemCount(); ++c) {
        QTreeWidgetItem *category = m_tree->topLevelItem(c);
        for (int k = 0; k < category->childCount(); ++k) {
            QTreeWidgetItem *item = category->child(k);
            // A child with children of its own is skipped, and nothing below it is indexed.
            if (!isNewspaper(item))
                continue;
            m_newspapers.append(item);
            names.append(item->text(0));
        }
    }
    // Position k in names is position k in m_newspapers, which filterCatalog relies on.
    m_catalogFinder = NewspaperFinder(names);
}

void PaperSearch::setCatalogShown(bool catalog)
{
    if (catalog == m_catalogShown)
        return;
    // The search goes with the view it was made in: the other view shows whole.
    if (!m_field->text().isEmpty()) {
        // The blocker stops clear() from calling handleTextChanged itself; it is called once here,
        // while m_catalogShown still names the old view, so that view is the one restored.
        const QSignalBlocker quiet(m_field);
        m_field->clear();
        handleTextChanged(QString());
    }
    // Set only after the restore, which must work on the view the search was made in.
    m_catalogShown = catalog;
}

void PaperSearch::focusField()
{
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

void PaperSearch::handleTextChanged(const QString &text)
{
    // The clear button shows only over text; its icon comes from the desktop's icon theme, a lookup
    // of a few milliseconds that the first typed letter pays rather than the window's start.
    if (!text.isEmpty())
        m_field->setClearButtonEnabled(true);
    // simplified() trims and collapses whitespace, so a field of only spaces ends the search like
    // an empty one.
    const QString query = text.simplified();
    if (query.isEmpty()) {
        restoreView();
        return;
    }
    // Only the first query of a search saves, so the saved state is the one from before any
    // filtering.
    if (!m_saved)
        saveView();
    if (m_catalogShown)
        filterCatalog(query);
    else
        filterFavourites(query);
}

void PaperSearch::filterCatalog(const QString &query)
{
    // found holds positions into m_newspapers; a set of items makes each row's test a lookup.
    const QList<int> found = m_catalogFinder.find(query);
    QSet<QTreeWidgetItem *> shown;
    for (int k : found)
        shown.insert(m_newspapers[k]);
    // Updates are off while each row's hidden state changes, so the tree repaints once.
    m_tree->setUpdatesEnabled(false);
    for (int c = 0; c < m_tree->topLevelItemCount(); ++c) {
        QTreeWidgetItem *category = m_tree->topLevelItem(c);
        bool any = false;
        for (int k = 0; k < category->childCount(); ++k) {
            QTreeWidgetItem *item = category->child(k);
            const bool match = shown.contains(item);
            item->setHidden(!match);
            any = any || match;
        }
        // A category shows only when one of its children matched, and is opened so its matches
        // show; e.g. two matches under one category show that category open with just those two.
        category->setHidden(!any);
        if (any)
            category->setExpanded(true);
    }
    m_tree->setUpdatesEnabled(true);
    showCount(int(found.size()));
}

void PaperSearch::filterFavourites(const QString &query)
{
    const FavouriteList &favourites = m_favourites->favourites();
    // Rebuilt only when favouritesChanged has marked the finder stale, from favouriteName of each
    // entry.
    if (!m_favouritesIndexed) {
        QStringList names;
        for (const QString &entry : favourites.entries())
            names.append(favouriteName(entry));
        m_favouritesFinder = NewspaperFinder(names);
        m_favouritesIndexed = true;
    }
    const QList<int> found = m_favouritesFinder.find(query);
    // Found positions are used directly as list rows, so the rows must follow the entries' order.
    const QSet<int> shown(found.begin(), found.end());
    for (int row = 0; row < m_list->count(); ++row)
        m_list->item(row)->setHidden(!shown.contains(row));
    showCount(int(found.size()));
}

// The count is the field's description, so a screen reader tells it with the field.
void PaperSearch::showCount(int found)
{
    m_field->setAccessibleDescription(found == 0 ? NothingText : FoundText.arg(found));
    // The label spans the filtered view's width from 12 pixels below the field; e.g. a tree at x
    // 0, 200 wide, under a field whose bottom is y 30 puts the label at (0, 42), 200 wide.
    QWidget *view = m_catalogShown ? static_cast<QWidget *>(m_tree) : m_list;
    if (found == 0) {
        const QRect area = view->geometry();
        m_nothing->setGeometry(area.left(), m_field->geometry().bottom() + 12, area.width(),
                               m_nothing->sizeHint().height());
        // Raised so it draws above the view it overlaps.
        m_nothing->raise();
        m_nothing->show();
    } else {
        m_nothing->hide();
    }
}

void PaperSearch::saveView()
{
    SavedView saved;
    // Categories are saved by position, and only the view being filtered is saved.
    if (m_catalogShown) {
        for (int c = 0; c < m_tree->topLevelItemCount(); ++c) {
            if (m_tree->topLevelItem(c)->isExpanded())
                saved.expanded.insert(c);
        }
        saved.treeCurrent = m_tree->currentItem();
        saved.scroll = m_tree->verticalScrollBar()->value();
    } else {
        saved.listRow = m_list->currentRow();
        saved.scroll = m_list->verticalScrollBar()->value();
    }
    m_saved = saved;
}

// Everything shows again as it was before the search; nothing opens on the way (the favourites
// list opens what it selects, so it is quiet while its selection comes back).
void PaperSearch::restoreView()
{
    m_nothing->hide();
    m_field->setAccessibleDescription(QString());
    // No saved state means no search ran, so only the label and description are reset.
    if (!m_saved)
        return;
    const SavedView saved = *m_saved;
    // Cleared before restoring, so the next query saves afresh.
    m_saved.reset();
    if (m_catalogShown) {
        m_tree->setUpdatesEnabled(false);
        for (int c = 0; c < m_tree->topLevelItemCount(); ++c) {
            QTreeWidgetItem *category = m_tree->topLevelItem(c);
            category->setHidden(false);
            for (int k = 0; k < category->childCount(); ++k)
                category->child(k)->setHidden(false);
            // Each category returns to its saved open state, closing any the search opened.
            category->setExpanded(saved.expanded.contains(c));
        }
        if (saved.treeCurrent) {
            const QSignalBlocker quiet(m_tree);
            m_tree->setCurrentItem(saved.treeCurrent);
        }
        m_tree->setUpdatesEnabled(true);
        // Scroll comes last, after the rows it scrolls over are shown again.
        m_tree->verticalScrollBar()->setValue(saved.scroll);
    } else {
        for (int row = 0; row < m_list->count(); ++row)
            m_list->item(row)->setHidden(false);
        {
            const QSignalBlocker quiet(m_list);
            // A saved row now out of range leaves no current row.
            if (saved.listRow >= 0 && saved.listRow < m_list->count())
                m_list->setCurrentRow(saved.listRow);
            else
                m_list->setCurrentRow(-1);
        }
        m_list->verticalScrollBar()->setValue(saved.scroll);
    }
}

QTreeWidgetItem *PaperSearch::onlyOrCurrentNewspaper() const
{
    // The current item wins when it is a visible newspaper; otherwise the single visible
    // newspaper, or null when none or several show. E.g. two matches with a category current gives
    // null.
    QTreeWidgetItem *current = m_tree->currentItem();
    if (isNewspaper(current) && !current->isHidden())
        return current;
    QTreeWidgetItem *only = nullptr;
    for (QTreeWidgetItem *item : m_newspapers) {
        if (item->isHidden())
            continue;
        if (only)
            return nullptr;
        only = item;
    }
    return only;
}

void PaperSearch::openResult()
{
    if (m_catalogShown) {
        if (QTreeWidgetItem *item = onlyOrCurrentNewspaper())
            m_catalog->openNewspaper(item);
        return;
    }
    int row = m_list->currentRow();
    // The same rule for the list: a visible current row, else the only visible row.
    if (row < 0 || m_list->item(row)->isHidden()) {
        row = -1;
        for (int r = 0; r < m_list->count(); ++r) {
            if (m_list->item(r)->isHidden())
                continue;
            if (row >= 0)
                return; // several results and none chosen
            row = r;
        }
    }
    if (row >= 0)
        m_favourites->open(row);
}

// Up or Down in the field: the keyboard goes to the results, on the first (or the last) one.
void PaperSearch::stepIntoResults(bool down)
{
    if (m_catalogShown) {
        QTreeWidgetItem *target = nullptr;
        for (QTreeWidgetItem *item : m_newspapers) {
            if (item->isHidden())
                continue;
            // Down stops at the first visible newspaper; Up keeps overwriting target and so ends
            // on the last.
            if (!target || down == false)
                target = item;
            if (down)
                break;
        }
        if (target)
            m_tree->setCurrentItem(target);
        // Focus moves to the tree even when no newspaper shows.
        m_tree->setFocus(Qt::TabFocusReason);
        return;
    }
    int target = -1;
    for (int r = 0; r < m_list->count(); ++r) {
        if (m_list->item(r)->isHidden())
            continue;
        target = r;
        if (down)
            break;
    }
    // The favourites list opens what it selects: the focus moves without selecting.
    if (target >= 0)
        m_list->selectionModel()->setCurrentIndex(m_list->model()->index(target, 0), QItemSelectionModel::NoUpdate);
    m_list->setFocus(Qt::TabFocusReason);
}

bool PaperSearch::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == m_field) {
        // Esc is the window's too (a load to stop): while there is text to clear, the field has it.
        if (type == QEvent::ShortcutOverride) {
            // Accepting ShortcutOverride makes Qt deliver Esc to the field as a key press instead
            // of firing the window's shortcut.
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Escape && !m_field->text().isEmpty()) {
                event->accept();
                return true;
            }
        }
        if (type == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            switch (key->key()) {
            case Qt::Key_Escape:
                // Esc on an empty field passes on.
                if (m_field->text().isEmpty())
                    break;
                // clear() emits textChanged, which ends the search and restores the view.
                m_field->clear();
                return true;
            case Qt::Key_Down:
            case Qt::Key_Up:
                stepIntoResults(key->key() == Qt::Key_Down);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                openResult();
                return true;
            default:
                break;
            }
        }
        return QObject::eventFilter(watched, event);
    }
    // A typed letter is appended to the field's text and swallowed, so the view's own keyboard
    // search does not act on it too.
    if ((watched == m_tree || watched == m_list) && type == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (startsSearch(key)) {
            m_field->setFocus(Qt::OtherFocusReason);
            // setText emits textChanged, which runs the search on the new text.
            m_field->setText(m_field->text() + key->text());
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lorvik
