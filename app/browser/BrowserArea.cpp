#include "BrowserArea.h"

#include "AdBlock.h"
#include "Downloads.h"
#include "FindBar.h"
#include "Geometry.h"
#include "LoadProgress.h"
#include "PageKeys.h"
#include "PageMenu.h"
#include "PagePrint.h"
#include "PageZoom.h"
#include "PaneHost.h"
#include "ReaderMode.h"
#include "SimplifiedPage.h"
#include "ToolbarPicture.h"
#include "WebAddress.h"

#include <QAction>
#include <QFont>
#include <QLabel>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace lorvik {

namespace {

// The two pages built into the program; each is used wherever its page is meant.
const QUrl HomePageAddress(QStringLiteral("qrc:/pages/home.html"));
const QUrl AdPageAddress(QStringLiteral("qrc:/pages/ad.html"));

using HotSpotAction = BrowserArea::HotSpotAction;

// The hot spots, in the order of their indices: where each sits on the toolbar (its left edge in
// twips; all are 375 twips square, 60 below the bar's top), its tip and what it does.
struct HotSpotRow
{
    int left;
    const char *tip;
    HotSpotAction action;
};
constexpr std::array<HotSpotRow, BrowserArea::HotSpotCount> HotSpots{{
    {0, "后退", HotSpotAction::Back},
    {450, "前进", HotSpotAction::Forward},
    {1050, "刷新", HotSpotAction::Reload},
    {1530, "停止", HotSpotAction::Halt},
    {2100, "主页", HotSpotAction::Home},
    {2520, "保存图片", HotSpotAction::SavePicture},
}};
constexpr int HotSpotTop = 60;
constexpr int HotSpotSize = 375;

// The toolbar's keys, run by the same code as its hot spots.
const PageKeys::Binding<BrowserArea> ToolbarKeys[] = {
    {{"keyBack", "后退", {BackKey}}, &BrowserArea::goBack},
    {{"keyForward", "前进", {ForwardKey}}, &BrowserArea::goForward},
    {{"keyReload", "刷新", {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R)}}, &BrowserArea::reload},
    {{"keyHome", "主页", {QKeySequence(Qt::ALT | Qt::Key_Home)}}, &BrowserArea::goHome},
};
// Esc stops a load, and is the page's own while nothing loads.
const PageKeyRow StopKey{"keyStop", "停止", {QKeySequence(Qt::Key_Escape)}};

} // namespace

BrowserArea::BrowserArea(Pages pages, QWidget *host, PageKeys *keys, QWebEngineProfile *profile,
                         BrowserOpener openInBrowser, QString filtersPath)
    : QObject(host),
      m_homePage(pages.home.isEmpty() ? HomePageAddress : pages.home),
      m_adPage(pages.ad.isEmpty() ? AdPageAddress : pages.ad)
{
    if (!profile)
        profile = QWebEngineProfile::defaultProfile();
    webads = new BrowserPane(host, profile);
    webads->setObjectName(QStringLiteral("webads"));
    webads->setAccessibleName(QStringLiteral("广告"));
    webads->setFocusPolicy(Qt::StrongFocus); // before its page exists too, so it has a place in the tab order

    picBar = new QLabel(host);
    picBar->setObjectName(QStringLiteral("picBar"));
    picBar->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picBar->setAccessibleName(QStringLiteral("工具栏"));
    picBar->setPixmap(toolbarPicture());
    for (int i = 0; i < HotSpotCount; ++i) {
        img[i] = new HotSpot(i, picBar);
        img[i]->setGeometry(twipsToPixels(HotSpots[i].left), twipsToPixels(HotSpotTop),
                            twipsToPixels(HotSpotSize), twipsToPixels(HotSpotSize));
        connect(img[i], &HotSpot::clicked, this, [this, i] { handleHotSpotClick(i); });
    }

    labcap = new QLabel(host);
    labcap->setObjectName(QStringLiteral("labcap"));
    labcap->setAlignment(Qt::AlignCenter);
    labcap->setAttribute(Qt::WA_TranslucentBackground);
    labcap->setFont(QFont(QStringLiteral("宋体"), 15));

    wb = new BrowserPane(host, profile);
    wb->setObjectName(QStringLiteral("wb"));
    wb->setAccessibleName(QStringLiteral("网页"));
    wb->setFocusPolicy(Qt::StrongFocus);
    // A PDF opens in the main pane with the engine's own viewer, which is a plug-in to the engine.
    wb->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    wb->settings()->setAttribute(QWebEngineSettings::PdfViewerEnabled, true);

    // The title names the page under it: screen readers learn so from the label's buddy.
    labcap->setBuddy(wb);

    // The main pane's features, each with its keys; the page menu shows their items in its own order.
    m_paneHost = new PaneHost(wb, labcap);
    m_downloads = new Downloads(profile, {wb->page(), webads->page()}, m_paneHost, host);
    m_menu = new PageMenu(wb, std::move(openInBrowser));
    m_zoom = new PageZoom(wb, m_paneHost, keys);
    m_find = new FindBar(wb, host, m_paneHost, keys);
    m_reader = new ReaderMode(wb, m_paneHost, keys, m_menu);
    new SimplifiedPage(wb, m_menu);
    new PagePrint(wb, host, keys, m_menu);
    new LoadProgress(wb, host, m_paneHost);
    m_adBlock = new AdBlock(wb, labcap, m_menu, std::move(filtersPath));

    keys->setWheelPane(wb);
    keys->add(this, ToolbarKeys);
    // The engine knows when there is a load to stop.
    QAction *stop = keys->add(StopKey, this, [this] { halt(); });
    const QAction *engineStop = wb->pageAction(QWebEnginePage::Stop);
    stop->setEnabled(engineStop->isEnabled());
    connect(engineStop, &QAction::enabledChanged, stop, &QAction::setEnabled);
}

