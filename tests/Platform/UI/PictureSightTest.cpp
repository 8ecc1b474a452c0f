// What is in sight: views in the key window, shown, within the bounds of the
// scroll views above them; and holders letting go of the pictures nothing in
// sight shows.

#include <gtest/gtest.h>

#include "Platform/UI/PictureSight.h"
#include "Platform/UI/View.h"
#include "UITestSupport.h"

namespace {

using platform::ImageView;
using platform::Rect;

std::shared_ptr<platform::Image> picture(std::uint8_t shade) {
    return platform::Image::fromPixels(1, 1, {shade, 0, 0, 255});
}

// Holds pictures as a photo list does, and lets go of those out of sight.
class Holder : public platform::PictureHolder {
public:
    std::vector<std::shared_ptr<platform::Image>> pictures;
    std::size_t asked = 0;
    std::size_t letGoOfPicturesOutOfSight(const platform::PicturesInSight& inSight, std::size_t bytes) override {
        asked = bytes;
        std::size_t letGo = 0;
        std::erase_if(pictures, [&](const auto& p) {
            if (inSight.count(p.get())) return false;
            letGo += p->byteCount();
            return true;
        });
        return letGo;
    }
};

class PictureSightTest : public uitest::UITest {};

TEST_F(PictureSightTest, ViewsInSightAreInTheWindowShownAndWithinTheirScrollViews) {
    auto window = show(screen("root"));
    auto root = window->rootViewController()->view();
    root->setFrame(window->bounds());
    // A strip 300 wide scrolled by 100: items at x 0, 150, 300, 450 of 100 each.
    auto strip = std::make_shared<platform::ScrollView>(Rect{0, 0, 300, 100});
    strip->setContentSize({600, 100});
    root->addSubview(strip);
    std::vector<std::shared_ptr<ImageView>> items;
    for (int i = 0; i < 4; ++i) {
        items.push_back(std::make_shared<ImageView>(Rect{150.0 * i, 0, 100, 100}));
        items.back()->setImage(picture(static_cast<std::uint8_t>(i)));
        strip->addSubview(items.back());
    }
    strip->setContentOffset({100, 0});
    auto hidden = std::make_shared<ImageView>(Rect{0, 200, 50, 50});
    hidden->setImage(picture(10));
    hidden->setHidden(true);
    root->addSubview(hidden);
    auto clear = std::make_shared<ImageView>(Rect{0, 300, 50, 50});
    clear->setImage(picture(11));
    clear->setAlpha(0);
    root->addSubview(clear);
    auto outside = std::make_shared<ImageView>(Rect{0, 0, 50, 50}); // in no window
    outside->setImage(picture(12));
    auto beyond = std::make_shared<ImageView>(Rect{window->bounds().width + 10, 0, 50, 50});
    beyond->setImage(picture(13));
    root->addSubview(beyond);

    struct Case {
        const char* name;
        std::shared_ptr<ImageView> view;
        bool inSight;
    } cases[] = {
        {"scrolled past", items[0], false}, {"partly scrolled past", items[1], true}, {"in the strip", items[2], true},
        {"not yet scrolled to", items[3], false}, {"hidden", hidden, false}, {"transparent", clear, false},
        {"in no window", outside, false}, {"beyond the window", beyond, false},
    };
    const auto inSight = platform::picturesInSight();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::isInSight(*c.view), c.inSight);
        EXPECT_EQ(inSight.count(c.view->image().get()) > 0, c.inSight);
    }

    // Asked for room a decode needs, a holder lets go of what nothing in
    // sight shows, and keeps what does; with room to spare, nothing is asked.
    auto holder = std::make_shared<Holder>();
    holder->pictures = {items[0]->image(), items[2]->image(), hidden->image(), picture(20)};
    platform::addPictureHolder(holder);
    EXPECT_TRUE(platform::letGoOfPicturesOutOfSight(100).worthTrying);
    EXPECT_EQ(holder->asked, 0u);
    EXPECT_EQ(holder->pictures.size(), 4u);
    // A decoded picture fills the budget but for 100 bytes; a decode asks for 300.
    const auto decoded = platform::Image::fromData(
        platform::Image::fromPixels(10, 10, std::vector<std::uint8_t>(400, 7))->pngData());
    ASSERT_TRUE(decoded);
    platform::Image::setDecodedBudget(platform::Image::decodedBytes() + 100);
    EXPECT_TRUE(platform::letGoOfPicturesOutOfSight(300).worthTrying);
    EXPECT_EQ(holder->asked, 200u);
    EXPECT_FALSE(platform::letGoOfPicturesOutOfSight(300).worthTrying) << "nothing more to let go of";
    platform::Image::setDecodedBudget(0);
    ASSERT_EQ(holder->pictures.size(), 1u);
    EXPECT_EQ(holder->pictures.front(), items[2]->image());
}

} // namespace
