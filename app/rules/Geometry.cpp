/*
 * Turns the window's outer size in twips into the sizes of five controls, each by a fixed offset,
 * and leaves a size empty when the window is too small for it.
 */
#include "Geometry.h"

namespace lorvik {

namespace {

std::optional<int> unlessNegative(int value)
{
    if (value < 0)
        return std::nullopt;
    return value;
}

} // namespace

// A window 2000 twips high gives wbHeight 50 (2000 - 1950), while both list heights come out below
// 0 and stay empty.
ResizeResult resizeRules(int windowWidth, int windowHeight)
{
    return {
        .tvListHeight = unlessNegative(windowHeight - 2275),
        .lstScHeight = unlessNegative(windowHeight - 2275),
        .wbHeight = unlessNegative(windowHeight - 1950),
        .wbWidth = unlessNegative(windowWidth - 2610),
        .labcapWidth = unlessNegative(windowWidth - 4170),
    };
}

} // namespace lorvik
