#pragma once

#include "BrowserPane.h"
#include "HotSpot.h"

#include <QObject>
#include <QUrl>

#include <array>

class QLabel;
class QWebEngineProfile;

namespace lorvik {

class Downloads;

// The browser area: the main pane (wb) with the newspapers' pages, the banner pane across the top
// (webads), the toolbar picture (picBar) with its six hot spots (img) that drive the main pane, and
// the title label (labcap) above the main pane. The widgets are children of the host window, which
// places them; the hot spots sit on the toolbar in their own places.
class BrowserArea : public QObject
{
    Q_OBJECT

public:
    struct Pages
    {
        QUrl home; // empty: the built-in start page
        QUrl ad;   // empty: the built-in banner
    };

    // profile: the one both panes keep their cookies, storage and cache in (and whose downloads the
    // area takes); null for the engine's default profile.
    BrowserArea(Pages pages, QWidget *host, QWebEngineProfile *profile = nullptr);

    // What the toolbar's hot spots do; a hot spot's click and the matching key both run it.
    enum class HotSpotAction { Back, Forward, Reload, Halt, Home, SavePicture };
    void run(HotSpotAction action);

    BrowserPane *mainPane() const { return wb; }
    BrowserPane *adPane() const { return webads; }
    QLabel *toolbar() const { return picBar; }
    QLabel *title() const { return labcap; }
    HotSpot *hotSpot(int index) const { return img[index]; }
    static constexpr int HotSpotCount = 6;

    QUrl homePage() const { return m_homePage; }
    QUrl adPage() const { return m_adPage; }

    // The load's stages that belong to the panes and the toolbar, in the order the load runs them.
    void bindNewWindow();  // new-window requests of the main pane open in the main pane
    void showToolTips();   // the hot spots' tips
    void openHomePage();   // the start page in the main pane
    void openAdPage();     // the banner in the banner pane
    void makeSilent();     // the main pane shows no dialogs of its own

    // Opens an address in the main pane (an empty one asks for nothing) and titles it.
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
    Downloads *m_downloads = nullptr;
};

} // namespace lorvik
