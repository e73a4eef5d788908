#include "CaptureRect.h"

#include <cmath>
#include <limits>

namespace lorvik {

namespace {

constexpr double CaptureTwipsPerPixel = 15.0;
constexpr double LeftOutPixels = 20.0;

} // namespace

qint32 roundHalfEven(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (value <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    const double below = std::floor(value);
    const double fraction = value - below;
    double nearest = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        nearest = below + 1.0;
    return qint32(nearest);
}

CaptureRect captureRect(double leftTwips, double topTwips, double widthTwips, double heightTwips)
{
    return {
        .x = roundHalfEven(leftTwips / CaptureTwipsPerPixel),
        .y = roundHalfEven(topTwips / CaptureTwipsPerPixel),
        .width = roundHalfEven(widthTwips / CaptureTwipsPerPixel - LeftOutPixels),
        .height = roundHalfEven(heightTwips / CaptureTwipsPerPixel - LeftOutPixels),
    };
}

} // namespace lorvik
