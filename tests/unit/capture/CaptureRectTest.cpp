#include <CaptureRect.h>

#include <gtest/gtest.h>

#include <limits>

using lorvik::CaptureRect;
using lorvik::captureRect;
using lorvik::roundHalfEven;

TEST(CaptureRect, DividesByFifteenAndLeavesOutTwentyPixelsRightAndBelow)
{
    struct Case
    {
        double left, top, width, height;
        CaptureRect expected;
    };
    const Case cases[] = {
        // the pane of the normal window
        {2400, 1410, 9495, 7185, {160, 94, 613, 459}},
        // 613.47 goes down, 614.0 stays
        {2400, 1410, 9502, 7185, {160, 94, 613, 459}},
        {2400, 1410, 9510, 7185, {160, 94, 614, 459}},
        // ties go to the even neighbour: 613.5 up, 612.5 down, in every field
        {2400, 1410, 9502.5, 7185, {160, 94, 614, 459}},
        {2400, 1410, 9487.5, 7185, {160, 94, 612, 459}},
        {7.5, 22.5, 9495, 7192.5, {0, 2, 613, 460}},
        {37.5, 52.5, 9495, 7177.5, {2, 4, 613, 458}},
        // a pane too small for any pixel
        {0, 0, 300, 307, {0, 0, 0, 0}},
        {0, 0, 0, 150, {0, 0, -20, -10}},
        // the divisor stays 15 for positions off the window
        {-2400, -15, 9495, 7185, {-160, -1, 613, 459}},
    };
    for (const Case &c : cases) {
        const CaptureRect r = captureRect(c.left, c.top, c.width, c.height);
        EXPECT_EQ(r, c.expected) << c.left << ", " << c.top << ", " << c.width << " x " << c.height
                                 << " twips gave " << r.x << ", " << r.y << ", " << r.width << " x "
                                 << r.height;
    }
}

TEST(CaptureRect, NearestIntegerTakesTiesToEvenAndStaysInRange)
{
    constexpr qint32 Max = std::numeric_limits<qint32>::max();
    constexpr qint32 Min = std::numeric_limits<qint32>::min();
    struct Case
    {
        double value;
        qint32 expected;
    };
    const Case cases[] = {
        {613.5, 614},
        {612.5, 612},
        {0.5, 0},
        {1.5, 2},
        {-0.5, 0},
        {-1.5, -2},
        {-2.5, -2},
        {613.49, 613},
        {613.51, 614},
        {-613.51, -614},
        {1e12, Max},
        {-1e12, Min},
        {2147483646.5, 2147483646},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(roundHalfEven(c.value), c.expected) << c.value;
}
