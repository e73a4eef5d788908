#include "AdBlock.h"

#include "BrowserPane.h"
#include "Logging.h"
#include "PageMenu.h"
#include "PageTemplate.h"
#include "ResourceText.h"
#include "ScriptWorlds.h"
#include "WebAddress.h"

#include <FilterParser.h>

#include <QAction>
#include <QMenu>
#include <QRandomGenerator>
#include <QLabel>
#include <QUrlQuery>
#include <QWebEngineNavigationRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

namespace lorvik {

namespace {

const QString TurnOffText = QStringLiteral("在此网站停用广告过滤");
const QString TurnOnText = QStringLiteral("在此网站启用广告过滤");
const QString CountText = QStringLiteral("已拦截 %1 个广告和跟踪请求");
const QString BlockedTitle = QStringLiteral("已拦截此网页");
const QString BlockedText = QStringLiteral("广告过滤拦截了这个网址，因为它在广告和跟踪网站的名单上。");
const QString RuleText = QStringLiteral("拦截规则：%1（%2）");
const QString OpenOnceText = QStringLiteral("仍然打开这个网页");

// The blocked page's own address and the way its button comes back to the program.
const QUrl BlockedPageAddress(QStringLiteral("qrc:/blocked/page"));
const QString OpenOncePath = QStringLiteral("/blocked/open");
const QString TokenKey = QStringLiteral("token");

const QString HidingScriptName = QStringLiteral("lorvikHiding");
constexpr quint32 HidingWorld = quint32(ScriptWorld::Hiding);

// 128 random bits: what a page would have to guess to press the blocked page's button itself.
QString openOnceToken()
{
    quint32 bits[4];
    QRandomGenerator::system()->fillRange(bits);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bits), sizeof bits).toHex());
}

filter::ResourceType typeOf(QWebEngineUrlRequestInfo::ResourceType type)
{
    using Info = QWebEngineUrlRequestInfo;
    using filter::ResourceType;
    switch (type) {
    case Info::ResourceTypeMainFrame:
        return ResourceType::Document;
    case Info::ResourceTypeSubFrame:
        return ResourceType::Subdocument;
    case Info::ResourceTypeStylesheet:
        return ResourceType::Stylesheet;
    case Info::ResourceTypeScript:
        return ResourceType::Script;
    case Info::ResourceTypeImage:
    case Info::ResourceTypeFavicon:
        return ResourceType::Image;
    case Info::ResourceTypeFontResource:
        return ResourceType::Font;
    case Info::ResourceTypeMedia:
        return ResourceType::Media;
    case Info::ResourceTypeXhr:
        return ResourceType::XmlHttpRequest;
    case Info::ResourceTypePing:
    case Info::ResourceTypeCspReport:
        return ResourceType::Ping;
    case Info::ResourceTypeWebSocket:
        return ResourceType::WebSocket;
    default:
        return ResourceType::Other;
    }
}

// Adds the hiding style sheet to the document as soon as it has a root element, and again whenever
// the page's own scripts take it away.
const char HidingScript[] = R"JS(
(function (css) {
  'use strict';
  if (window.lorvikHiding)
    return;
  window.lorvikHiding = true;
  var style = document.createElement('style');
  style.textContent = css;
  var watched = null;
  var observer = new MutationObserver(place);
  function place() {
    var root = document.documentElement;
    if (!root)
      return;
    if (watched !== root) {
      observer.observe(root, { childList: true });
      watched = root;
    }
    if (style.parentNode !== root)
      root.appendChild(style);
  }
  observer.observe(document, { childList: true });
  place();
})
)JS";

QString blockedPage(const QUrl &address, const QString &rule, const QString &list, const QString &token)
{
    static const QString page = resourceText(QStringLiteral(":/pages/blocked.html"));
    QUrl open(QStringLiteral("qrc:") + OpenOncePath);
    open.setQuery({{TokenKey, token}});
    return fillTemplate(page, {{QStringLiteral("title"), BlockedTitle},
                               {QStringLiteral("text"), BlockedText},
                               {QStringLiteral("address"), address.toString()},
                               {QStringLiteral("rule"), RuleText.arg(rule, list)},
                               {QStringLiteral("open"), open.toString(QUrl::FullyEncoded)},
                               {QStringLiteral("openText"), OpenOnceText}});
}

} // namespace

