#include "PageCapture.h"

#include "Geometry.h"

#include <CaptureRect.h>
#include <frmPic.h>
#include <modCap.h>
#include <modMain.h>

#include <QWidget>

namespace lorvik {

namespace {

// The preview is narrower than the pane and taller than it by the same amount.
constexpr int PreviewWidthLessTwips = 210;
constexpr int PreviewHeightMoreTwips = 210;

} // namespace

PageCapture::PageCapture(QWidget *window, QWidget *pane, QString capturePath)
    : QObject(window), m_window(window), m_pane(pane), m_capturePath(std::move(capturePath))
{
}

void PageCapture::capture()
{
    // The capture comes first, before the preview exists to cover anything.
    const QRect pane = m_pane->geometry();
    const std::optional<CaptureRect> area =
        captureRect(pixelsToTwips(pane.x()), pixelsToTwips(pane.y()), pixelsToTwips(pane.width()),
                    pixelsToTwips(pane.height()));
    const bool captured = area && modCap::CaptureToBmp(m_capturePath, m_window, area->x, area->y,
                                                       area->width, area->height) == CaptureResult::Written;

    frmPic preview({}, m_window);
    preview.setOuterSize({twipsToPixels(pixelsToTwips(pane.width()) - PreviewWidthLessTwips),
                          twipsToPixels(pixelsToTwips(pane.height()) + PreviewHeightMoreTwips)});
    // A capture that wrote nothing has no picture to show or save: an older tmp.bmp is not this one.
    if (captured)
        preview.setCapture(m_capturePath, m_window->devicePixelRatioF());
    preview.exec();
}

} // namespace lorvik
