#include "frmMain.h"

namespace lorvik {

void frmMain::bindNewWindowStage()
{
    // route the main pane's new-window requests into the main pane
}

void frmMain::toolTipsStage()
{
    // the six hot spots' tips
}

void frmMain::homePageStage()
{
    // the home page into wb
}

void frmMain::adPageStage()
{
    // the advertisement page into webads
}

void frmMain::silentStage()
{
    // wb shows no dialogs of its own from here on
}

void frmMain::handleNewWindow(const QUrl &)
{
}

void frmMain::handleHotSpotClick(int)
{
    // back, forward, refresh, stop, home, capture
}

} // namespace lorvik
