#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>
#include <map>
#include <vector>

class QAction;
class QMenu;

namespace lorvik {

class BrowserPane;

// The main pane's right-click menu: the engine's own items, then the program's, group by group in
// the order of Group whoever added them first. The address group is this class's own:
// "在浏览器中打开" opens the link under the pointer, or else the page, in the desktop's default
// browser; "复制网址" puts the same address on the clipboard.
class PageMenu : public QObject
{
    Q_OBJECT

public:
    // The groups after the engine's items, in the order the menu shows them, each after a separator.
    enum class Group { Address, Reading, Output, Site };

    // Hands an address to the desktop's browser; empty: QDesktopServices::openUrl.
    using BrowserOpener = std::function<void(const QUrl &)>;
    // A part's items of one group, asked for each time the menu is about to show. Items made for
    // this showing only are given the menu as their parent, so they go with it.
    using Items = std::function<QList<QAction *>(QMenu *menu)>;

    PageMenu(BrowserPane *page, BrowserOpener openInBrowser);

    // The part's items go into the group, after those of parts that came before.
    void addItems(Group group, QObject *owner, Items items);

private:
    // The address the items act on for the menu being shown: the link's, else the page's.
    QUrl menuAddress() const;
    QList<QAction *> addressItems(QMenu *menu);
    void handleMenuShowing(QMenu *menu);

    BrowserPane *m_page;
    BrowserOpener m_openInBrowser;
    std::map<Group, std::vector<Items>> m_groups;
};

} // namespace lorvik
