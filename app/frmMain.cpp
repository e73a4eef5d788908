#include "frmMain.h"

#include "Messages.h"

#include "Favourites.h"
#include "Geometry.h"
#include "NameTips.h"
#include "gethttp.h"

#include <ProgramFolder.h>
#include <modMain.h>

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>

namespace lorvik {

namespace {

const QString Caption = QStringLiteral("Lorvik");
const QString TitleText = QStringLiteral("Pelmara软件工作室");
const QString AllCaption = QStringLiteral("所有");
const QString FavouritesCaption = QStringLiteral("收藏");
const QString SongTi = QStringLiteral("宋体");

QRect twipsRect(int left, int top, int width, int height)
{
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

} // namespace

frmMain::frmMain(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    // Initialize: a copy that appeared since Main's own test ends here, silently.
    if (m_options.previousInstance && m_options.previousInstance())
        std::exit(0);
    m_splash.start(programFile(m_options.programFolder, SplashFileName));

    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(Caption);
    setWindowIcon(QIcon(QStringLiteral(":/icons/lorvik.svg")));
    buildControls();
    choosePages();
    setFocusOrder();

    // Normal (restored) size: the inside measures 14175 x 8610 twips, centred on the screen.
    resize(twipsToPixels(14175), twipsToPixels(8610));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

frmMain::~frmMain() = default;

void frmMain::buildControls()
{
    webads = new BrowserPane(this);
    webads->setObjectName(QStringLiteral("webads"));
    webads->setGeometry(twipsRect(0, 0, 19305, 900));
    webads->setAccessibleName(QStringLiteral("广告"));
    webads->setFocusPolicy(Qt::StrongFocus); // before its page exists too, so it has a place in the tab order

    picBar = new QLabel(this);
    picBar->setObjectName(QStringLiteral("picBar"));
    picBar->setGeometry(twipsRect(0, 900, 3735, 465));
    picBar->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picBar->setAccessibleName(QStringLiteral("工具栏"));
    showToolbarPicture();
    const std::array<int, 6> hotSpotLefts{0, 450, 1050, 1530, 2100, 2520};
    for (int i = 0; i < 6; ++i) {
        img[i] = new HotSpot(i, picBar);
        img[i]->setGeometry(twipsRect(hotSpotLefts[i], 60, 375, 375));
        connect(img[i], &HotSpot::clicked, this, [this, i] { handleHotSpotClick(i); });
    }

    labcap = new QLabel(this);
    labcap->setObjectName(QStringLiteral("labcap"));
    labcap->setGeometry(twipsRect(3840, 960, 7095, 375));
    labcap->setAlignment(Qt::AlignCenter);
    labcap->setAttribute(Qt::WA_TranslucentBackground);
    labcap->setFont(QFont(SongTi, 15));

    wb = new BrowserPane(this);
    wb->setObjectName(QStringLiteral("wb"));
    wb->setGeometry(twipsRect(2400, 1410, 9495, 7185));
    wb->setAccessibleName(QStringLiteral("网页"));
    wb->setFocusPolicy(Qt::StrongFocus);

    Frame1 = new QWidget(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(twipsRect(0, 1440, 2055, 375));
    m_optGroup = new QButtonGroup(this);
    m_optGroup->setExclusive(true);
    QFont optFont(SongTi);
    optFont.setPointSizeF(11.25);
    const std::array<QString, 2> optCaptions{AllCaption, FavouritesCaption};
    const std::array<int, 2> optLefts{0, 1200};
    for (int i = 0; i < 2; ++i) {
        opt[i] = new QPushButton(optCaptions[i], Frame1);
        opt[i]->setObjectName(QStringLiteral("opt_%1").arg(i));
        opt[i]->setCheckable(true);
        opt[i]->setGeometry(twipsRect(optLefts[i], 0, 855, 375));
        opt[i]->setFont(optFont);
        m_optGroup->addButton(opt[i], i);
    }
    // An option's Click runs when it becomes the selected one, by the user or by the load.
    connect(m_optGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            handleOptClick(id);
    });

    TVList = new QTreeWidget(this);
    TVList->setObjectName(QStringLiteral("TVList"));
    TVList->setGeometry(twipsRect(0, 1800, 2295, 6735));
    TVList->setHeaderHidden(true);
    TVList->setItemDelegate(new NameTipDelegate({}, TVList));
    TVList->setAccessibleName(QStringLiteral("报纸目录"));
    TVList->viewport()->installEventFilter(this);

    lstSC = new QListWidget(this);
    lstSC->setObjectName(QStringLiteral("lstSC"));
    lstSC->setGeometry(twipsRect(0, 1800, 2295, 6720));
    lstSC->setSelectionMode(QAbstractItemView::SingleSelection);
    // A row shows the favourite's name; the spaces and the index after it stay in the item's text.
    lstSC->setItemDelegate(new NameTipDelegate(&favouriteName, lstSC));
    lstSC->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstSC->setAccessibleName(QStringLiteral("收藏夹"));
    lstSC->viewport()->installEventFilter(this);
    // An item becoming the selected one, by the pointer, the keyboard or the load, opens it.
    connect(lstSC, &QListWidget::itemSelectionChanged, this, &frmMain::handleFavClick);

    // Only receives the notification icon's events; it lies under the main pane and draws nothing.
    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(twipsRect(10320, 5880, 375, 615));
    Picture1->lower();
}

void frmMain::setFocusOrder()
{
    // Picture1 and picBar take no focus of their own (one only receives the tray's events, the
    // other only shows the bar's picture): the keyboard reaches the hot spots on the bar instead.
    QList<QWidget *> order{TVList, lstSC, opt[1], opt[0], wb, webads};
    for (HotSpot *spot : img)
        order.append(spot);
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

void frmMain::setPathsStage()
{
    modMain::CatalogPath = programFile(m_options.programFolder, CatalogFileName);
    modMain::ConfigPath = programFile(m_options.programFolder, ConfigFileName);
}

void frmMain::titleStage()
{
    labcap->setText(TitleText);
}

void frmMain::endSplashStage()
{
    m_splash.end();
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
    if (sizes.tvListHeight)
        TVList->resize(TVList->width(), twipsToPixels(*sizes.tvListHeight));
    if (sizes.lstScHeight)
        lstSC->resize(lstSC->width(), twipsToPixels(*sizes.lstScHeight));
    if (sizes.wbHeight)
        wb->resize(wb->width(), twipsToPixels(*sizes.wbHeight));
    if (sizes.wbWidth)
        wb->resize(twipsToPixels(*sizes.wbWidth), wb->height());
    if (sizes.labcapWidth)
        labcap->resize(twipsToPixels(*sizes.labcapWidth), labcap->height());
}

void frmMain::closeEvent(QCloseEvent *event)
{
    if (!m_closing) {
        QMessageBox box(QMessageBox::NoIcon, MessageTitle, ExitQuestion,
                        QMessageBox::Ok | QMessageBox::Cancel, this);
        box.setDefaultButton(QMessageBox::Ok);
        if (box.exec() != QMessageBox::Ok) {
            event->ignore();
            return;
        }
        m_closing = true;
        finishRun();
    }
    event->accept();
    Q_EMIT unloaded();
}

void frmMain::finishRun()
{
    removeTrayIcon();
    WriteSet();
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::MouseButtonPress;
    const bool release = event->type() == QEvent::MouseButtonRelease;
    if (!press && !release)
        return QWidget::eventFilter(watched, event);
    const auto *mouse = static_cast<QMouseEvent *>(event);
    if (watched == TVList->viewport() && release) {
        handleTreeMouseUp(mouse->button());
    } else if (watched == lstSC->viewport()) {
        if (press && mouse->button() == Qt::RightButton)
            return true; // a right click leaves the selection where it is
        if (press)
            m_favRowAtPress = selectedFavourite() ? lstSC->row(selectedFavourite()) : -1;
        else
            handleFavMouseUp(mouse->button(), mouse->position().toPoint());
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lorvik
