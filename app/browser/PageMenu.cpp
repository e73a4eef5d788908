/*
 * Builds the main pane's right-click menu each time the engine is about to show it. Parts register
 * item factories per group through addItems, and handleMenuShowing appends the groups after the
 * engine's items. The address group's two items are made here, and the address they act on is
 * fixed when the menu opens.
 */
#include "PageMenu.h"
#include "WebAddress.h"

#include "BrowserPane.h"
#include "Logging.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QWebEngineContextMenuRequest>

namespace lorvik {

namespace {

const QString OpenInBrowserText = QStringLiteral("在浏览器中打开");
const QString CopyAddressText = QStringLiteral("复制网址");

} // namespace

PageMenu::PageMenu(BrowserPane *page, BrowserOpener openInBrowser)
    : QObject(page), m_page(page), m_openInBrowser(std::move(openInBrowser))
{
    // An empty opener is replaced here, so m_openInBrowser is always callable; the default only
    // logs when the desktop refuses the address.
    if (!m_openInBrowser) {
        m_openInBrowser = [](const QUrl &address) {
            if (!QDesktopServices::openUrl(address))
                qCWarning(lcApp) << "the desktop's browser did not take" << address;
        };
    }
    m_groups[Group::Address]; // always shown, with or without other parts' items
    connect(m_page, &BrowserPane::contextMenuShowing, this, &PageMenu::handleMenuShowing);
}

void PageMenu::addItems(Group group, QObject *owner, Items items)
{
    // An owner that is gone adds nothing.
    m_groups[group].push_back([owner = QPointer<QObject>(owner), items = std::move(items)](QMenu *menu) {
        return owner ? items(menu) : QList<QAction *>();
    });
}

QUrl PageMenu::menuAddress() const
{
    const QWebEngineContextMenuRequest *request = m_page->lastContextMenuRequest();
    // lastContextMenuRequest may be null, and a link counts only when its URL is both valid and
    // non-empty; otherwise the page's own address is used.
    if (request && request->linkUrl().isValid() && !request->linkUrl().isEmpty())
        return request->linkUrl();
    return m_page->url();
}

// The menu is put together here, in one order: the engine's items (already in it), then each group.
void PageMenu::handleMenuShowing(QMenu *menu)
{
    // std::map iterates in key order, so groups come out in the enum's order however late a part
    // registered; a group whose list ends up empty adds no separator.
    for (const auto &[group, parts] : m_groups) {
        QList<QAction *> items = group == Group::Address ? addressItems(menu) : QList<QAction *>();
        for (const Items &part : parts)
            items += part(menu);
        if (items.isEmpty())
            continue;
        menu->addSeparator();
        menu->addActions(items);
    }
}

QList<QAction *> PageMenu::addressItems(QMenu *menu)
{
    const QUrl address = menuAddress();
    auto *open = new QAction(OpenInBrowserText, menu);
    open->setObjectName(QStringLiteral("openInBrowser"));
    open->setEnabled(isWebAddress(address));
    // The address is captured by value, so the action acts on what was under the pointer when the
    // menu opened, whatever the page shows by the time it is triggered.
    connect(open, &QAction::triggered, this, [this, address] { m_openInBrowser(address); });

    auto *copy = new QAction(CopyAddressText, menu);
    copy->setObjectName(QStringLiteral("copyAddress"));
    copy->setEnabled(!address.isEmpty());
    connect(copy, &QAction::triggered, this,
            [address] { QGuiApplication::clipboard()->setText(address.toString(QUrl::FullyEncoded)); });
    return {open, copy};
}

} // namespace lorvik
