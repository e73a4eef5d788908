#pragma once

#include <optional>

namespace lorvik {

// The layout is given in twips; this is the one place that turns them into logical pixels.
inline constexpr int TwipsPerPixel = 15;

constexpr int twipsToPixels(int twips)
{
    // nearest pixel, halves away from zero
    return twips >= 0 ? (twips + TwipsPerPixel / 2) / TwipsPerPixel
                      : -((-twips + TwipsPerPixel / 2) / TwipsPerPixel);
}
constexpr int pixelsToTwips(int pixels) { return pixels * TwipsPerPixel; }

// The five sizes that follow the window, in twips. A rule whose value would be below 0 is left
// empty: that control keeps the size it has.
struct ResizeResult
{
    std::optional<int> tvListHeight;
    std::optional<int> lstScHeight;
    std::optional<int> wbHeight;
    std::optional<int> wbWidth;
    std::optional<int> labcapWidth;
};

// windowWidth and windowHeight: the window's outer size in twips, frame included.
ResizeResult resizeRules(int windowWidth, int windowHeight);

} // namespace lorvik
