#pragma once

#include <ReaderSettings.h>
#include <SettingsOwner.h>

#include <QObject>
#include <QString>
#include <QUrl>

#include <map>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QTimer;
class QWebEngineNavigationRequest;
class QWidget;

namespace lorvik {

class BrowserPane;
class PageKeys;
class PageMenu;
class PaneHost;

// Reader mode (阅读模式): the article of the page in the main pane alone, on a calm page of the
// program's own, at the reader's text size and colours.
//
// F9 (anywhere in the main window) and "阅读模式" in the page's right-click menu find the article
// with Readability, run in a script world of its own so that the page's scripts can neither see nor
// break it. The reader page then opens in the main pane under an address of its own
// (qrc:/reader/reader.html?article=N), after the newspaper's page in the pane's history, so Back
// returns to the newspaper; so do "返回原网页" and F9 again. The reader page runs no script: its
// content is rebuilt from a short list of harmless elements and its Content-Security-Policy forbids
// scripts. A page without an article says "此页面无法进入阅读模式" for a moment (a notice of the
// pane host) and stays as it is.
//
// The text size and the colours are changed on the reader page, and by Ctrl+= and Ctrl+- while it
// shows (the page's zoom keys at other times), and kept in config.ini ([reader] size and theme),
// written with the other settings at the close.
class ReaderMode : public QObject, public SettingsOwner
{
    Q_OBJECT

public:
    // pane: the main pane whose page becomes the reader view; the message is a notice of host; the
    // keys are added to keys, the menu item to menu's reading group.
    ReaderMode(BrowserPane *pane, PaneHost *host, PageKeys *keys, PageMenu *menu);
    ~ReaderMode() override;

    // Takes the reading settings of config.ini.
    void load(const ProfileSnapshot &config);
    // What config.ini keeps of them: nothing unless they differ from what load() read, so a run
    // that never changed them leaves the file as it was.
    std::vector<ProfileWrite> settingsWrites() const override;
    ReaderSettings settings() const { return m_settings; }

    // Whether the main pane shows the reader view now (Ctrl++ and Ctrl+- change its text size then).
    bool isShowing() const;

    // The reader view of the page in the main pane, or, when the reader view shows, the page again.
    void toggle();
    // Larger (positive steps) or smaller text in the reader view, kept for the next time.
    void changeTextSize(int steps);
    void largerText() { changeTextSize(1); }
    void smallerText() { changeTextSize(-1); }
    void setTheme(ReaderTheme theme);

    // The steps on the way from F9 to the reader view, told as they are passed (for whoever
    // measures the way): the finder has answered with an article; the reader page has been asked
    // for; it has loaded; the article has been sent to it.
    enum class Step { ArticleFound, PageRequested, PageLoaded, ArticleSent };
    Q_ENUM(Step)

Q_SIGNALS:
    void stepReached(lorvik::ReaderMode::Step step);
    // The reader view holds its article now.
    void readerShown();
    // The page had no article (or changed before one was found): the message shows.
    void refused();

private:
    struct Article
    {
        QUrl source;
        QString title;
        QString byline;
        QString date;
        QString siteName;
        QString lang;
        QString dir;
        QString content;
        bool traditional = false; // written in traditional characters
        // A traditional article's text in simplified characters, made once on a thread of the pool
        // before the article first shows.
        struct Simplified
        {
            QString title;
            QString byline;
            QString siteName;
            QString content;
        };
        std::optional<Simplified> simplified;
    };
    // A reader page that came with its article, and the settings it was made with.
    struct WholePage
    {
        quint64 article = 0;
        ReaderSettings settings;
    };
    struct Extraction
    {
        quint64 ticket = 0;
        quint64 load = 0; // the pane's load count when it started
        QUrl url;
    };

    void enter();
    void leave();
    void handleExtracted(quint64 ticket, const QVariant &result);
    void handleConverted(quint64 ticket, Article article);
    void keepAndShow(Article article);
    void handleLoadStarted();
    void handleLoadFinished(bool ok);
    void handleNavigationRequest(QWebEngineNavigationRequest &request);
    void handleReaderLink(const QString &what);
    QList<QAction *> menuItems();
    void handleUrlChanged();
    void showArticle(quint64 id);
    // The article as the reader view shows it now: in simplified characters when it is written in
    // traditional ones and the reader wants them (the form made once when it was found).
    Article shownForm(const Article &article) const;
    std::optional<QString> wholeReaderPage(const Article &article, const QString &scriptToggle) const;
    QString scriptToggleText(const Article &article) const;
    void toggleSimplified();
    void applySettings();
    void settingsChanged(const ReaderSettings &settings);
    void refuse(const QString &why);
    void giveUp(const QString &why);
    std::optional<quint64> shownArticle() const;

    BrowserPane *m_pane;
    PaneHost *m_host;
    QAction *m_toggle = nullptr;
    QList<QAction *> m_sizeKeys; // taken from the page's zoom while the reader view shows
    QLabel *m_message = nullptr;
    QTimer *m_watchdog = nullptr;

    ReaderSettings m_settings;
    ReaderSettings m_loadedSettings;

    quint64 m_loads = 0;                // main-frame loads started in the pane
    std::optional<quint64> m_endedLoad; // the load whose page lost its process
    quint64 m_lastTicket = 0;
    std::optional<Extraction> m_pending;
    std::optional<WholePage> m_wholeAtLoad; // the reader page asked for last, when it came whole

    quint64 m_lastArticle = 0;
    std::map<quint64, Article> m_articles; // the latest few, by the id in the reader page's address
    std::map<quint64, QUrl> m_sources;     // every article's source address, for the way back
};

} // namespace lorvik
