#pragma once

#include "BrowserPane.h"
#include "HotSpot.h"

#include <Profile.h>

#include <QObject>
#include <QUrl>

#include <array>
#include <functional>
#include <vector>

class QLabel;
class QWebEngineProfile;

namespace lorvik {

class AdBlock;
class Downloads;
class FindBar;
class PageKeys;
class PageMenu;
class PageZoom;
class PaneHost;
class ReaderMode;
class SettingsOwner;

// The browser area: the main pane (wb) with the newspapers' pages, the banner pane across the top
// (webads), the toolbar picture (picBar) with its six hot spots (img) that drive the main pane, and
// the title label (labcap) above the main pane, and the main pane's features: downloads, zoom, find
// in page, the page menu and reader mode. The widgets are children of the host window, which places
// the panes, the toolbar and the title; what shows over or around the main pane has its place in the
// pane host, and each feature owns its keys.
class BrowserArea : public QObject
{
    Q_OBJECT

public:
    struct Pages
    {
        QUrl home; // empty: the built-in start page
        QUrl ad;   // empty: the built-in banner
    };

    // Hands an address to the desktop's browser (the page menu's "在浏览器中打开"); empty: the
    // desktop's default browser.
    using BrowserOpener = std::function<void(const QUrl &)>;

    // keys: the window's page keys, which the area's parts add their keys to; profile: the one both
    // panes keep their cookies, storage and cache in (and whose downloads the area takes); null for
    // the engine's default profile.
    // filtersPath: the compiled ad and tracker lists the main pane is filtered by.
    BrowserArea(Pages pages, QWidget *host, PageKeys *keys, QWebEngineProfile *profile = nullptr,
                BrowserOpener openInBrowser = {}, QString filtersPath = {});

    // What the toolbar's hot spots do; a hot spot's click and the matching key both run it.
    enum class HotSpotAction { Back, Forward, Reload, Halt, Home, SavePicture };
    void run(HotSpotAction action);
    // What the hot spots and the toolbar's keys do to the main pane.
    void goBack();
    void goForward();
    void reload();
    void halt();
    void goHome();

    BrowserPane *mainPane() const { return wb; }
    BrowserPane *adPane() const { return webads; }
    QLabel *toolbar() const { return picBar; }
    QLabel *title() const { return labcap; }
    HotSpot *hotSpot(int index) const { return img[index]; }
    static constexpr int HotSpotCount = 6;
    // The main pane and the bars over and under it, in their tab order.
    std::vector<QWidget *> paneFocusOrder() const;

    // The rectangle, in the window's coordinates, that the main pane shares with the bars over and
    // under it; the window's layout and resize rules give it.
    void setPaneArea(const QRect &area);
    QRect paneArea() const;

    // The reader's settings the area keeps in config.ini (the sites' zoom levels, the reader view's
    // settings, the sites where the ad filter is off), read once at load; and their owners, in the
    // order they write.
    void loadSettings(const ProfileSnapshot &config);
    std::vector<const SettingsOwner *> settingsOwners() const;

    QUrl homePage() const { return m_homePage; }
    QUrl adPage() const { return m_adPage; }

    // The load's stages that belong to the panes and the toolbar, in the order the load runs them.
    void bindNewWindow();  // new-window requests of the main pane open in the main pane
    void showToolTips();   // the hot spots' tips
    void openHomePage();   // the start page in the main pane
    void openAdPage();     // the banner in the banner pane
    void makeSilent();     // the main pane shows no dialogs of its own

    // Opens an address in the main pane; an empty one asks for nothing.
    void open(const QString &address);
    void setTitle(const QString &text);

Q_SIGNALS:
    // The toolbar's "保存图片" was clicked.
    void captureRequested();

private:
    void handleNewWindow(const QUrl &url);
    void handleHotSpotClick(int index);

    QUrl m_homePage;
    QUrl m_adPage;

    BrowserPane *webads = nullptr;
    QLabel *picBar = nullptr;
    std::array<HotSpot *, HotSpotCount> img{};
    QLabel *labcap = nullptr;
    BrowserPane *wb = nullptr;
    PaneHost *m_paneHost = nullptr;
    Downloads *m_downloads = nullptr;
    PageMenu *m_menu = nullptr;
    PageZoom *m_zoom = nullptr;
    FindBar *m_find = nullptr;
    ReaderMode *m_reader = nullptr;
    AdBlock *m_adBlock = nullptr;
};

} // namespace lorvik
