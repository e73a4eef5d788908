#include "frmMain.h"

#include "ToolbarPicture.h"

#include <QLabel>

namespace lorvik {

namespace {

// The two pages built into the program; each is used wherever its page is meant.
const QUrl HomePageAddress(QStringLiteral("qrc:/pages/home.html"));
const QUrl AdPageAddress(QStringLiteral("qrc:/pages/ad.html"));

// The hot spots' tips, in the order of their indices.
const QString ToolTipsText = QStringLiteral("后退,前进,刷新,停止,主页,保存图片");

enum HotSpotIndex { Back, Forward, Reload, Halt, Home, SavePicture };

// Whether a new-window request names a page worth showing in place of the current one. A blank
// window (about:blank, or about:blank#blocked, which the engine puts in place of a script
// address) has nothing to show and would only throw the reader's page away; a page-made data:
// document is one the engine refuses to open from a page as a page of its own, and a script
// address would run inside whatever the pane shows, on behalf of another page.
bool isPageAddress(const QUrl &url)
{
    static const QStringList refused{QStringLiteral("about"), QStringLiteral("data"),
                                     QStringLiteral("javascript")};
    return !url.isEmpty() && !refused.contains(url.scheme(), Qt::CaseInsensitive);
}

} // namespace

void frmMain::choosePages()
{
    m_homePage = m_options.homePage.isEmpty() ? HomePageAddress : m_options.homePage;
    m_adPage = m_options.adPage.isEmpty() ? AdPageAddress : m_options.adPage;
}

void frmMain::showToolbarPicture()
{
    picBar->setPixmap(toolbarPicture());
}

void frmMain::bindNewWindowStage()
{
    // From here on a page of the main pane that asks for a new window gets its address opened in
    // the main pane instead; until now the engine's own rule applied (no window opens).
    connect(wb, &BrowserPane::newWindowRequested, this, &frmMain::handleNewWindow, Qt::UniqueConnection);
}

void frmMain::toolTipsStage()
{
    const QStringList tips = ToolTipsText.split(QLatin1Char(','));
    for (qsizetype i = 0; i < tips.size() && i < qsizetype(img.size()); ++i)
        img[i]->setTip(tips[i]);
}

void frmMain::homePageStage()
{
    wb->Navigate2(m_homePage.toString());
}

void frmMain::adPageStage()
{
    webads->Navigate2(m_adPage.toString());
}

void frmMain::silentStage()
{
    wb->setSilent(true);
}

// The request is not opened anywhere, so no window appears; the address alone is loaded in the
// main pane, as a plain request: a form's posted data and its target name stay behind.
void frmMain::handleNewWindow(const QUrl &url)
{
    if (!isPageAddress(url))
        return;
    wb->Navigate(url.toString());
}

void frmMain::handleHotSpotClick(int index)
{
    switch (index) {
    case Back:
        wb->GoBack();
        break;
    case Forward:
        wb->GoForward();
        break;
    case Reload:
        wb->Refresh();
        break;
    case Halt:
        wb->Stop();
        break;
    case Home:
        wb->Navigate2(m_homePage.toString());
        break;
    case SavePicture:
        captureAction();
        break;
    default:
        break;
    }
}

} // namespace lorvik
