#include "frmMain.h"

namespace lorvik {

void frmMain::captureAction()
{
    // capture wb into tmp.bmp and show the preview
}

} // namespace lorvik
