#pragma once

#include <ChildProcess.h>
#include <Profile.h>
#include <ProgramFolder.h>
#include <gethttp.h>

#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QWebEngineProfile;

namespace lorvik {

class BrowserArea;
class LeftColumn;
class PageCapture;
class PageKeys;
class SettingsOwner;
class TrayIcon;

// The program's one main window, composed of its parts: the browser area (the panes, the toolbar,
// the title and the main pane's features), the left column (the view switch, the catalog and the
// favourites), the tray icon and the capture; the page keys are the window's, filled by the parts
// that act on them. The window itself keeps the layout, the load sequence, the resize rules, closing
// and the end of the session, and config.ini's way in (read once, handed to the parts) and out (one
// write of every settings owner's values). Its constructor is the window's Initialize step (the
// splash program starts); Load() runs the load sequence; closing asks first, then saves.
class frmMain : public QWidget
{
    Q_OBJECT

public:
    struct Options
    {
        QString programFolder; // its files' paths come from programFiles (ProgramFolder.h)
        QUrl homePage;         // empty: the built-in start page
        QUrl adPage;           // empty: the built-in banner
        bool trayIcon = true;  // false: never touch the notification area
        // The browser profile of both panes, made before the window and deleted after it (see
        // openWebProfile); null for the engine's default profile.
        QWebEngineProfile *profile = nullptr;
        // Opens an address in the desktop's browser (the page menu's "在浏览器中打开"); empty: the
        // desktop's default browser.
        std::function<void(const QUrl &)> openInBrowser = {};
    };

    explicit frmMain(Options options, QWidget *parent = nullptr);
    ~frmMain() override;

    // The load sequence, run once before the window is first shown.
    void Load();

    // Writes the settings of every part that keeps some in config.ini (the favourites, the view
    // choice, the sites' zoom levels, the reader's settings and the sites where the ad filter is
    // off), in one replacement of the file;
    // when it fails the old file stays whole.
    void WriteSet();

    // The desktop session ends or the process was asked to terminate: saves as a confirmed close
    // would, without asking, removes the tray icon and ends the run.
    void endSession();

    QUrl homePage() const;
    QUrl adPage() const;

Q_SIGNALS:
    // The close was confirmed and the run is finished: the program ends now.
    void unloaded();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void layOutControls();
    void setFocusOrder();
    void applyResizeRules();

    // A newspaper chosen in the catalog or the favourites: its address (when the index is one) in
    // the main pane, its name in the title.
    void openNewspaper(std::optional<qint16> index, const QString &name);

    // Closing: removes the tray icon and writes the settings; shared by the confirmed close and by
    // the end of the session.
    void finishRun();

    Options m_options;
    ProgramFiles m_files;     // the paths of the program's files
    ProfileSnapshot m_config; // config.ini as the load read it
    ChildProcess m_splash; // SplashProcess
    KeyTable m_keyTable;   // filled by the last load stage
    bool m_closing = false;

    PageKeys *m_keys = nullptr;
    BrowserArea *m_browser = nullptr;
    LeftColumn *m_column = nullptr;
    TrayIcon *m_tray = nullptr;
    PageCapture *m_capture = nullptr;
    // The parts that keep values in config.ini, in the order their values are written.
    std::vector<const SettingsOwner *> m_settingsOwners;
};

} // namespace lorvik
