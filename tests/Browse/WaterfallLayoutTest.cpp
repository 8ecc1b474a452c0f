/*
 * Checks how widgets, sized in columns and rows, are packed into frames on a page 768 points wide
 * in portrait and 1024 in landscape. A layout takes the sizes, the column count and the starting
 * orientation, and has frames for both orientations from then on. Sizes that can't be placed are
 * skipped, so a frame's position in the list may differ from its widget's; frameOwners() runs
 * parallel to the frames and gives the widget's index.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "Browse/WaterfallLayout.h"
#include "Platform/Core/Device.h"
#include "support/TestSupport.h"

using platform::Rect;
using platform::Size;

namespace {

class WaterfallLayoutTest : public kvttest::PlatformTest {};

// One packing example: sizes in cells, the expected portrait frames in points, and for each frame
// the index of the size it came from.
struct PackingCase {
    const char* name;
    long columns;
    std::vector<Size> sizes;
    std::vector<Rect> portrait;
    std::vector<std::size_t> owners;
};

} // namespace

TEST_F(WaterfallLayoutTest, CellSizesAndMarginsFollowTheColumnCount) {
    WaterfallLayout four({{4, 1}}, 4, true);
    EXPECT_EQ(four.portraitCellSize(), 192);
    EXPECT_EQ(four.landscapeCellSize(), 256);
    EXPECT_EQ(four.getFrameList(false).front(), (Rect{0, 0, 1024, 256}));

    // A landscape cell is a whole number of points: 1024 / 3 is cut to 341, and three of them
    // cover 1023. Portrait divides evenly, 768 / 3 = 256.
    WaterfallLayout three({{3, 1}, {1, 1}}, 3, true);
    EXPECT_EQ(three.portraitCellSize(), 256);
    EXPECT_EQ(three.landscapeCellSize(), 341);
    // Landscape: (1024 - 1023) / 2 = 0.5 on each side.
    EXPECT_EQ(three.getFrameList(false), (std::vector<Rect>{{0.5, 0, 1023, 341}, {0.5, 341, 341, 341}}));
}

TEST_F(WaterfallLayoutTest, FirstFitPackingInPortrait) {
    // With 4 columns a cell is 192 points, so 1.5 columns is 288 and 2.5 is 480. Frames start on
    // whole columns: after one ending at 480 the next begins at 576. A width of 0, a height of 0.5
    // and a width of 5 are skipped, which leaves owners 3, 4 and 5. At 5000 columns a cell would
    // be under one point, so nothing is placed.
    const std::vector<PackingCase> cases = {
        {"row full, next row starts at the smallest bottom", 4, {{2, 2}, {1, 1}, {1, 1}, {2, 1}},
         {{0, 0, 384, 384}, {384, 0, 192, 192}, {576, 0, 192, 192}, {384, 192, 384, 192}}, {0, 1, 2, 3}},
        {"a later widget passes a tall one", 4, {{1, 2}, {3, 1}, {3, 1}},
         {{0, 0, 192, 384}, {192, 0, 576, 192}, {192, 192, 576, 192}}, {0, 1, 2}},
        {"full width starts at the left of the first free row", 4, {{1, 1}, {4, 1}},
         {{0, 0, 192, 192}, {0, 192, 768, 192}}, {0, 1}},
        {"fractions count in the row", 4, {{1.5, 1}, {2.5, 1}, {1, 1}},
         {{0, 0, 288, 192}, {0, 192, 480, 192}, {576, 192, 192, 192}}, {0, 1, 2}},
        {"skipped sizes leave no frame and keep every other widget", 4,
         {{0, 1}, {1, 0.5}, {5, 1}, {1, 1}, {4, 1}, {2, 2}},
         {{0, 0, 192, 192}, {0, 192, 768, 192}, {0, 384, 384, 384}}, {3, 4, 5}},
        {"a later widget fills a hole to the left", 4, {{1, 1}, {2, 2}, {1, 1}, {1, 1}},
         {{0, 0, 192, 192}, {192, 0, 384, 384}, {576, 0, 192, 192}, {0, 192, 192, 192}}, {0, 1, 2, 3}},
        {"no columns: an empty page", 0, {{1, 1}, {2, 2}}, {}, {}},
        {"more columns than points: an empty page", 5000, {{1, 1}}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WaterfallLayout layout(c.sizes, c.columns, true);
        EXPECT_EQ(layout.frameList(), c.portrait);
        EXPECT_EQ(layout.frameOwners(), c.owners);
    }
}

TEST_F(WaterfallLayoutTest, BothListsAreBuiltAndRotationOnlySwitches) {
    WaterfallLayout layout({{2, 2}, {1, 1}, {1, 1}, {2, 1}}, 4, false);
    // Created in landscape: the landscape frames at once.
    EXPECT_EQ(layout.frameList(), (std::vector<Rect>{{0, 0, 512, 512}, {512, 0, 256, 256}, {768, 0, 256, 256},
                                                     {512, 256, 512, 256}}));
    EXPECT_EQ(layout.getFrameList(true).back(), (Rect{384, 192, 384, 192}));
    // Two points wide across the spot where portrait frames meet. The next check also goes by
    // portrait frames: 384, 384 is the first one's corner there, but lies inside the 512 by 512
    // frame of landscape.
    EXPECT_TRUE(layout.layoutIntersectsWith({383, 191, 2, 2}));
    EXPECT_FALSE(layout.layoutIntersectsWith({384, 384, 10, 10})) << "a shared corner is no overlap";
}

TEST_F(WaterfallLayoutTest, HostileSizesNeitherHangNorPlaceGarbage) {
    // The clock starts before the constructor, where the packing is done. A search that stepped
    // row by row past a widget 1e30 rows tall would never end.
    auto started = std::chrono::steady_clock::now();
    std::vector<Size> sizes{{1, 1e30}, {4, 1}, {std::nan(""), 1}, {1, std::numeric_limits<double>::infinity()},
                            {1, 200000}, {4, 1}};
    WaterfallLayout layout(sizes, 4, true);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    ASSERT_EQ(layout.frameOwners(), (std::vector<std::size_t>{0, 1, 4, 5})) << "not-a-number and endless sizes skipped";
    // Compared with the tall widget's height and not with a fixed number, since what matters is
    // that the two frames don't overlap.
    EXPECT_GE(layout.frameList()[1].y, layout.frameList()[0].height) << "the full-width widget goes below the tall one";
}
