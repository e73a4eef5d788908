#pragma once

#include <Profile.h>
#include <SettingsOwner.h>

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>

#include <vector>

class QLabel;

namespace lorvik {

class BrowserPane;
class PageKeys;
class PaneHost;

// The main pane's zoom, one level per site (host name), kept in config.ini's "zoom" section. A
// change applies to the page shown and to every later page of its site, this run and the next; the
// level is set again whenever the pane shows another address or finishes a load, since the engine
// forgets it when a page of another site takes the pane. Pages without a host (the built-in pages)
// keep a level of their own only while they are shown. The banner pane is never zoomed.
//
// A change shows the new level for a moment in a notice at the pane's top right corner. The keys
// are Ctrl+= (Ctrl++), Ctrl+- and Ctrl+0; Ctrl with the wheel over the page runs the first two.
class PageZoom : public QObject, public SettingsOwner
{
    Q_OBJECT

public:
    PageZoom(BrowserPane *page, PaneHost *host, PageKeys *keys);

    // Takes the levels of config.ini (entries that are no host or no level are left out).
    void load(const ProfileSnapshot &config);

    // One step up or down (ZoomSteps), or back to 100 %, for the site shown.
    void zoomIn();
    void zoomOut();
    void reset();

    // The level of the page shown, in percent.
    int level() const;

    // The levels that changed since load(), as config.ini keeps them.
    std::vector<ProfileWrite> settingsWrites() const override;

private:
    // The level a page of this address is shown at.
    int levelFor(const QUrl &address) const;
    void setLevel(int percent);
    void apply();

    BrowserPane *m_page;
    PaneHost *m_host;
    QLabel *m_indicator = nullptr;
    QHash<QString, int> m_levels; // by host
    QHash<QString, int> m_stored; // what config.ini gave at load
    QUrl m_unkeyedPage;           // the page without a host shown now, when zoomed, and its level
    int m_unkeyedLevel = 100;
};

} // namespace lorvik
