#include "frmMain.h"

#include "Accessibility.h"
#include "BrowserArea.h"
#include "ColumnView.h"
#include "Geometry.h"
#include "LeftColumn.h"
#include "Logging.h"
#include "Messages.h"
#include "PageCapture.h"
#include "PageKeys.h"
#include "NewspaperSearch.h"
#include "StartTrace.h"
#include "TrayIcon.h"

#include <CodePage936.h>
#include <NewspaperAddress.h>
#include <SettingsOwner.h>
#include <modMain.h>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QAbstractItemView>
#include <QPushButton>
#include <QScreen>

#include <functional>
#include <tuple>

namespace lorvik {

namespace {

const QString Caption = QStringLiteral("Lorvik");
const QString TitleText = QStringLiteral("Pelmara软件工作室");

QRect twipsRect(int left, int top, int width, int height)
{
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

void placeInTwips(QWidget *control, int left, int top, int width, int height)
{
    control->setGeometry(twipsRect(left, top, width, height));
}

} // namespace

frmMain::frmMain(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_files(programFiles(m_options.programFolder))
{
    // Initialize: the splash shows while the window is built and loaded.
    m_splash.start(m_files.splash);
    traceStart("window: splash started");

    installAccessibleInterfaces(staticMetaObject.className());
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(Caption);
    setWindowIcon(QIcon(QStringLiteral(":/icons/lorvik.svg")));

    m_keys = new PageKeys(this);
    traceStart("window: keys");
    m_browser = new BrowserArea({.home = m_options.homePage, .ad = m_options.adPage}, this, m_keys,
                                m_options.profile, m_options.openInBrowser, m_files.filters);
    traceStart("window: browser area");
    m_column = new LeftColumn(this, m_keys);
    traceStart("window: left column");
    m_tray = new TrayIcon(this);
    m_capture = new PageCapture(this, m_browser->mainPane(), m_files.capture);
    traceStart("window: tray, capture");
    m_settingsOwners = {m_column};
    for (const SettingsOwner *owner : m_browser->settingsOwners())
        m_settingsOwners.push_back(owner);

    connect(m_column, &LeftColumn::newspaperChosen, this, &frmMain::openNewspaper);
    connect(m_browser, &BrowserArea::captureRequested, m_capture, &PageCapture::capture);

    layOutControls();
    setFocusOrder();

    // Normal (restored) size: the inside measures 14175 x 8610 twips, centred on the screen.
    resize(twipsToPixels(14175), twipsToPixels(8610));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    traceStart("window: laid out");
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
    m_browser->setPaneArea(twipsRect(2400, 1410, 9495, 7185));
    placeInTwips(m_column->viewButtons(), 0, 1440, 2055, 375);
    for (const LeftColumn::View &view : m_column->views())
        placeInTwips(view.view->widget(), 0, 1800, 2295, view.place == LeftColumn::Place::Tree ? 6735 : 6720);
    // The search field lies over the top of the views, which leave it the room.
    placeInTwips(m_column->searchField(), 0, 1800, 2295, NewspaperSearch::HeightTwips);
    m_column->searchField()->raise();
    placeInTwips(m_tray->receiver(), 10320, 5880, 375, 615);
    m_tray->receiver()->lower();
}

void frmMain::setFocusOrder()
{
    // Picture1 and picBar take no focus of their own (one only receives the tray's events, the
    // other only shows the bar's picture): the keyboard reaches the hot spots on the bar instead.
    // The column's views in the order of their buttons, then the buttons from the last to the first.
    QList<QWidget *> order{m_column->searchField()};
    const std::vector<LeftColumn::View> &views = m_column->views();
    for (const LeftColumn::View &view : views)
        order.append(view.view->widget());
    for (auto view = views.rbegin(); view != views.rend(); ++view)
        order.append(view->button);
    for (QWidget *widget : m_browser->paneFocusOrder())
        order.append(widget);
    order.append(m_browser->adPane());
    for (int i = 0; i < BrowserArea::HotSpotCount; ++i)
        order.append(m_browser->hotSpot(i));
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void frmMain::Load()
{
    // The stages in their order, each one a step of a part; each one's end is marked for the
    // start-up benchmark.
    const struct
    {
        const char *name;
        std::function<void()> run;
    } stages[] = {
        // The window hands the paths of the program's files to its parts (programFiles); the
        // program-wide values keep them too.
        {"load: paths",
         [this] {
             modMain::CatalogPath = m_files.catalog;
             modMain::ConfigPath = m_files.config;
         }},
        {"load: catalog", [this] { m_column->loadCatalog(m_files.catalog); }},
        // config.ini is read once, here; every part that keeps settings takes its values from this
        // reading.
        {"load: config.ini, favourites",
         [this] {
             m_config = ProfileSnapshot::read(m_files.config);
             m_column->loadFavourites(m_config);
             m_browser->loadSettings(m_config);
         }},
        {"load: tray icon",
         [this] {
             if (m_options.trayIcon)
                 m_tray->add();
         }},
        {"load: view choice", [this] { m_column->restoreView(m_config); }},
        {"load: new windows", [this] { m_browser->bindNewWindow(); }},
        {"load: tooltips", [this] { m_browser->showToolTips(); }},
        {"load: title", [this] { m_browser->setTitle(TitleText); }},
        {"load: home page", [this] { m_browser->openHomePage(); }},
        {"load: banner page", [this] { m_browser->openAdPage(); }},
        {"load: silent", [this] { m_browser->makeSilent(); }},
        {"load: splash ended", [this] { m_splash.end(); }},
        {"load: key table", [this] { m_keyTable.fill(); }},
    };
    for (const auto &stage : stages) {
        stage.run();
        traceStart(stage.name);
    }
}

void frmMain::openNewspaper(std::optional<qint16> index, const QString &name)
{
    // Until the key table is filled gethttp gives empty text, and an empty address asks for nothing.
    // Only a web page is opened: a script address would run in the site on screen.
    if (index) {
        const QString address = fromCp936(gethttp(*index, m_files.catalog, m_keyTable));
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
    std::vector<ProfileWrite> writes;
    for (const SettingsOwner *owner : m_settingsOwners) {
        const std::vector<ProfileWrite> part = owner->settingsWrites();
        writes.insert(writes.end(), part.begin(), part.end());
    }
    // A failed write keeps the old file whole; the profile writer logs the path and the system's
    // reason, and the run ends all the same.
    std::ignore = writeProfileStrings(m_files.config, writes);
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
    for (const LeftColumn::View &view : m_column->views())
        setHeight(view.view->widget(), view.place == LeftColumn::Place::Tree ? sizes.tvListHeight : sizes.lstScHeight);
    // The main pane's area: the pane with whatever bars show over or under it.
    QRect pane = m_browser->paneArea();
    if (sizes.wbHeight)
        pane.setHeight(twipsToPixels(*sizes.wbHeight));
    if (sizes.wbWidth)
        pane.setWidth(twipsToPixels(*sizes.wbWidth));
    m_browser->setPaneArea(pane);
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
