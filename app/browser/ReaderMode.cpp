#include "ReaderMode.h"

#include "BrowserPane.h"
#include "Logging.h"
#include "PageKeys.h"
#include "PageMenu.h"
#include "PoolTask.h"
#include "ResourceText.h"
#include "ScriptWorlds.h"
#include "WebAddress.h"
#include "PaneHost.h"

#include <Simplified.h>

#include <QAction>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineHistory>
#include <QWebEngineNavigationRequest>
#include <QWebEngineScript>

#include <utility>

namespace lorvik {

namespace {

const QString ReaderModeText = QStringLiteral("阅读模式");
const QString BackToPageText = QStringLiteral("返回原网页");
const QString NoArticleText = QStringLiteral("此页面无法进入阅读模式");
const QString ShowOriginalText = QStringLiteral("显示繁体原文");
const QString ShowSimplifiedText = QStringLiteral("显示简体");

const QString ReaderPagePath = QStringLiteral("/reader/reader.html");
const QString ReaderLinkPath = QStringLiteral("/reader/do/"); // the reader page's own buttons
const QString ArticleKey = QStringLiteral("article");

// The reader's scripts run in a world of their own: neither the newspaper's scripts (the main world)
// nor any other part of the program sees their names or can replace what they call.
constexpr quint32 ReaderWorld = quint32(ScriptWorld::Reader);

// Limits against pages made to break the finder: beyond them the page has no article to show.
constexpr int MaxElements = 250000;         // elements of the page looked at
constexpr int LanguageSampleChars = 20000;  // text looked at to tell Chinese from other languages
constexpr int MaxContentChars = 16'000'000; // markup of the article carried to the reader page
constexpr int ExtractionTimeoutMs = 60'000; // a page whose scripts hold the page's thread forever
constexpr int MessageShownMs = 2500;
constexpr int ArticlesKept = 6;               // the newest articles, for Forward into a reader view
constexpr qsizetype ReaderTextSample = 20000; // text looked at to tell traditional characters
// setHtml carries the page in a data: address, base64 in at most 2 MiB: a larger reader page loads
// as the empty shell and gets its article afterwards.
constexpr qsizetype MaxWholePageBytes = 1'500'000;

const PageKeyRow ToggleKey{"keyReader", "阅读模式", {QKeySequence(Qt::Key_F9)}};
// While the reader view shows, the zoom keys change its text size instead.
const PageKeys::Binding<ReaderMode> TextSizeKeys[] = {
    {{"keyReaderLarger", "放大文字", {ZoomInKey, QKeySequence(Qt::CTRL | Qt::Key_Plus)}, true},
     &ReaderMode::largerText},
    {{"keyReaderSmaller", "缩小文字", {ZoomOutKey}, true}, &ReaderMode::smallerText},
};

QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The rebuilding of an article out of harmless elements, run by the finder and by the reader page.
const QString &cleanScript()
{
    static const QString script = resourceText(QStringLiteral(":/reader/clean.js"));
    return script;
}

// Readability and its quick test, then the finder called with its limits.
const QString &extractionScript()
{
    static const QString script = [] {
        const QJsonObject limits{{QStringLiteral("maxElements"), MaxElements},
                                 {QStringLiteral("sampleChars"), LanguageSampleChars},
                                 {QStringLiteral("maxContentChars"), MaxContentChars}};
        return resourceText(QStringLiteral(":/reader/readability/Readability-readerable.js")) + u'\n' +
               resourceText(QStringLiteral(":/reader/readability/Readability.js")) + u'\n' + cleanScript() +
               u'\n' + resourceText(QStringLiteral(":/reader/extract.js")) + u'(' + json(limits) + u')';
    }();
    return script;
}

QString applyScript(const ReaderSettings &settings)
{
    static const QString apply = resourceText(QStringLiteral(":/reader/apply.js"));
    const QJsonObject values{{QStringLiteral("size"), settings.size},
                             {QStringLiteral("theme"), QString::fromLatin1(readerThemeName(settings.theme))}};
    return apply + u'(' + json(values) + u')';
}

const QString &readerShell()
{
    static const QString shell = resourceText(QStringLiteral(":/reader/reader.html"));
    return shell;
}

bool isReaderPage(const QUrl &url)
{
    return url.scheme() == QLatin1String("qrc") && url.path() == ReaderPagePath;
}

QUrl readerPage(quint64 article)
{
    QUrl url(QStringLiteral("qrc:") + ReaderPagePath);
    url.setQuery(ArticleKey + u'=' + QString::number(article));
    return url;
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// Puts `with` in the place of `part` in page; false when the page has no such part.
bool replacePart(QString &page, const QString &part, const QString &with)
{
    const qsizetype at = page.indexOf(part);
    if (at < 0) {
        qCWarning(lcApp) << "reader: the reader page has no" << part;
        return false;
    }
    page.replace(at, part.size(), with);
    return true;
}

// An element of the shell, empty there, with its text (hidden when it has none).
bool fillPart(QString &page, const char *id, const QString &text, const char *tag = "span")
{
    const QString open = QStringLiteral("<%1 id=\"%2\"").arg(QLatin1String(tag), QLatin1String(id));
    const QString empty = open + QStringLiteral("></%1>").arg(QLatin1String(tag));
    return replacePart(page, empty,
                       open + (text.isEmpty() ? QStringLiteral(" hidden>") : QStringLiteral(">")) +
                           escaped(text) + QStringLiteral("</%1>").arg(QLatin1String(tag)));
}

QString text(const QVariantMap &map, const char *key)
{
    return map.value(QString::fromLatin1(key)).toString();
}

} // namespace

ReaderMode::ReaderMode(BrowserPane *pane, PaneHost *host, PageKeys *keys, PageMenu *menu)
    : QObject(pane), m_pane(pane), m_host(host)
{
    setObjectName(QStringLiteral("readerMode"));
    m_message =
        host->addNotice(QStringLiteral("readerMessage"), PaneHost::NoticePlace::UpperMiddle, MessageShownMs);
    m_message->setText(NoArticleText);

    m_toggle = keys->add(ToggleKey, this, [this] { toggle(); });
    menu->addItems(PageMenu::Group::Reading, this, [this](QMenu *) { return menuItems(); });
    for (const auto &key : TextSizeKeys) {
        QAction *action = keys->add(key.row, this, [this, run = key.run] { (this->*run)(); });
        action->setEnabled(false);
        m_sizeKeys.append(action);
    }
    connect(m_pane, &QWebEngineView::urlChanged, this, &ReaderMode::handleUrlChanged);

    m_watchdog = new QTimer(this);
    m_watchdog->setSingleShot(true);
    m_watchdog->setInterval(ExtractionTimeoutMs);
    connect(m_watchdog, &QTimer::timeout, this, [this] {
        if (m_pending)
            giveUp(QStringLiteral("no answer from the page"));
    });

    connect(m_pane, &QWebEngineView::loadStarted, this, &ReaderMode::handleLoadStarted);
    connect(m_pane, &QWebEngineView::loadFinished, this, &ReaderMode::handleLoadFinished);
    connect(m_pane->page(), &QWebEnginePage::navigationRequested, this, &ReaderMode::handleNavigationRequest);
    // A page whose process has ended answers no script, now or later.
    connect(m_pane->page(), &QWebEnginePage::renderProcessTerminated, this, [this] {
        m_endedLoad = m_loads;
        if (m_pending)
            giveUp(QStringLiteral("the page's process ended"));
    });
}

ReaderMode::~ReaderMode() = default;

void ReaderMode::load(const ProfileSnapshot &config)
{
    m_settings = m_loadedSettings = readReaderSettings(config);
}

std::vector<ProfileWrite> ReaderMode::settingsWrites() const
{
    return readerSettingsChanges(m_settings, m_loadedSettings);
}

bool ReaderMode::isShowing() const
{
    return isReaderPage(m_pane->url());
}

void ReaderMode::toggle()
{
    if (isShowing())
        leave();
    else
        enter();
}

void ReaderMode::changeTextSize(int steps)
{
    settingsChanged({.size = steppedReaderSize(m_settings.size, steps), .theme = m_settings.theme});
}

void ReaderMode::setTheme(ReaderTheme theme)
{
    settingsChanged({.size = m_settings.size, .theme = theme});
}

void ReaderMode::settingsChanged(const ReaderSettings &settings)
{
    m_settings = settings;
    applySettings();
}

void ReaderMode::applySettings()
{
    if (isShowing())
        m_pane->page()->runJavaScript(applyScript(m_settings), ReaderWorld);
}

// The finder runs in the page's own process and answers later; the page may have gone by then.
// Each run carries a ticket and the pane's load count, and only the answer of the latest run for
// the page still shown counts.
void ReaderMode::enter()
{
    if (m_pending)
        return;
    const QUrl url = m_pane->url();
    if (url.isEmpty()) {
        refuse(QStringLiteral("nothing to read"));
        return;
    }
    if (m_endedLoad == m_loads) {
        refuse(QStringLiteral("the page's process ended"));
        return;
    }
    m_pending = Extraction{.ticket = ++m_lastTicket, .load = m_loads, .url = url};
    m_watchdog->start();
    const quint64 ticket = m_pending->ticket;
    QPointer<ReaderMode> self(this);
    m_pane->page()->runJavaScript(extractionScript(), ReaderWorld, [self, ticket](const QVariant &result) {
        if (self)
            self->handleExtracted(ticket, result);
    });
}

void ReaderMode::handleExtracted(quint64 ticket, const QVariant &result)
{
    if (!m_pending || m_pending->ticket != ticket)
        return; // an earlier run, given up already
    const Extraction run = *m_pending;
    if (run.load != m_loads || run.url != m_pane->url()) {
        giveUp(QStringLiteral("the page changed while it was read"));
        return;
    }
    const QVariantMap found = result.toMap();
    if (!found.value(QStringLiteral("ok")).toBool()) {
        giveUp(found.isEmpty() ? QStringLiteral("no answer") : text(found, "reason"));
        return;
    }
    Q_EMIT stepReached(Step::ArticleFound);

    Article article{.source = run.url,
                    .title = text(found, "title").simplified(),
                    .byline = text(found, "byline").simplified(),
                    .date = readerPublishedText(text(found, "published")),
                    .siteName = text(found, "siteName").simplified(),
                    .lang = text(found, "lang"),
                    .dir = text(found, "dir"),
                    .content = text(found, "content")};
    // Measured once on the original text; the view converts from the original, never twice.
    article.traditional = isTraditionalText(article.title + markupText(article.content, ReaderTextSample));
    if (!article.traditional) {
        handleConverted(ticket, std::move(article));
        return;
    }
    // A long article takes seconds to convert with the Taiwan tables: the conversion runs on a thread
    // of the pool (OpenCC's converters only read their tables) while the run stays pending, so that a
    // load in between, or the watchdog, gives it up as it gives up an extraction.
    runInPool(
        this,
        [article = std::move(article)]() mutable {
            const TraditionalVariant variant = traditionalVariantFor(article.source.host());
            article.simplified = Article::Simplified{.title = toSimplified(article.title, variant),
                                                     .byline = toSimplified(article.byline, variant),
                                                     .siteName = toSimplified(article.siteName, variant),
                                                     .content = toSimplifiedMarkup(article.content, variant)};
            return std::move(article);
        },
        [this, ticket](Article converted) { handleConverted(ticket, std::move(converted)); });
}

void ReaderMode::handleConverted(quint64 ticket, Article article)
{
    if (!m_pending || m_pending->ticket != ticket)
        return; // given up meanwhile
    if (m_pending->load != m_loads || m_pending->url != m_pane->url()) {
        giveUp(QStringLiteral("the page changed while it was read"));
        return;
    }
    m_pending.reset();
    m_watchdog->stop();
    keepAndShow(std::move(article));
}

void ReaderMode::keepAndShow(Article article)
{
    const QUrl source = article.source;
    const quint64 id = ++m_lastArticle;
    m_articles.emplace(id, std::move(article));
    m_sources.emplace(id, source);
    while (m_articles.size() > ArticlesKept)
        m_articles.erase(m_articles.begin());
    // The reader page, under the reader's own address: a new entry after the newspaper's page in the
    // history, in the process that showed the newspaper (a qrc: load would start a new one, a tenth
    // of a second on this machine). It comes whole, the article in it, in one load and one picture;
    // only an article too long for setHtml follows through the reader's world once the empty shell
    // has loaded.
    const Article &kept = m_articles.at(id);
    if (std::optional<QString> whole = wholeReaderPage(shownForm(kept), scriptToggleText(kept))) {
        m_wholeAtLoad = WholePage{.article = id, .settings = m_settings};
        m_pane->setHtml(*whole, readerPage(id));
    } else {
        m_wholeAtLoad.reset();
        m_pane->setHtml(readerShell(), readerPage(id));
    }
    Q_EMIT stepReached(Step::PageRequested);
}

// The shell with the article and the reading settings in it; nothing when a part of the shell is
// missing or the page would be too large for setHtml.
std::optional<QString> ReaderMode::wholeReaderPage(const Article &article, const QString &scriptToggle) const
{
    static const QRegularExpression languageTag(QStringLiteral("^[A-Za-z]{2,3}(-[A-Za-z0-9]{1,8})*$"));
    const QString lang = languageTag.match(article.lang).hasMatch() ? article.lang : QStringLiteral("zh-CN");
    const QUrl source(article.source);
    const bool webSource = isWebAddress(source);
    QString page = readerShell();
    const bool filled =
        replacePart(page, QStringLiteral("<html lang=\"zh-CN\" class=\"theme-light\">"),
                    QStringLiteral("<html lang=\"%1\" class=\"theme-%2\" style=\"--size: %3px\">")
                        .arg(escaped(lang), QLatin1String(readerThemeName(m_settings.theme)))
                        .arg(m_settings.size)) &&
        replacePart(page, QStringLiteral("<title>阅读模式</title>"),
                    QStringLiteral("<title>%1</title>")
                        .arg(escaped(article.title.isEmpty() ? ReaderModeText : article.title))) &&
        fillPart(page, "title", article.title, "h1") && fillPart(page, "site", article.siteName) &&
        fillPart(page, "byline", article.byline) && fillPart(page, "date", article.date) &&
        replacePart(page, QStringLiteral("<a id=\"script\" href=\"qrc:/reader/do/script\" hidden></a>"),
                    scriptToggle.isEmpty()
                        ? QStringLiteral("<a id=\"script\" href=\"qrc:/reader/do/script\" hidden></a>")
                        : QStringLiteral("<a id=\"script\" href=\"qrc:/reader/do/script\">%1</a>")
                              .arg(escaped(scriptToggle))) &&
        replacePart(page, QStringLiteral("<a id=\"source\"></a>"),
                    QStringLiteral("<a id=\"source\"%1>%2</a>")
                        .arg(webSource ? QStringLiteral(" href=\"%1\"")
                                             .arg(escaped(QString::fromLatin1(source.toEncoded())))
                                       : QString(),
                             escaped(source.toString()))) &&
        // Only what the finder's cleaning kept, rebuilt in the reader's world: it goes in as it is.
        replacePart(page, QStringLiteral("<div id=\"content\"></div>"),
                    QStringLiteral("<div id=\"content\" dir=\"%1\">")
                            .arg(article.dir == QLatin1String("rtl") ? QStringLiteral("rtl")
                                                                     : QStringLiteral("ltr")) +
                        article.content + QStringLiteral("</div>"));
    if (!filled || page.toUtf8().size() > MaxWholePageBytes)
        return std::nullopt;
    return page;
}

QString ReaderMode::scriptToggleText(const Article &article) const
{
    return !article.traditional ? QString() : m_settings.simplified ? ShowOriginalText : ShowSimplifiedText;
}

void ReaderMode::leave()
{
    const std::optional<quint64> id = shownArticle();
    const auto source = id ? m_sources.find(*id) : m_sources.end();
    QWebEngineHistory *history = m_pane->history();
    // The reader view follows its page in the history: going back is the way to the page as it was
    // left, scrolled where it was. Only a reader view reached otherwise opens its page anew.
    if (history->canGoBack() && (source == m_sources.end() || history->backItem().url() == source->second)) {
        m_pane->back();
    } else if (source != m_sources.end()) {
        m_pane->load(source->second);
    }
}

std::optional<quint64> ReaderMode::shownArticle() const
{
    if (!isShowing())
        return std::nullopt;
    bool ok = false;
    const quint64 id = QUrlQuery(m_pane->url()).queryItemValue(ArticleKey).toULongLong(&ok);
    return ok ? std::optional(id) : std::nullopt;
}

void ReaderMode::handleLoadStarted()
{
    ++m_loads;
    if (m_pending)
        giveUp(QStringLiteral("the page changed while it was read"));
}

// The reader page is filled each time it loads: after F9, and again when Back or Forward lands on it.
void ReaderMode::handleLoadFinished(bool ok)
{
    if (!ok)
        return;
    const std::optional<quint64> id = shownArticle();
    if (!id)
        return;
    Q_EMIT stepReached(Step::PageLoaded);
    const std::optional<WholePage> whole = std::exchange(m_wholeAtLoad, std::nullopt);
    if (whole && whole->article == *id && m_articles.count(*id)) {
        // It came with its article; only settings changed while it loaded are still to be applied.
        if (whole->settings != m_settings)
            showArticle(*id);
        else
            Q_EMIT readerShown();
        return;
    }
    if (m_articles.count(*id)) {
        showArticle(*id);
        return;
    }
    // An article no longer kept (or of an earlier run): its page itself is the next best thing.
    if (const auto source = m_sources.find(*id); source != m_sources.end())
        m_pane->load(source->second);
}

ReaderMode::Article ReaderMode::shownForm(const Article &original) const
{
    if (!original.traditional || !m_settings.simplified || !original.simplified)
        return original;
    Article article = original;
    article.title = original.simplified->title;
    article.byline = original.simplified->byline;
    article.siteName = original.simplified->siteName;
    article.content = original.simplified->content;
    return article;
}

void ReaderMode::toggleSimplified()
{
    m_settings.simplified = !m_settings.simplified;
    if (const std::optional<quint64> id = shownArticle(); id && m_articles.count(*id))
        showArticle(*id);
}

void ReaderMode::showArticle(quint64 id)
{
    static const QString fill = resourceText(QStringLiteral(":/reader/fill.js"));
    const Article &kept = m_articles.at(id);
    const Article article = shownForm(kept);
    const QString scriptToggle = scriptToggleText(kept);
    const QJsonObject values{{QStringLiteral("url"), article.source.toString()},
                             {QStringLiteral("title"), article.title},
                             {QStringLiteral("byline"), article.byline},
                             {QStringLiteral("date"), article.date},
                             {QStringLiteral("siteName"), article.siteName},
                             {QStringLiteral("lang"), article.lang},
                             {QStringLiteral("dir"), article.dir},
                             {QStringLiteral("content"), article.content},
                             {QStringLiteral("scriptToggle"), scriptToggle}};
    const QString script = cleanScript() + QStringLiteral("\n(function () { var shown = ") + fill + u'(' +
                           json(values) + QStringLiteral("); ") + applyScript(m_settings) +
                           QStringLiteral("; return shown; })()");
    const QUrl page = m_pane->url();
    QPointer<ReaderMode> self(this);
    m_pane->page()->runJavaScript(script, ReaderWorld, [self, page](const QVariant &result) {
        if (!self || self->m_pane->url() != page)
            return;
        if (!result.toMap().contains(QStringLiteral("nodes"))) {
            qCWarning(lcApp) << "reader: the reader page was not filled";
            return;
        }
        Q_EMIT self->readerShown();
    });
    Q_EMIT stepReached(Step::ArticleSent);
}

void ReaderMode::handleNavigationRequest(QWebEngineNavigationRequest &request)
{
    const QUrl url = request.url();
    if (url.scheme() != QLatin1String("qrc") || !url.path().startsWith(ReaderLinkPath))
        return;
    // The reader page's own buttons are links that go nowhere: each is an order to this part.
    request.reject();
    if (!request.isMainFrame())
        return;
    const QString what = url.path().mid(ReaderLinkPath.size());
    QMetaObject::invokeMethod(
        this, [this, what] { handleReaderLink(what); }, Qt::QueuedConnection);
}

void ReaderMode::handleReaderLink(const QString &what)
{
    if (!isShowing())
        return;
    if (what == QLatin1String("back"))
        leave();
    else if (what == QLatin1String("larger"))
        changeTextSize(1);
    else if (what == QLatin1String("smaller"))
        changeTextSize(-1);
    else if (what == QLatin1String("script"))
        toggleSimplified();
    else if (const auto theme = readerThemeFromName(what.toLatin1()))
        setTheme(*theme);
}

// The page's menu offers F9's action, named for what it does now.
QList<QAction *> ReaderMode::menuItems()
{
    m_toggle->setText(isShowing() ? BackToPageText : ReaderModeText);
    return {m_toggle};
}

void ReaderMode::handleUrlChanged()
{
    for (QAction *key : std::as_const(m_sizeKeys))
        key->setEnabled(isShowing());
}

// The pending run ends without an article, and the reader hears why.
void ReaderMode::giveUp(const QString &why)
{
    m_pending.reset();
    m_watchdog->stop();
    refuse(why);
}

void ReaderMode::refuse(const QString &why)
{
    qCInfo(lcApp) << "reader: no reader view for" << m_pane->url().toString() << "-" << why;
    m_host->showNotice(m_message, NoArticleText);
    Q_EMIT refused();
}

} // namespace lorvik
