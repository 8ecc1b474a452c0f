#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Core/Geometry.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageContext.h"
#include "Platform/UI/View.h"

// Swatch and icon images: scaling to a row's height, the swatch sent as
// Base64 text. Main thread (they draw in image contexts).
class ImageHelper {
public:
    ImageHelper() = delete;

    // The source scaled to the height, aspect ratio kept, at the screen's scale.
    static std::shared_ptr<platform::Image> sizeImageWithHeight(float height,
                                                                const std::shared_ptr<platform::Image>& sourceImage);
    // Standard Base64, characters outside the alphabet ignored; null when the
    // text or the bytes do not decode.
    static std::shared_ptr<platform::Image> decodeBase64ToImage(std::string_view text);
    // Downloads the image synchronously and returns an aspect-fit view of its
    // scaled size at the origin; null when nothing decodes.
    static std::shared_ptr<platform::ImageView> scaleImageWithFixedHeight(const std::string& url, float imageHeight);
    // A white 320 x 100 header holding the bundle image "pellix" scaled to the height.
    static std::shared_ptr<platform::View> drawPellixHeaderImage(float height);
};

// Tinting an icon through its own transparency.
struct UIImageOverlay {
    UIImageOverlay() = delete;
    // The image's shape filled with the colour; a factor above 0 divides the
    // size and is the result's scale, 0 keeps the size at the screen's scale.
    static std::shared_ptr<platform::Image> applyOverlayWithColor(const platform::Image& image, platform::Color color,
                                                                  double scaleFactor);
    // Flips the context within the rectangle and clips it to the image's alpha.
    static void applyMaskToContext(const platform::Image& image, platform::ImageContext& context, platform::Rect rect);
};
