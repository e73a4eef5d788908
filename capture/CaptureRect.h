#pragma once

#include <QtGlobal>

#include <optional>

namespace lorvik {

// The rectangle a capture takes from the main window's client area, in pixels.
struct CaptureRect
{
    qint32 x = 0;
    qint32 y = 0;
    qint32 width = 0;
    qint32 height = 0;

    friend bool operator==(const CaptureRect &, const CaptureRect &) = default;
};

// The capture rectangle of a pane given in twips (which need not be whole): its left and top
// divided by 15, its width and height divided by 15 less 20 pixels (a strip along the right and
// bottom edges stays out). The divisor is fixed whatever the display; each value goes to the
// nearest 32-bit integer, ties to even. Empty when a value falls outside the 32-bit range: there is
// nothing to capture then.
std::optional<CaptureRect> captureRect(double leftTwips, double topTwips, double widthTwips,
                                       double heightTwips);

} // namespace lorvik
