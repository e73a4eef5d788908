#pragma once

#include <QObject>
#include <QUrl>

#include <functional>

class QMenu;

namespace lorvik {

class BrowserPane;

// Two items the main pane's right-click menu gains beside the engine's own: "在浏览器中打开" opens
// the link under the pointer, or else the page, in the desktop's default browser; "复制网址" puts
// the same address on the clipboard.
class PageMenu : public QObject
{
    Q_OBJECT

public:
    // Hands an address to the desktop's browser; empty: QDesktopServices::openUrl.
    using BrowserOpener = std::function<void(const QUrl &)>;

    PageMenu(BrowserPane *page, BrowserOpener openInBrowser);

private:
    // The address the items act on for the menu being shown: the link's, else the page's.
    QUrl menuAddress() const;
    void handleMenuShowing(QMenu *menu);

    BrowserPane *m_page;
    BrowserOpener m_openInBrowser;
};

} // namespace lorvik
