#include <Geometry.h>

#include <gtest/gtest.h>

using lorvik::ResizeResult;
using lorvik::resizeRules;
using lorvik::twipsToPixels;

TEST(Twips, LayoutValuesConvertAtFifteenToAPixel)
{
    struct Case
    {
        int twips;
        int pixels;
    };
    const Case cases[] = {{0, 0},       {15, 1},      {900, 60},   {14175, 945}, {8610, 574},
                          {19305, 1287}, {7, 0},       {8, 1},      {-8, -1},     {2275, 152}};
    for (const Case &c : cases)
        EXPECT_EQ(twipsToPixels(c.twips), c.pixels) << c.twips << " twips";
}

TEST(ResizeRules, EachRuleAppliesOnItsOwnAndIsSkippedBelowZero)
{
    struct Case
    {
        int width, height;
        std::optional<int> tree, list, wbHeight, wbWidth, labcap;
    };
    const Case cases[] = {
        // the normal size of the window (inside 14175 x 8610, no frame)
        {14175, 8610, 6335, 6335, 6660, 11565, 10005},
        // exactly at the limits: 0 is applied
        {4170, 2275, 0, 0, 325, 1560, 0},
        // the tree and list stop following below 2275; the pane still follows
        {20000, 2000, std::nullopt, std::nullopt, 50, 17390, 15830},
        // below 1950 the pane's height stops too; widths still apply
        {5000, 1900, std::nullopt, std::nullopt, std::nullopt, 2390, 830},
        // narrow: the title stops below 4170, the pane's width below 2610
        {3000, 9000, 6725, 6725, 7050, 390, std::nullopt},
        {2000, 9000, 6725, 6725, 7050, std::nullopt, std::nullopt},
        // minimised: nothing applies
        {0, 0, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const ResizeResult r = resizeRules(c.width, c.height);
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(r.tvListHeight, c.tree);
        EXPECT_EQ(r.lstScHeight, c.list);
        EXPECT_EQ(r.wbHeight, c.wbHeight);
        EXPECT_EQ(r.wbWidth, c.wbWidth);
        EXPECT_EQ(r.labcapWidth, c.labcap);
    }
}
