/*
 * Gives the web view the navigation calls the rest of the program uses, each a thin guard or
 * pass-through over the view's own loading, history, reload and stop.
 */
#include "BrowserPane.h"

#include <QWebEngineHistory>

namespace lorvik {

BrowserPane::BrowserPane(QWidget *parent) : QWebEngineView(parent) {}

void BrowserPane::Navigate2(const QString &address)
{
    // An empty address loads nothing; anything else is read as typed input, so a bare host name
    // becomes a full web address.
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

} // namespace lorvik
