#pragma once

#include "ColumnView.h"

#include <NewspaperFinder.h>

#include <QList>
#include <QObject>
#include <QSet>
#include <QPoint>
#include <QString>

#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

namespace lorvik {

// The catalog view: the tree of categories and newspapers (TVList), what a mouse release or a key in
// it does and its context menu. The tree is a child of the host window, which places it. A search
// shows the matching newspapers under their categories, opened.
class CatalogView : public QObject, public ColumnView
{
    Q_OBJECT

public:
    explicit CatalogView(QWidget *host);

    QTreeWidget *tree() const { return TVList; }
    QAbstractItemView *widget() const override;

    // Fills the tree from the catalog file (the load's second stage), and the search's names with it.
    void load(const QString &catalogPath);

    // Selects the newspaper's row and opens it, as a click on it does.
    void openNewspaper(QTreeWidgetItem *item);

    // The tree's context menu at the pointer; the chosen item's id (TreeMenuId), 0 for none.
    qint16 ShowTreeMenu();
    // The same menu opened from the keyboard, at the screen position at.
    qint16 ShowTreeMenu(const QPoint &at);

    void keepState() override;
    int showMatches(const QString &query) override;
    void restoreState() override;
    void stepIntoResults(bool down) override;
    void openResult() override;

Q_SIGNALS:
    // A left release or Enter on a newspaper: open it and title the page with its name.
    void newspaperChosen(qint16 index, const QString &name);
    // "加入收藏" was chosen on a newspaper.
    void favouriteRequested(const QString &name, qint16 index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handleTreeMouseUp(Qt::MouseButton button);
    void handleTreeEnter();
    void handleTreeMenuKey();
    void selectFocusedRow();

    QTreeWidgetItem *selectedNode() const;
    void openSelectedNewspaper();
    // The menu at the pointer, or from the keyboard at the given place.
    void offerSelectedNewspaper(const std::optional<QPoint> &menuAt);

    QTreeWidgetItem *onlyOrCurrentNewspaper() const;

    QWidget *m_host;
    QTreeWidget *TVList = nullptr;

    NewspaperFinder m_finder;
    QList<QTreeWidgetItem *> m_newspapers; // in the tree's order, as the finder knows them
    struct KeptState
    {
        QSet<int> expanded; // the open categories, by position
        QTreeWidgetItem *current = nullptr;
        int scroll = 0;
    };
    KeptState m_kept;
};

} // namespace lorvik