void BrowserArea::setPaneArea(const QRect &area)
{
    m_paneHost->setArea(area);
}

QRect BrowserArea::paneArea() const
{
    return m_paneHost->area();
}

void BrowserArea::loadSettings(const ProfileSnapshot &config)
{
    m_zoom->load(config);
    m_reader->load(config);
    m_adBlock->load(config);
}

std::vector<QWidget *> BrowserArea::paneFocusOrder() const
{
    return m_paneHost->focusOrder();
}

std::vector<const SettingsOwner *> BrowserArea::settingsOwners() const
{
    return {m_zoom, m_reader, m_adBlock};
}

void BrowserArea::bindNewWindow()
{
    // From here on a page of the main pane that asks for a new window gets its address opened in
    // the main pane instead; until now the engine's own rule applied (no window opens).
    connect(wb, &BrowserPane::newWindowRequested, this, &BrowserArea::handleNewWindow, Qt::UniqueConnection);
}

void BrowserArea::showToolTips()
{
    for (int i = 0; i < HotSpotCount; ++i)
        img[i]->setTip(QString::fromUtf8(HotSpots[i].tip));
}

void BrowserArea::openHomePage()
{
    wb->Navigate2(m_homePage.toString());
}

void BrowserArea::openAdPage()
{
    webads->Navigate2(m_adPage.toString());
}

void BrowserArea::makeSilent()
{
    wb->setSilent(true);
}

void BrowserArea::open(const QString &address)
{
    wb->Navigate2(address);
}

void BrowserArea::setTitle(const QString &text)
{
    // A label with a buddy takes "&" for the mark of a shortcut key; a title has none, and shows its
    // "&" as it is.
    labcap->setText(QString(text).replace(QLatin1Char('&'), QLatin1String("&&")));
}

// The request is not opened anywhere, so no window appears; the address alone is loaded in the
// main pane, as a plain request: a form's posted data and its target name stay behind.
//
// Only a web address is opened. A blank window (about:blank, or about:blank#blocked, which the engine
// puts in place of a script address) has nothing to show and would only throw the reader's page
// away; a page-made data: document is one the engine refuses to open from a page as a page of its
// own; a script address would run inside whatever the pane shows, on behalf of another page; and the
// program's own pages (qrc:) are never a page's to open.
void BrowserArea::handleNewWindow(const QUrl &url)
{
    if (!isWebAddress(url))
        return;
    wb->Navigate(url.toString());
}

void BrowserArea::handleHotSpotClick(int index)
{
    run(HotSpots[index].action);
}

void BrowserArea::run(HotSpotAction action)
{
    switch (action) {
    case HotSpotAction::Back:
        goBack();
        break;
    case HotSpotAction::Forward:
        goForward();
        break;
    case HotSpotAction::Reload:
        reload();
        break;
    case HotSpotAction::Halt:
        halt();
        break;
    case HotSpotAction::Home:
        goHome();
        break;
    case HotSpotAction::SavePicture:
        Q_EMIT captureRequested();
        break;
    }
}

void BrowserArea::goBack()
{
    wb->GoBack();
}

void BrowserArea::goForward()
{
    wb->GoForward();
}

void BrowserArea::reload()
{
    wb->Refresh();
}

void BrowserArea::halt()
{
    wb->Stop();
}

void BrowserArea::goHome()
{
    openHomePage();
}

} // namespace lorvik