class AdBlock::Interceptor : public QWebEngineUrlRequestInterceptor
{
public:
    explicit Interceptor(AdBlock *owner) : QWebEngineUrlRequestInterceptor(owner), m_owner(owner) {}
    void interceptRequest(QWebEngineUrlRequestInfo &info) override { m_owner->interceptRequest(info); }

private:
    AdBlock *m_owner;
};

AdBlock::AdBlock(BrowserPane *page, QLabel *title, PageMenu *menu, QString filtersPath)
    : QObject(page), m_page(page), m_title(title), m_filtersPath(std::move(filtersPath))
{
    m_interceptor = new Interceptor(this);
    // The main pane's page only: the banner pane is the program's own and never filtered.
    m_webPage = m_page->page();
    m_webPage->setUrlRequestInterceptor(m_interceptor);
    menu->addItems(PageMenu::Group::Site, this, [this](QMenu *shown) { return menuItems(shown); });
    connect(m_page->page(), &QWebEnginePage::navigationRequested, this, &AdBlock::handleNavigationRequest);
    // The engine gives a script changed while a navigation is under way to the next document only:
    // the document that navigation makes gets it as soon as it is there, once (the script knows).
    // The script is the size of the style sheet: the document is asked first whether it has it.
    connect(m_page, &QWebEngineView::urlChanged, this, [this] {
        if (m_hidingScript.isEmpty())
            return;
        const QPointer<QWebEnginePage> page = m_page->page();
        const QPointer<AdBlock> self = this;
        const QString script = m_hidingScript;
        page->runJavaScript(QStringLiteral("!!window.lorvikHiding"), HidingWorld,
                            [self, page, script](const QVariant &placed) {
                                if (!placed.toBool() && self && page && script == self->m_hidingScript)
                                    page->runJavaScript(script, HidingWorld);
                            });
    });
}

AdBlock::~AdBlock()
{
    // The pane may be going too, its page first or after this: only a page still there is told.
    if (m_webPage)
        m_webPage->setUrlRequestInterceptor(nullptr);
}

void AdBlock::load(const ProfileSnapshot &config)
{
    m_sites.load(config);
}

std::vector<ProfileWrite> AdBlock::settingsWrites() const
{
    return m_sites.writes();
}

// Read the first time a web page needs it: the start shows the program's own pages first.
const filter::FilterSet *AdBlock::filters()
{
    if (!m_loadTried) {
        m_loadTried = true;
        // A missing or unusable file is logged by the filter library, with its reason.
        m_filters = filter::FilterSet::load(m_filtersPath);
    }
    return m_filters ? &*m_filters : nullptr;
}

bool AdBlock::isOnFor(const QUrl &page) const
{
    return m_sites.isOn(page.host());
}

void AdBlock::setOnFor(const QUrl &page, bool on)
{
    m_sites.setOn(page.host(), on);
    updateHidingScript(page);
    m_page->Refresh();
}

void AdBlock::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    const QUrl url = info.requestUrl();
    const bool mainFrame = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    if (mainFrame) {
        m_blocked = 0;
        tellCount();
    }
    if (!isFilteredAddress(url))
        return;
    const QUrl page = mainFrame ? url : info.firstPartyUrl();
    if (!m_sites.isOn(page.host()))
        return;
    const filter::FilterSet *lists = filters();
    if (!lists)
        return;
    if (mainFrame) {
        if (m_openOnce.remove(url))
            return;
        // A page is refused for an explicit rule for pages, or when its whole site is an ad site.
        filter::Verdict verdict = lists->match(url, QUrl(), filter::ResourceType::Document);
        if (!verdict.blocked()) {
            const filter::Verdict site = lists->match(url, url, filter::ResourceType::Other);
            if (site.blocked() && filter::isWholeSiteRule(site.rule()))
                verdict = site;
        }
        if (verdict.blocked()) {
            info.block(true);
            qCInfo(lcBrowser) << "adblock: page blocked" << url.toString() << "by" << verdict.rule();
            QMetaObject::invokeMethod(
                this, [this, url, verdict] { showBlockedPage(url, verdict); }, Qt::QueuedConnection);
        }
        return;
    }
    const filter::Verdict verdict = lists->match(url, page, typeOf(info.resourceType()));
    if (!verdict.blocked())
        return;
    info.block(true);
    ++m_blocked;
    tellCount();
}

