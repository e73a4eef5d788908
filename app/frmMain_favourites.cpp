#include "frmMain.h"

namespace lorvik {

void frmMain::loadFavouritesStage()
{
    // the favourite entries of config.ini into lstSC
}

void frmMain::viewChoiceStage()
{
    // the stored view: opt(0), or opt(1) and the first favourite
}

void frmMain::handleOptClick(int)
{
}

void frmMain::handleFavClick()
{
}

void frmMain::handleFavMouseUp(Qt::MouseButton)
{
}

void frmMain::WriteSet()
{
}

} // namespace lorvik
