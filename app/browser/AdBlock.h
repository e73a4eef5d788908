#pragma once

#include <FilterSet.h>
#include <SettingsOwner.h>
#include <SiteSwitches.h>

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWebEnginePage>
#include <QUrl>

#include <optional>

class QAction;
class QLabel;
class QMenu;
class QWebEngineNavigationRequest;
class QWebEngineUrlRequestInfo;

namespace lorvik {

class BrowserPane;
class PageMenu;

// Ads and trackers kept off the main pane (never the banner pane, which is the program's own). Every
// request of the pane's page is asked of the compiled filter lists (filter/FilterSet), read when
// the first web page loads, never before the window shows; a missing or damaged file leaves the pane
// unfiltered. A blocked request fails quietly; a link to an ad site opens a short page of the
// program's own saying what was blocked and why, with a way to open it once. Element hiding rules
// reach each page as a style sheet from a script world of the program's own at document creation.
//
// The page menu's "在此网站停用广告过滤" / "在此网站启用广告过滤" switch it per site (the page reloads);
// the choice is kept in config.ini's [adblock]. The title's tooltip and its description for screen
// readers say how many requests of the page shown were blocked.
class AdBlock : public QObject, public SettingsOwner
{
    Q_OBJECT

public:
    // filtersPath: the compiled lists; title: the title row, which tells the count.
    AdBlock(BrowserPane *page, QLabel *title, PageMenu *menu, QString filtersPath);
    ~AdBlock() override;

    void load(const ProfileSnapshot &config);
    std::vector<ProfileWrite> settingsWrites() const override;

    // Requests of the page shown that were blocked.
    int blockedCount() const { return m_blocked; }
    bool isOnFor(const QUrl &page) const;
    void setOnFor(const QUrl &page, bool on);

    // Called by the pane's request interceptor for each request.
    void interceptRequest(QWebEngineUrlRequestInfo &info);

Q_SIGNALS:
    void blockedCountChanged(int count);

private:
    class Interceptor;

    const filter::FilterSet *filters();
    QList<QAction *> menuItems(QMenu *shown);
    void handleNavigationRequest(QWebEngineNavigationRequest &request);
    void handleLoadStarted();
    void showBlockedPage(const QUrl &address, const filter::Verdict &verdict);
    void updateHidingScript(const QUrl &page);
    void tellCount();

    BrowserPane *m_page;
    QPointer<QWebEnginePage> m_webPage;
    QLabel *m_title;
    QString m_filtersPath;
    Interceptor *m_interceptor = nullptr;
    bool m_loadTried = false;
    std::optional<filter::FilterSet> m_filters;
    SiteSwitches m_sites;
    QString m_hidingScript; // for the page being opened; empty when nothing is hidden there
    QString m_hidingHost; // the site m_hidingScript was made for; empty where filtering is off
    bool m_hidingMade = false;
    QSet<QUrl> m_openOnce; // addresses the reader chose to open although they are blocked
    struct OpenOnceOffer
    {
        QString token;
        QUrl address;
    };
    std::optional<OpenOnceOffer> m_offer; // what the blocked page shown may open, once
    int m_blocked = 0;
};

} // namespace lorvik
