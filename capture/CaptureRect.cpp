/*
 * Turns a pane's rectangle in twips into a capture rectangle in whole pixels, refusing any value
 * outside the 32-bit range.
 */
#include "CaptureRect.h"

#include <NumberText.h>

namespace lorvik {

namespace {

constexpr double CaptureTwipsPerPixel = 15.0;
constexpr double LeftOutPixels = 20.0;

} // namespace

std::optional<CaptureRect> captureRect(double leftTwips, double topTwips, double widthTwips,
                                       double heightTwips)
{
    const std::optional<qint32> x = roundToInt32(leftTwips / CaptureTwipsPerPixel);
    const std::optional<qint32> y = roundToInt32(topTwips / CaptureTwipsPerPixel);
    // For example, 3000 twips gives 3000 / 15 = 200, less 20, which is 180 pixels. A width under
    // 300 twips comes out zero or negative and is not refused here.
    const std::optional<qint32> width = roundToInt32(widthTwips / CaptureTwipsPerPixel - LeftOutPixels);
    const std::optional<qint32> height = roundToInt32(heightTwips / CaptureTwipsPerPixel - LeftOutPixels);
    if (!x || !y || !width || !height)
        return std::nullopt;
    return CaptureRect{.x = *x, .y = *y, .width = *width, .height = *height};
}

} // namespace lorvik
