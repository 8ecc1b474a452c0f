// The memory cache of decoded pictures: a byte budget, least recently used
// out first, and a picture found only when it is large enough to show.

#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/Core/Device.h"
#include "Platform/UI/ImageMemoryCache.h"
#include "support/TestSupport.h"

using platform::Image;
using platform::ImageMemoryCache;

namespace {

class ImageMemoryCacheTest : public kvttest::PlatformTest {};

// A side x side picture: side * side * 4 bytes.
std::shared_ptr<Image> picture(int side) {
    return Image::fromPixels(side, side, std::vector<std::uint8_t>(static_cast<std::size_t>(side) * side * 4, 7));
}

} // namespace

TEST_F(ImageMemoryCacheTest, KeepsWithinItsBudgetDroppingTheLeastRecentlyUsed) {
    ImageMemoryCache cache(3 * 400); // three 10 x 10 pictures
    for (const char* key : {"a", "b", "c"}) cache.store(key, picture(10));
    EXPECT_EQ(cache.byteCount(), 1200u);
    ASSERT_TRUE(cache.find("a", {})); // a is now the most recent
    cache.store("d", picture(10));
    EXPECT_FALSE(cache.find("b", {}));
    for (const char* key : {"a", "c", "d"}) EXPECT_TRUE(cache.find(key, {})) << key;
    EXPECT_EQ(cache.byteCount(), 1200u);

    cache.store("huge", picture(20)); // larger than the whole budget: not kept, nothing evicted
    EXPECT_FALSE(cache.find("huge", {}));
    EXPECT_EQ(cache.byteCount(), 1200u);
    cache.remove("a");
    EXPECT_FALSE(cache.find("a", {}));
    EXPECT_EQ(cache.byteCount(), 800u);
    cache.removeAll();
    EXPECT_EQ(cache.byteCount(), 0u);
    EXPECT_FALSE(cache.find("c", {}));
}

TEST_F(ImageMemoryCacheTest, AReducedPictureServesOnlyViewsItCovers) {
    const platform::Bytes png = picture(64)->pngData();
    auto reduced = Image::fromData(png, 1.0, {16, 16}); // shrunk 4 times
    auto whole = Image::fromData(png, 1.0, {});
    ASSERT_TRUE(reduced && whole);
    ASSERT_TRUE(reduced->isReduced());
    EXPECT_FALSE(whole->isReduced());

    ImageMemoryCache cache;
    cache.store("k", reduced);
    EXPECT_EQ(cache.find("k", {16, 16}), reduced);
    EXPECT_EQ(cache.find("k", {16, 8}), reduced) << "a decode for it would be as small";
    EXPECT_FALSE(cache.find("k", {32, 16})) << "it would not cover a wider view";
    cache.store("k", whole);
    EXPECT_EQ(cache.find("k", {64, 64}), whole);
    cache.store("k", reduced); // the larger picture stays
    EXPECT_EQ(cache.find("k", {200, 200}), whole) << "a whole picture serves any size";
}

TEST_F(ImageMemoryCacheTest, ViewsNeedTheirSizeAtTheScreensScaleAndNoMoreThanTheScreen) {
    auto& device = platform::Device::current();
    device.setScale(2);
    const int screen = static_cast<int>(std::max(device.screenBounds().width, device.screenBounds().height) * 2);
    EXPECT_EQ(platform::pixelsToShow({100, 50}), (platform::PixelSize{200, 100}));
    EXPECT_EQ(platform::pixelsToShow({}), (platform::PixelSize{screen, screen})) << "not laid out yet";
    EXPECT_EQ(platform::pixelsToShow({100000, 50}), (platform::PixelSize{screen, 100}));
    device.reset();
}
