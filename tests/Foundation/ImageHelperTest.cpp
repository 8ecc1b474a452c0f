/*
 * Builds small images from raw RGBA bytes and checks what scaling, base64 decoding and tinting
 * make of them. The helpers write pixels by the same row-by-row, four-bytes-a-pixel layout that
 * pixelAt reads back. Sizes are compared in points but pixels are looked up in pixel coordinates,
 * so the scale in force decides which coordinates a test may use.
 */
#include <gtest/gtest.h>

#include <array>

#include "Foundation/ImageHelper.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/ValueJson.h"
#include "support/TestSupport.h"

using platform::Image;

namespace {

using Pixel = std::array<int, 4>;

Pixel pixelAt(const Image& image, int x, int y) {
    const auto& p = image.pixels();
    // The cast comes first so that the product is not worked out in int. Nothing checks the range:
    // x and y must lie inside the image.
    std::size_t i = (static_cast<std::size_t>(y) * image.pixelWidth() + x) * 4;
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
}

// Left half red, right half blue, as a PNG body.
platform::Bytes swatchPng(int w, int h) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            // Integer division gives the middle column of an odd width to the blue half.
            p[0] = x < w / 2 ? 255 : 0;
            p[1] = 0;
            p[2] = x < w / 2 ? 0 : 255;
            p[3] = 255;
        }
    return Image::fromPixels(w, h, std::move(rgba))->pngData();
}

// An arrow-like icon: opaque only in its top-left quarter.
std::shared_ptr<Image> cornerIcon(int w, int h, double scale) {
    // Starts all zero, so whatever the loop leaves alone stays fully transparent.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 0);
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x) {
            auto* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[1] = 200;
            p[3] = 255;
        }
    return Image::fromPixels(w, h, std::move(rgba), scale);
}

} // namespace

class ImageHelperTest : public kvttest::PlatformTest {};

TEST_F(ImageHelperTest, SwatchScaledToRowHeightKeepsAspectAndColours) {
    platform::Device::current().setScale(2);
    auto swatch = Image::fromData(swatchPng(40, 20));
    ASSERT_TRUE(swatch);
    auto scaled = ImageHelper::sizeImageWithHeight(30, swatch);
    ASSERT_TRUE(scaled);
    // 40x20 at height 30 grows by 1.5, to 60 points wide; at scale 2 that is 120 pixels, with the
    // colours meeting near x = 60. The samples at 10 and 110 keep well away from that seam, where
    // scaling may blend.
    EXPECT_EQ(scaled->size(), (platform::Size{60, 30}));
    EXPECT_EQ(scaled->pixelWidth(), 120); // drawn at the screen's scale
    EXPECT_EQ(pixelAt(*scaled, 10, 30), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*scaled, 110, 30), (Pixel{0, 0, 255, 255}));
    EXPECT_FALSE(ImageHelper::sizeImageWithHeight(30, nullptr));
}

TEST_F(ImageHelperTest, Base64SwatchIgnoresForeignCharacters) {
    std::string text = platform::base64Encode(swatchPng(4, 2));
    std::string wrapped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        wrapped += text[i];
        if (i % 16 == 15) wrapped += "\r\n";
    }
    auto image = ImageHelper::decodeBase64ToImage(" " + wrapped + "\n");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 4);
    EXPECT_EQ(pixelAt(*image, 3, 1), (Pixel{0, 0, 255, 255}));
    // "QUJD" is well-formed base64, but its three bytes are too few for an image; "A" carries six
    // bits, less than one byte.
    for (const char* bad : {"", "not an image at all", "QUJD", "A"})
        EXPECT_FALSE(ImageHelper::decodeBase64ToImage(bad)) << bad;
}

TEST_F(ImageHelperTest, TintFillsOnlyTheIconsOpaquePixelsUpright) {
    auto icon = cornerIcon(8, 8, 1);
    auto tinted = UIImageOverlay::applyOverlayWithColor(*icon, platform::Color::rgba(1, 0, 0), 1);
    ASSERT_TRUE(tinted);
    EXPECT_EQ(tinted->size(), (platform::Size{8, 8}));
    EXPECT_EQ(pixelAt(*tinted, 1, 1), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*tinted, 6, 1)[3], 0);
    // An upside-down result would be opaque here, in the bottom-left quarter.
    EXPECT_EQ(pixelAt(*tinted, 1, 6)[3], 0);

    // Factor 2: half the size in points, drawn at scale 2.
    auto half = UIImageOverlay::applyOverlayWithColor(*icon, platform::Color::rgba(0, 0, 1), 2);
    EXPECT_EQ(half->size(), (platform::Size{4, 4}));
    EXPECT_EQ(half->scale(), 2);
    EXPECT_EQ(pixelAt(*half, 0, 0), (Pixel{0, 0, 255, 255}));
    // Still 8 pixels a side (4 points at scale 2), so 7 is the last valid index.
    EXPECT_EQ(pixelAt(*half, 7, 7)[3], 0);

    // A fully transparent icon stays fully transparent.
    auto clear = Image::fromPixels(6, 3, std::vector<std::uint8_t>(6 * 3 * 4, 0));
    auto none = UIImageOverlay::applyOverlayWithColor(*clear, platform::Color::rgba(1, 0, 0), 0);
    EXPECT_EQ(none->size(), (platform::Size{6, 3}));
    for (std::size_t i = 3; i < none->pixels().size(); i += 4) ASSERT_EQ(none->pixels()[i], 0);
}