void AdBlock::tellCount()
{
    const QString text = m_blocked > 0 ? CountText.arg(m_blocked) : QString();
    m_title->setToolTip(text);
    m_title->setAccessibleDescription(text);
    Q_EMIT blockedCountChanged(m_blocked);
}

// The page's button is the only way to open the address anyway: it carries a token made for this
// address now, which no other page can read (the blocked page is of another origin), and which opens
// it once, from the blocked page only.
void AdBlock::showBlockedPage(const QUrl &address, const filter::Verdict &verdict)
{
    m_offer = OpenOnceOffer{openOnceToken(), address};
    m_page->setHtml(blockedPage(address, verdict.rule(), verdict.list(), m_offer->token), BlockedPageAddress);
}

void AdBlock::handleNavigationRequest(QWebEngineNavigationRequest &request)
{
    if (!request.isMainFrame())
        return;
    const QUrl url = request.url();
    if (url.scheme() == QLatin1String("qrc") && url.path() == OpenOncePath) {
        request.reject();
        const QString token = QUrlQuery(url).queryItemValue(TokenKey, QUrl::FullyDecoded);
        const bool fromBlockedPage = m_page->url() == BlockedPageAddress;
        if (!m_offer || !fromBlockedPage || token.isEmpty() || token != m_offer->token) {
            qCInfo(lcBrowser) << "adblock: a request to open a blocked address was not the blocked page's own";
            return;
        }
        const QUrl target = std::exchange(m_offer, std::nullopt)->address;
        if (!isWebAddress(target))
            return;
        QMetaObject::invokeMethod(
            this,
            [this, target] {
                m_openOnce.insert(target);
                m_page->Navigate(target.toString());
            },
            Qt::QueuedConnection);
        return;
    }
    updateHidingScript(url);
}

// The page about to open gets the hiding rules of its site (and the generic ones), or none where the
// reader turned the filter off.
void AdBlock::updateHidingScript(const QUrl &page)
{
    // Pages of one site in a row keep the script they have: it is made, and handed to the engine
    // (which sends it to the page's process), only when the site or its switch changes.
    const bool on = isWebAddress(page) && m_sites.isOn(page.host());
    const QString host = on ? page.host() : QString();
    QWebEngineScriptCollection &scripts = m_page->page()->scripts();
    if (m_hidingMade && host == m_hidingHost &&
        (m_hidingScript.isEmpty() || !scripts.find(HidingScriptName).isEmpty()))
        return;
    m_hidingMade = true;
    m_hidingHost = host;
    for (const QWebEngineScript &old : scripts.find(HidingScriptName))
        scripts.remove(old);
    m_hidingScript.clear();
    if (!on)
        return;
    const filter::FilterSet *lists = filters();
    const QString css = lists ? lists->hidingCss(page.host()) : QString();
    if (css.isEmpty())
        return;
    QWebEngineScript script;
    script.setName(HidingScriptName);
    script.setWorldId(HidingWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setRunsOnSubFrames(false);
    m_hidingScript = QString::fromUtf8(HidingScript) + u'(' + jsStringLiteral(css) + u')';
    script.setSourceCode(m_hidingScript);
    scripts.insert(script);
}

QList<QAction *> AdBlock::menuItems(QMenu *shown)
{
    const QUrl page = m_page->url();
    const bool on = isOnFor(page);
    auto *item = new QAction(on ? TurnOffText : TurnOnText, shown);
    item->setObjectName(QStringLiteral("adblockSwitch"));
    item->setEnabled(isWebAddress(page) && filters());
    connect(item, &QAction::triggered, this, [this, page, on] { setOnFor(page, !on); });
    return {item};
}

} // namespace lorvik
