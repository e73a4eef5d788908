#include "frmMain.h"

#include "Geometry.h"

#include <CaptureRect.h>
#include <ProgramFolder.h>
#include <frmPic.h>
#include <modCap.h>
#include <modMain.h>

namespace lorvik {

namespace {

// The preview is narrower than the pane and taller than it by the same amount.
constexpr int PreviewWidthLessTwips = 210;
constexpr int PreviewHeightMoreTwips = 210;

} // namespace

void frmMain::captureAction()
{
    // The capture comes first, before the preview exists to cover anything.
    const QString capturePath = programFile(programFolder(), CaptureFileName);
    const QRect pane = wb->geometry();
    const std::optional<CaptureRect> area =
        captureRect(pixelsToTwips(pane.x()), pixelsToTwips(pane.y()), pixelsToTwips(pane.width()),
                    pixelsToTwips(pane.height()));
    const bool captured = area && modCap::CaptureToBmp(capturePath, this, area->x, area->y, area->width,
                                                       area->height) == CaptureResult::Written;

    frmPic preview({}, this);
    preview.setOuterSize({twipsToPixels(pixelsToTwips(pane.width()) - PreviewWidthLessTwips),
                          twipsToPixels(pixelsToTwips(pane.height()) + PreviewHeightMoreTwips)});
    // A capture that wrote nothing has no picture to show or save: an older tmp.bmp is not this one.
    if (captured)
        preview.setCapture(capturePath, devicePixelRatioF());
    preview.exec();
}

} // namespace lorvik
