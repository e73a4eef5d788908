#include "frmMain.h"

#include "Accessibility.h"
#include "BrowserArea.h"
#include "CatalogView.h"
#include "FavouritesView.h"
#include "FindBar.h"
#include "Geometry.h"
#include "Logging.h"
#include "Messages.h"
#include "PageCapture.h"
#include "PageKeys.h"
#include "PageMenu.h"
#include "PageZoom.h"
#include "ReaderMode.h"
#include "TrayIcon.h"

#include <CodePage936.h>
#include <NewspaperAddress.h>
#include <ProgramFolder.h>
#include <modMain.h>

#include <QAction>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

#include <tuple>

#include <algorithm>

namespace lorvik {

namespace {

const QString Caption = QStringLiteral("Lorvik");
const QString TitleText = QStringLiteral("Pelmara软件工作室");

void placeInTwips(QWidget *control, int left, int top, int width, int height)
{
    control->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

} // namespace

frmMain::frmMain(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    // Initialize: the splash shows while the window is built and loaded.
    m_splash.start(programFile(m_options.programFolder, SplashFileName));

    installAccessibleInterfaces();
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(Caption);
    setWindowIcon(QIcon(QStringLiteral(":/icons/lorvik.svg")));

    m_browser = new BrowserArea({.home = m_options.homePage, .ad = m_options.adPage}, this, m_options.profile);
    m_favourites = new FavouritesView(this);
    m_catalog = new CatalogView(this);
    m_tray = new TrayIcon(this);
    m_capture = new PageCapture(this, m_browser->mainPane(), m_options.programFolder);
    m_zoom = new PageZoom(m_browser->mainPane(), this);
    m_find = new FindBar(m_browser->mainPane(), this);
    // The pane owns its menu's part.
    new PageMenu(m_browser->mainPane(), m_options.openInBrowser);
    m_keys = new PageKeys(this, m_browser->mainPane());
    m_reader = new ReaderMode(this, m_browser->mainPane());

    connect(m_catalog, &CatalogView::newspaperChosen, this,
            [this](qint16 index, const QString &name) { openNewspaper(index, name); });
    connect(m_catalog, &CatalogView::favouriteRequested, m_favourites, &FavouritesView::add);
    connect(m_favourites, &FavouritesView::favouriteOpened, this, &frmMain::openNewspaper);
    connect(m_favourites, &FavouritesView::viewChosen, m_catalog->tree(), &QWidget::setVisible);
    connect(m_browser, &BrowserArea::captureRequested, m_capture, &PageCapture::capture);
    connect(m_find, &FindBar::openChanged, this, &frmMain::applyResizeRules);
    bindPageKeys();

    layOutControls();
    setFocusOrder();

    // Normal (restored) size: the inside measures 14175 x 8610 twips, centred on the screen.
    resize(twipsToPixels(14175), twipsToPixels(8610));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

frmMain::~frmMain() = default;

QUrl frmMain::homePage() const
{
    return m_browser->homePage();
}

QUrl frmMain::adPage() const
{
    return m_browser->adPage();
}

void frmMain::layOutControls()
{
    placeInTwips(m_browser->adPane(), 0, 0, 19305, 900);
    placeInTwips(m_browser->toolbar(), 0, 900, 3735, 465);
    placeInTwips(m_browser->title(), 3840, 960, 7095, 375);
    placeInTwips(m_browser->mainPane(), 2400, 1410, 9495, 7185);
    placeInTwips(m_favourites->viewButtons(), 0, 1440, 2055, 375);
    placeInTwips(m_catalog->tree(), 0, 1800, 2295, 6735);
    placeInTwips(m_favourites->list(), 0, 1800, 2295, 6720);
    placeInTwips(m_tray->receiver(), 10320, 5880, 375, 615);
    m_tray->receiver()->lower();
}

void frmMain::setFocusOrder()
{
    // Picture1 and picBar take no focus of their own (one only receives the tray's events, the
    // other only shows the bar's picture): the keyboard reaches the hot spots on the bar instead.
    QList<QWidget *> order{m_catalog->tree(),       m_favourites->list(),   m_favourites->viewButton(1),
                           m_favourites->viewButton(0), m_browser->mainPane(), m_find,
                           m_browser->adPane()};
    for (int i = 0; i < BrowserArea::HotSpotCount; ++i)
        order.append(m_browser->hotSpot(i));
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void frmMain::bindPageKeys()
{
    using Action = BrowserArea::HotSpotAction;
    const auto toolbar = [this](Action action) { return [this, action] { m_browser->run(action); }; };
    m_keys->bind(PageKey::Back, toolbar(Action::Back));
    m_keys->bind(PageKey::Forward, toolbar(Action::Forward));
    m_keys->bind(PageKey::Reload, toolbar(Action::Reload));
    m_keys->bind(PageKey::Home, toolbar(Action::Home));
    QAction *stop = m_keys->bind(PageKey::Stop, [this] {
        if (m_find->isOpen())
            m_find->closeBar();
        else
            m_browser->run(Action::Halt);
    });
    // In the reader view the zoom keys change its text size, which the reading settings keep.
    m_keys->bind(PageKey::ZoomIn, [this] {
        if (m_reader->isShowing())
            m_reader->changeTextSize(1);
        else
            m_zoom->zoomIn();
    });
    m_keys->bind(PageKey::ZoomOut, [this] {
        if (m_reader->isShowing())
            m_reader->changeTextSize(-1);
        else
            m_zoom->zoomOut();
    });
    m_keys->bind(PageKey::ZoomReset, [this] { m_zoom->reset(); });
    m_keys->bind(PageKey::Find, [this] { m_find->openBar(); });
    m_keys->bind(PageKey::FindNext, [this] { m_find->findNext(); });
    m_keys->bind(PageKey::FindPrevious, [this] { m_find->findPrevious(); });
    m_reader->setToggleAction(m_keys->bind(PageKey::Reader, [this] { m_reader->toggle(); }));

    // Esc is taken only while there is a load to stop or a find bar to close; at any other time it
    // reaches the focused widget, so a page's own dialogs and fields still get it.
    const auto updateStop = [this, stop] {
        stop->setEnabled(m_find->isOpen() || m_browser->mainPane()->isLoading());
    };
    updateStop();
    connect(m_browser->mainPane(), &QWebEngineView::loadStarted, this, updateStop);
    connect(m_browser->mainPane(), &QWebEngineView::loadFinished, this, updateStop);
    connect(m_find, &FindBar::openChanged, this, updateStop);
}

void frmMain::Load()
{
    setPathsStage();
    loadCatalogStage();
    loadFavouritesStage();
    addTrayIconStage();
    viewChoiceStage();
    bindNewWindowStage();
    toolTipsStage();
    titleStage();
    homePageStage();
    adPageStage();
    silentStage();
    endSplashStage();
    keyTableStage();
}

// The program-wide paths are set here and read only by this window, which hands them to its parts.
void frmMain::setPathsStage()
{
    modMain::CatalogPath = programFile(m_options.programFolder, CatalogFileName);
    modMain::ConfigPath = programFile(m_options.programFolder, ConfigFileName);
}

void frmMain::loadCatalogStage()
{
    m_catalog->load(modMain::CatalogPath);
}

void frmMain::loadFavouritesStage()
{
    m_favourites->load(modMain::ConfigPath);
    // The sites' zoom levels and the reading settings are settings too, read with the favourites.
    m_zoom->load(modMain::ConfigPath);
    m_reader->load(modMain::ConfigPath);
}

void frmMain::addTrayIconStage()
{
    if (m_options.trayIcon)
        m_tray->add();
}

void frmMain::viewChoiceStage()
{
    m_favourites->restoreView(modMain::ConfigPath);
}

void frmMain::bindNewWindowStage()
{
    m_browser->bindNewWindow();
}

void frmMain::toolTipsStage()
{
    m_browser->showToolTips();
}

void frmMain::titleStage()
{
    m_browser->setTitle(TitleText);
}

void frmMain::homePageStage()
{
    m_browser->openHomePage();
}

void frmMain::adPageStage()
{
    m_browser->openAdPage();
}

void frmMain::silentStage()
{
    m_browser->makeSilent();
}

void frmMain::endSplashStage()
{
    m_splash.end();
}

void frmMain::keyTableStage()
{
    m_keyTable.fill();
}

void frmMain::openNewspaper(std::optional<qint16> index, const QString &name)
{
    // Until the key table is filled gethttp gives empty text, and an empty address asks for nothing.
    // Only a web page is opened: a script address would run in the site on screen.
    if (index) {
        const QString address = fromCp936(gethttp(*index, modMain::CatalogPath, m_keyTable));
        const QUrl url = newspaperUrl(address);
        if (!url.isEmpty())
            m_browser->open(url.toString());
        else if (!address.isEmpty())
            qCWarning(lcApp) << "newspaper" << *index << "not opened: not an http or https address"
                             << address;
    }
    m_browser->setTitle(name);
}

void frmMain::WriteSet()
{
    // Every part that keeps something in config.ini adds its values here; one replacement writes all.
    std::vector<ProfileWrite> writes = m_favourites->settingsWrites();
    for (const std::vector<ProfileWrite> &part : {m_zoom->settingsWrites(), m_reader->settingsWrites()})
        writes.insert(writes.end(), part.begin(), part.end());
    // A failed write keeps the old file whole; the profile writer logs the path and the system's
    // reason, and the run ends all the same.
    std::ignore = writeProfileStrings(modMain::ConfigPath, writes);
}

void frmMain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyResizeRules();
}

void frmMain::applyResizeRules()
{
    const QRect outer = frameGeometry();
    const ResizeResult sizes = resizeRules(pixelsToTwips(outer.width()), pixelsToTwips(outer.height()));
    const auto setHeight = [](QWidget *control, std::optional<int> twips) {
        if (twips)
            control->resize(control->width(), twipsToPixels(*twips));
    };
    const auto setWidth = [](QWidget *control, std::optional<int> twips) {
        if (twips)
            control->resize(twipsToPixels(*twips), control->height());
    };
    // The find bar, while open, takes its height from the bottom of the main pane.
    const int findBar = m_find->isOpen() ? FindBar::HeightTwips : 0;
    const auto lessFindBar = [findBar](std::optional<int> twips) {
        return twips ? std::optional(std::max(0, *twips - findBar)) : std::nullopt;
    };
    setHeight(m_catalog->tree(), sizes.tvListHeight);
    setHeight(m_favourites->list(), sizes.lstScHeight);
    setHeight(m_browser->mainPane(), lessFindBar(sizes.wbHeight));
    setWidth(m_browser->mainPane(), sizes.wbWidth);
    setWidth(m_browser->title(), sizes.labcapWidth);
    const QRect pane = m_browser->mainPane()->geometry();
    m_find->setGeometry(pane.left(), pane.bottom() + 1, pane.width(), twipsToPixels(FindBar::HeightTwips));
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (!m_closing) {
        if (!askExit(this)) {
            event->ignore();
            return;
        }
        m_closing = true;
        finishRun();
    }
    event->accept();
    Q_EMIT unloaded();
}

void frmMain::endSession()
{
    // The session ends or the process is asked to terminate: save as a confirmed close would,
    // without asking.
    if (m_closing)
        return;
    m_closing = true;
    finishRun();
    hide();
    Q_EMIT unloaded();
}

void frmMain::finishRun()
{
    m_tray->remove();
    WriteSet();
}

} // namespace lorvik
