#include "BrowserPane.h"

#include "SilentPage.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineNewWindowRequest>

namespace lorvik {

BrowserPane::BrowserPane(QWidget *parent, QWebEngineProfile *profile)
    : QWebEngineView(parent), m_page(new SilentPage(this, profile))
{
    setPage(m_page);
    // The request is not opened in any page: the view creates no window for it, whoever listens.
    connect(m_page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest &request) {
        Q_EMIT newWindowRequested(request.requestedUrl());
    });
    // A page of another site comes in a new widget of the engine's, and the old one goes with the
    // keyboard focus: the window would be left without a focused widget, and the page would take
    // no keys until clicked. The focus moves on to the new widget.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        if (now || !old || !isAncestorOf(old))
            return;
        QTimer::singleShot(0, this, [this] {
            if (!QApplication::focusWidget() && isVisible() && window()->isActiveWindow())
                setFocus(Qt::OtherFocusReason);
        });
    });
}

bool BrowserPane::isLoading() const
{
    return m_page->isLoading();
}

void BrowserPane::Navigate2(const QString &address)
{
    if (!address.isEmpty())
        load(QUrl::fromUserInput(address));
}

void BrowserPane::Navigate(const QString &address)
{
    Navigate2(address);
}

bool BrowserPane::GoBack()
{
    if (!history()->canGoBack())
        return false;
    back();
    return true;
}

bool BrowserPane::GoForward()
{
    if (!history()->canGoForward())
        return false;
    forward();
    return true;
}

void BrowserPane::Refresh()
{
    reload();
}

void BrowserPane::Stop()
{
    stop();
}

void BrowserPane::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    Q_EMIT contextMenuShowing(menu);
    menu->setAttribute(Qt::WA_DeleteOnClose, true);
    menu->popup(event->globalPos());
}

// Tab past a page's last link hands the focus on to the next control, but only once the page has dealt
// with the key, outside the key's own delivery: Qt would take that for a move by other means, and the
// control would not show that it has the focus. It is the keyboard's move, and is marked as one.
bool BrowserPane::focusNextPrevChild(bool next)
{
    const bool moved = QWebEngineView::focusNextPrevChild(next);
    if (moved)
        window()->setAttribute(Qt::WA_KeyboardFocusChange);
    return moved;
}

void BrowserPane::setSilent(bool silent)
{
    m_page->setSilent(silent);
}

bool BrowserPane::Silent() const
{
    return m_page->silent();
}

} // namespace lorvik
