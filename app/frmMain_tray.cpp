#include "frmMain.h"

namespace lorvik {

void frmMain::addTrayIconStage()
{
    // the notification-area icon
}

void frmMain::removeTrayIcon()
{
}

void frmMain::handleTrayEvent(int)
{
}

} // namespace lorvik
