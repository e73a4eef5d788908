#include <CaptureRect.h>

#include <gtest/gtest.h>

#include <optional>

using lorvik::CaptureRect;
using lorvik::captureRect;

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
        const std::optional<CaptureRect> r = captureRect(c.left, c.top, c.width, c.height);
        ASSERT_TRUE(r) << c.left << ", " << c.top << ", " << c.width << " x " << c.height;
        EXPECT_EQ(*r, c.expected) << c.left << ", " << c.top << ", " << c.width << " x " << c.height
                                  << " twips gave " << r->x << ", " << r->y << ", " << r->width << " x "
                                  << r->height;
    }
}

TEST(CaptureRect, AValueBeyondThirtyTwoBitsGivesNoRectangle)
{
    const double far = 15.0 * 2147483648.0;
    EXPECT_FALSE(captureRect(far, 1410, 9495, 7185));
    EXPECT_FALSE(captureRect(2400, -far - 15, 9495, 7185));
    EXPECT_FALSE(captureRect(2400, 1410, far + 300, 7185));
    EXPECT_FALSE(captureRect(2400, 1410, 9495, far + 300));
    // the last whole values still fit
    EXPECT_TRUE(captureRect(15.0 * 2147483647.0, -15.0 * 2147483648.0, 9495, 7185));
}
