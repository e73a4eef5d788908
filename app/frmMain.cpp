#include "frmMain.h"

#include "BrowserArea.h"
#include "CatalogView.h"
#include "FavouritesView.h"
#include "Geometry.h"
#include "Logging.h"
#include "Messages.h"
#include "PageCapture.h"
#include "ReaderMode.h"
#include "TrayIcon.h"

#include <CodePage936.h>
#include <ProgramFolder.h>
#include <modMain.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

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

    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(Caption);
    setWindowIcon(QIcon(QStringLiteral(":/icons/lorvik.svg")));

    m_browser = new BrowserArea({.home = m_options.homePage, .ad = m_options.adPage}, this);
    m_favourites = new FavouritesView(this);
    m_catalog = new CatalogView(this);
    m_tray = new TrayIcon(this);
    m_capture = new PageCapture(this, m_browser->mainPane(), m_options.programFolder);
    m_reader = new ReaderMode(this, m_browser->mainPane());

    connect(m_catalog, &CatalogView::newspaperChosen, this,
            [this](qint16 index, const QString &name) { openNewspaper(index, name); });
    connect(m_catalog, &CatalogView::favouriteRequested, m_favourites, &FavouritesView::add);
    connect(m_favourites, &FavouritesView::favouriteOpened, this, &frmMain::openNewspaper);
    connect(m_favourites, &FavouritesView::viewChosen, m_catalog->tree(), &QWidget::setVisible);
    connect(m_browser, &BrowserArea::captureRequested, m_capture, &PageCapture::capture);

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
                           m_favourites->viewButton(0), m_browser->mainPane(), m_browser->adPane()};
    for (int i = 0; i < BrowserArea::HotSpotCount; ++i)
        order.append(m_browser->hotSpot(i));
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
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
    if (index)
        m_browser->open(fromCp936(gethttp(*index, modMain::CatalogPath, m_keyTable)));
    m_browser->setTitle(name);
}

void frmMain::WriteSet()
{
    // Every part that keeps something in config.ini adds its values here; one replacement writes all.
    std::vector<ProfileWrite> writes = m_favourites->settingsWrites();
    for (ProfileWrite &write : m_reader->settingsWrites())
        writes.push_back(std::move(write));
    if (!writeProfileStrings(modMain::ConfigPath, writes))
        qCWarning(lcApp) << "settings not saved, the old file stays:" << modMain::ConfigPath;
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
    setHeight(m_catalog->tree(), sizes.tvListHeight);
    setHeight(m_favourites->list(), sizes.lstScHeight);
    setHeight(m_browser->mainPane(), sizes.wbHeight);
    setWidth(m_browser->mainPane(), sizes.wbWidth);
    setWidth(m_browser->title(), sizes.labcapWidth);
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
