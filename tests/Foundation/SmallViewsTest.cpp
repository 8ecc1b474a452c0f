/*
 * Checks the small views by their geometry and by what they draw, without comparing pixels.
 * recordDrawing returns a view's drawing as a list of commands, each with its path and the colours
 * and line settings in force, and the tests compare these in drawing order. RatingView is checked
 * through the frames of its two image views instead. The last test covers a button, a bar item and
 * the helper functions for layout, associated data and number parsing.
 */
#include <gtest/gtest.h>

#include "Foundation/SmallViews.h"
#include "Foundation/UIColor+HexString.h"
#include "Foundation/UIKitCategories.h"
#include "support/TestSupport.h"

using platform::DrawCommand;
using platform::Point;
using platform::Rect;

class SmallViewsTest : public kvttest::PlatformTest {};

TEST_F(SmallViewsTest, RatingCutsTheYellowStripAtTheRating) {
    // One view takes all the ratings in turn, so each call must replace the previous width rather
    // than build on it.
    auto rating = std::make_shared<RatingView>(Rect{0, 0, 120, 25});
    struct Case {
        float rating;
        // The grey strip is 100 wide for five points, so each point is worth 20: 3.5 gives 70. A
        // rating of 6 is not capped and gives 120, wider than the strip.
        double width;
    } cases[] = {{3.5f, 70}, {0, 0}, {5, 100}, {6, 120}};
    for (const auto& c : cases) {
        rating->setRating(c.rating);
        auto bg = rating->backgroundImageView();
        auto fg = rating->foregroundImageView();
        ASSERT_TRUE(bg->image());
        // The 20-high strip is centred in the 25-high view: (25 - 20) / 2 = 2.5.
        EXPECT_EQ(bg->frame(), (Rect{0, 2.5, 100, 20}));
        EXPECT_DOUBLE_EQ(fg->frame().width, c.width) << c.rating;
        EXPECT_EQ(fg->frame().height, 20);
        EXPECT_DOUBLE_EQ(fg->frame().width / bg->frame().width, c.rating / 5.0);
    }
    // Both settings are needed for the cut: left alignment keeps the picture unscaled at the left
    // edge, and clipping hides what lies beyond the narrower frame.
    EXPECT_TRUE(rating->foregroundImageView()->clipsToBounds());
    EXPECT_EQ(rating->foregroundImageView()->contentMode(), platform::ContentMode::Left);
    ASSERT_EQ(rating->subviews().size(), 2u); // added once, yellow above grey
    EXPECT_EQ(rating->subviews()[1], rating->foregroundImageView());

    // Placed in a row before any rating: the empty strip is already shown.
    auto row = std::make_shared<platform::View>(Rect{0, 0, 300, 50});
    auto unrated = std::make_shared<RatingView>(Rect{0, 0, 120, 25});
    row->addSubview(unrated);
    EXPECT_EQ(unrated->subviews().size(), 2u);
}

TEST_F(SmallViewsTest, CloseButtonDrawsRingDiscAndCross) {
    CloseButtonView close({0, 0, 30, 30}, platform::Color::rgba(0, 1, 0));
    auto commands = close.recordDrawing();
    ASSERT_EQ(commands.size(), 3u);
    // Later commands paint over earlier ones, so the full disc in the border colour remains
    // visible only as a ring around the black one.
    EXPECT_EQ(commands[0].state.fillColor, platform::Color::rgba(0, 1, 0));
    EXPECT_EQ(commands[0].path.elements()[0].rect, (Rect{0, 0, 30, 30}));
    EXPECT_EQ(commands[1].state.fillColor, platform::Color::black());
    // Inset by 2 on every side, which leaves 30 - 2 * 2 = 26.
    EXPECT_EQ(commands[1].path.elements()[0].rect, (Rect{2, 2, 26, 26}));
    EXPECT_EQ(commands[2].state.fillColor, platform::Color::white());
    auto cross = commands[2].path.points();
    ASSERT_EQ(cross.size(), 17u);
    EXPECT_EQ(cross.front(), (Point{7, 9}));
    EXPECT_EQ(cross.back(), (Point{6, 8}));
    // The outline does not repeat its first point; the close element joins (6, 8) back to (7, 9).
    EXPECT_EQ(commands[2].path.elements().back().kind, platform::PathElement::Kind::Close);
    EXPECT_EQ(CloseButtonView({0, 0, 30, 30}).borderColor(), platform::Color::white());
}

