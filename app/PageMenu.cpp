/*
 * Adds the main pane's two extra right-click items each time the engine's menu is about to show.
 * Both items are built anew for that menu and capture the address they act on, taken from the link
 * under the pointer or else the page. Opening goes through a replaceable function that defaults to
 * the desktop's handler.
 */
#include "PageMenu.h"

#include "BrowserPane.h"
#include "Logging.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QWebEngineContextMenuRequest>

namespace lorvik {

namespace {

const QString OpenInBrowserText = QStringLiteral("在浏览器中打开");
const QString CopyAddressText = QStringLiteral("复制网址");

// Only web addresses mean the same page to another browser: the built-in pages live inside the
// program, and a script or data address would run or show something else there.
bool isWebAddress(const QUrl &address)
{
    const QString scheme = address.scheme();
    return address.isValid() && !address.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

PageMenu::PageMenu(BrowserPane *page, BrowserOpener openInBrowser)
    : QObject(page), m_page(page), m_openInBrowser(std::move(openInBrowser))
{
    // With no opener given, the desktop's handler is used, and a refusal is only logged.
    if (!m_openInBrowser) {
        m_openInBrowser = [](const QUrl &address) {
            if (!QDesktopServices::openUrl(address))
                qCWarning(lcApp) << "the desktop's browser did not take" << address;
        };
    }
    connect(m_page, &BrowserPane::contextMenuShowing, this, &PageMenu::handleMenuShowing);
}

QUrl PageMenu::menuAddress() const
{
    const QWebEngineContextMenuRequest *request = m_page->lastContextMenuRequest();
    // The request may be null; a link counts only when it is valid and non-empty, otherwise the
    // page's own address is used.
    if (request && request->linkUrl().isValid() && !request->linkUrl().isEmpty())
        return request->linkUrl();
    return m_page->url();
}

void PageMenu::handleMenuShowing(QMenu *menu)
{
    const QUrl address = menuAddress();
    menu->addSeparator();
    QAction *open = menu->addAction(OpenInBrowserText);
    open->setObjectName(QStringLiteral("openInBrowser"));
    // The item is still shown for other addresses, only disabled.
    open->setEnabled(isWebAddress(address));
    // The address is captured by value, so the item acts on what was under the pointer when the
    // menu opened, even if the page changes later.
    connect(open, &QAction::triggered, this, [this, address] { m_openInBrowser(address); });

    QAction *copy = menu->addAction(CopyAddressText);
    copy->setObjectName(QStringLiteral("copyAddress"));
    copy->setEnabled(!address.isEmpty());
    connect(copy, &QAction::triggered, this,
            [address] { QGuiApplication::clipboard()->setText(address.toString(QUrl::FullyEncoded)); });
}

} // namespace lorvik
