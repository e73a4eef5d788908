#pragma once

#include "BrowserPane.h"
#include "HotSpot.h"
#include "TrayEvents.h"

#include <ChildProcess.h>
#include <gethttp.h>

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QButtonGroup;
class QSystemTrayIcon;
class QTreeWidget;
class QTreeWidgetItem;

namespace lorvik {

// The program's one main window. Its constructor is the window's Initialize step (single-instance
// check, splash program); Load() runs the load sequence; closing asks first, then saves.
class frmMain : public QWidget
{
    Q_OBJECT

public:
    struct Options
    {
        QString programFolder;               // holds lorvik.dll, config.ini, tmp.bmp and the splash
        QUrl homePage;                       // empty: the built-in start page
        QUrl adPage;                         // empty: the built-in banner
        std::function<bool()> previousInstance; // the second previous-instance test; empty: none
        bool trayIcon = true;                // false: never touch the notification area
    };

    explicit frmMain(Options options, QWidget *parent = nullptr);
    ~frmMain() override;

    // The load sequence, run once before the window is first shown.
    void Load();

    // The menus: each shows its items at the pointer, blocks until the menu closes and returns the
    // chosen item's id, or 0 when nothing was chosen.
    qint16 ShowTreeMenu();
    qint16 ShowFavMenu();
    qint16 ShowTrayMenu();

    // Writes the favourites and the view choice to config.ini (at the confirmed close).
    void WriteSet();

    // The desktop session ends or the process was asked to terminate: saves as a confirmed close
    // would, without asking, removes the tray icon and ends the run.
    void endSession();

    QUrl homePage() const { return m_homePage; }
    QString programFolder() const { return m_options.programFolder; }

Q_SIGNALS:
    // The close was confirmed and the run is finished: the program ends now.
    void unloaded();

public:
    QUrl adPage() const { return m_adPage; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void setFocusOrder();
    void applyResizeRules();

    // The load stages, in their order.
    void setPathsStage();         // 1
    void loadCatalogStage();      // 2
    void loadFavouritesStage();   // 3
    void addTrayIconStage();      // 4
    void viewChoiceStage();       // 5
    void bindNewWindowStage();    // 6
    void toolTipsStage();         // 7
    void titleStage();            // 8
    void homePageStage();         // 9
    void adPageStage();           // 10
    void silentStage();           // 11
    void endSplashStage();        // 12
    void keyTableStage();         // 13

    // Closing: removes the tray icon and writes the settings; shared by the confirmed close and by
    // the end of the session.
    void finishRun();
    void removeTrayIcon();

    // Catalog tree
    void handleTreeMouseUp(Qt::MouseButton button);

    // Browser panes and toolbar
    void choosePages(); // the home and advertisement pages: the options', else the built-in ones
    void showToolbarPicture(); // picBar's picture, the six button faces
    void handleNewWindow(const QUrl &url);
    void handleHotSpotClick(int index);
    void captureAction();

    // Favourites and view switch
    void handleOptClick(int index);
    void handleFavClick();
    void handleFavMouseUp(Qt::MouseButton button, const QPoint &pos);
    QListWidgetItem *selectedFavourite() const;

    // Tray icon
    void handleTrayEvent(QSystemTrayIcon::ActivationReason reason);
    void handleTrayMenu();
    void showMainWindow();

    Options m_options;
    QUrl m_homePage;
    QUrl m_adPage;
    ChildProcess m_splash; // SplashProcess
    KeyTable m_keyTable; // filled by the last load stage
    bool m_closing = false;
    int m_favRowAtPress = -1;

    // The controls, under the names the rest of the program knows them by.
    BrowserPane *webads = nullptr;
    QLabel *picBar = nullptr;
    std::array<HotSpot *, 6> img{};
    QLabel *labcap = nullptr;
    BrowserPane *wb = nullptr;
    QWidget *Frame1 = nullptr;
    std::array<QPushButton *, 2> opt{};
    QButtonGroup *m_optGroup = nullptr;
    QTreeWidget *TVList = nullptr;
    QListWidget *lstSC = nullptr;
    QWidget *Picture1 = nullptr;
    QSystemTrayIcon *m_tray = nullptr; // TrayData
    TrayHost m_trayHost = TrayHost::XEmbed;
    QPointer<QObject> m_trayMenuWait; // while set, the tray menu opens when the right button comes up
};

} // namespace lorvik
