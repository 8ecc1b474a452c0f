/*
 * Draws into small contexts and reads single pixels back, so orientation, scale, clipping and
 * state are checked by where colour lands. One half-red picture serves both as the image drawn and
 * as the mask, since its two halves show which way up it went. The last test reads no pixels: it
 * inspects the commands a context has recorded and the state each one carries.
 */
#include <gtest/gtest.h>

#include <array>

#include "Platform/Core/Device.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/ImageContext.h"

using platform::Image;
using platform::ImageContext;

namespace {

using Pixel = std::array<int, 4>;

Pixel pixelAt(const Image& image, int x, int y) {
    const auto& p = image.pixels();
    // Coordinates are pixels, not points, and must lie inside the image. Rows run from the top,
    // four values to a pixel: (3, 2) in a 16-wide image starts at (2 * 16 + 3) * 4 = 140.
    std::size_t i = (static_cast<std::size_t>(y) * image.pixelWidth() + x) * 4;
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
}

// Top half opaque red, bottom half transparent: tells up from down.
std::shared_ptr<Image> topHalfRed(int w, int h) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4, 0);
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = 255;
            p[3] = 255;
        }
    return Image::fromPixels(w, h, std::move(rgba));
}

} // namespace

TEST(ImageContextTest, DrawsImagesUprightAndScaled) {
    ImageContext context({8, 8}, false, 2);
    EXPECT_EQ(context.pixelWidth(), 16);
    context.drawImage(*topHalfRed(4, 4), {0, 0, 8, 8});
    auto image = context.image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), (platform::Size{8, 8}));
    EXPECT_EQ(image->scale(), 2);
    // At scale 2 the red half fills pixel rows 0 to 7. Rows 2 and 12 keep well away from the edge
    // between the halves, where scaling could blend.
    EXPECT_EQ(pixelAt(*image, 3, 2), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(pixelAt(*image, 3, 12), (Pixel{0, 0, 0, 0}));
}

TEST(ImageContextTest, MaskIsPlacedLikeTheBitmapLayerAndClipsFills) {
    auto mask = topHalfRed(4, 4);
    // Without a flip the mask's first row lies at the bottom.
    ImageContext plain({4, 4}, false, 1);
    plain.clipToMask({0, 0, 4, 4}, *mask);
    plain.fillRect({0, 0, 4, 4}, platform::Color::rgba(0, 0, 1));
    auto unflipped = plain.image();
    EXPECT_EQ(pixelAt(*unflipped, 0, 0)[3], 0);
    EXPECT_EQ(pixelAt(*unflipped, 0, 3), (Pixel{0, 0, 255, 255}));

    // Flipped within the rectangle it is upright; restoring the state lifts the clip.
    ImageContext flipped({4, 4}, false, 1);
    flipped.saveGState();
    // Together these map y to 4 - y, so the rectangle lands on itself. Scaling first would give -y
    // - 4, outside the context.
    flipped.translate(0, 4);
    flipped.scaleBy(1, -1);
    flipped.clipToMask({0, 0, 4, 4}, *mask);
    flipped.fillRect({0, 0, 4, 4}, platform::Color::rgba(0, 0, 1));
    flipped.restoreGState();
    auto upright = flipped.image();
    EXPECT_EQ(pixelAt(*upright, 0, 0), (Pixel{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(*upright, 0, 3)[3], 0);
    // Row 3 was masked out above, so green here proves the clip is gone; with the flip still
    // active it would land in row 0.
    flipped.fillRect({0, 3, 1, 1}, platform::Color::rgba(0, 1, 0));
    EXPECT_EQ(pixelAt(*flipped.image(), 0, 3), (Pixel{0, 255, 0, 255}));
}

TEST(ImageContextTest, EmptyOrAbsurdSizesGiveNoImage) {
    EXPECT_FALSE(ImageContext({0, 10}, false, 1).image());
    EXPECT_FALSE(ImageContext({1e9, 1e9}, false, 1).image());
    platform::Device::current().setScale(3);
    // A scale of 0 takes the device's, set to 3 beforehand and reset afterwards because the device
    // is shared.
    EXPECT_EQ(ImageContext({2, 2}, false, 0).scale(), 3);
    platform::Device::current().reset();
}

TEST(GraphicsContextTest, RecordsOperationsWithTheirState) {
    platform::GraphicsContext context;
    context.setLineWidth(3);
    context.setLineDash(1, {4, 2});
    context.saveGState();
    context.setStrokeColor(platform::Color::white());
    context.beginPath();
    context.moveTo({0, 0});
    context.addLineTo({5, 5});
    context.strokePath();
    context.restoreGState();
    context.fillRect({1, 2, 3, 4});
    // Only the stroke and the fill are recorded; setters, path building and save or restore add no
    // command.
    ASSERT_EQ(context.commands().size(), 2u);
    const auto& stroke = context.commands()[0];
    EXPECT_EQ(stroke.kind, platform::DrawCommand::Kind::Stroke);
    // The command keeps the state it was drawn with, so the later restore does not change it.
    EXPECT_EQ(stroke.state.strokeColor, platform::Color::white());
    EXPECT_EQ(stroke.state.dashLengths, (std::vector<double>{4, 2}));
    EXPECT_EQ(stroke.path.points(), (std::vector<platform::Point>{{0, 0}, {5, 5}}));
    EXPECT_EQ(context.commands()[1].state.strokeColor, platform::Color::black());
    EXPECT_EQ(context.commands()[1].path.elements()[0].rect, (platform::Rect{1, 2, 3, 4}));
}