TEST_F(SmallViewsTest, RulesArrowsAndBackgroundsDrawWhatTheDesignSays) {
    DottedLine rule({0, 0, 200, 4});
    auto line = rule.recordDrawing();
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line[0].kind, DrawCommand::Kind::Stroke);
    // A stroke 4 wide centred on y = 2 reaches from 0 to 4 and so fills the height of the view.
    EXPECT_EQ(line[0].state.lineWidth, 4);
    EXPECT_EQ(line[0].state.strokeColor, UIColor::KVTBorderColor());
    EXPECT_EQ(line[0].state.dashLengths, (std::vector<double>{4, 2}));
    EXPECT_EQ(line[0].path.points(), (std::vector<Point>{{0, 2}, {200, 2}}));

    DownArrowView down({0, 0, 20, 10}, platform::Color::rgba(1, 0, 0));
    // The tip is at the middle of the bottom edge, x = 20 / 2, and the base spans the top; the up
    // arrow mirrors this.
    EXPECT_EQ(down.recordDrawing()[0].path.points(), (std::vector<Point>{{20, 0}, {10, 10}, {0, 0}}));
    EXPECT_EQ(down.backgroundColor(), platform::Color::clear());
    UpArrowView up({0, 0, 20, 10}, platform::Color::rgba(1, 0, 0));
    EXPECT_EQ(up.recordDrawing()[0].path.points(), (std::vector<Point>{{0, 10}, {10, 0}, {20, 10}}));

    CustomCellBackground cell({0, 0, 100, 80});
    auto bg = cell.recordDrawing();
    ASSERT_EQ(bg.size(), 2u);
    EXPECT_EQ(bg[0].kind, DrawCommand::Kind::Stroke); // stroked first, then filled over its inner half
    EXPECT_EQ(bg[0].state.lineWidth, 5);
    EXPECT_EQ(bg[1].kind, DrawCommand::Kind::Fill);
    EXPECT_EQ(bg[1].state.fillColor, platform::Color::rgba(248.0 / 255, 250.0 / 255, 1, 1));
}

TEST_F(SmallViewsTest, ButtonsItemsAndCategories) {
    CircularButton round({0, 0, 44, 44});
    // Half of the 44-point side, which turns the square into a circle.
    EXPECT_EQ(round.cornerRadius(), 22);
    EXPECT_EQ(round.borderWidth(), 2);
    EXPECT_EQ(round.titleFont(), platform::Font::boldSystemFont(15));
    EXPECT_EQ(NegativeSpacerBarButtonItem::sharedInstance(), NegativeSpacerBarButtonItem::sharedInstance());
    EXPECT_EQ(NegativeSpacerBarButtonItem::sharedInstance()->width(), -10);

    // Image 30 by 20, title 50 by 15, spacing 6. The image moves by the title's height plus
    // spacing, 15 + 6 = 21, and by its width, 50; the title moves by the image's width, 30, and 20
    // + 6 = 26.
    auto insets = VerticalLayout::insets({30, 20}, {50, 15}, 6);
    EXPECT_EQ(insets.image, (platform::EdgeInsets{-21, 0, 0, -50}));
    EXPECT_EQ(insets.title, (platform::EdgeInsets{0, -30, -26, 0}));

    platform::View v({10, 20, 30, 40});
    // Changes the size and leaves the origin: bottom is 20 + 60 and right is 10 + 50.
    KVTAddition::setFrameWidthHeight(v, 50, 60);
    EXPECT_EQ(KVTAddition::bottom(v), 80);
    EXPECT_EQ(KVTAddition::right(v), 60);

    auto owner = std::make_shared<int>(1);
    auto dict = AssociatedDictionary::associatedDictionary(owner);
    dict.setObject("k", platform::Value("v"));
    // Asking again with the same owner must reach the same dictionary, so the entry set through
    // dict is visible here.
    EXPECT_EQ(AssociatedDictionary::associatedDictionary(owner).objectForKey("k").asString(), "v");

    EXPECT_EQ(KVTNumberFormatter::stringToNumber("$1,234.50"), 1234.5);
    // Text that is no number gives an empty result, not zero.
    EXPECT_FALSE(KVTNumberFormatter::stringToNumber("twelve dollars"));
}
