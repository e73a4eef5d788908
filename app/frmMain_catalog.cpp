#include "frmMain.h"

#include "gethttp.h"

namespace lorvik {

void frmMain::loadCatalogStage()
{
    // every category, then every newspaper, into TVList
}

void frmMain::keyTableStage()
{
    // fill the descrambler's key table
}

void frmMain::handleTreeMouseUp(Qt::MouseButton)
{
    // left release opens the selected newspaper; right release offers "加入收藏"
}

} // namespace lorvik
