/*
 * Decodes images from Base64 text or a download, scales them to a wanted height, and fills an
 * image's shape with a colour. Both view builders pass their source through sizeImageWithHeight
 * and frame the image view by the size of the image it returns. A missing source or a failed
 * decode travels on as null, so callers must check the result. Tinting is separate:
 * applyMaskToContext clips the drawing context before applyOverlayWithColor fills it.
 */
#include "Foundation/ImageHelper.h"

#include <cstdint>
#include <vector>

#include "Foundation/URLConnection.h"

using platform::Image;
using platform::ImageContext;
using platform::Rect;

namespace {

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Collects six bits a character and writes three bytes for every four digits, so "TWFu" gives
// "Man". Skipped characters, such as line breaks, do not count towards a group. Empty text gives
// empty bytes, not nullopt, so the caller tests for both.
std::optional<platform::Bytes> decodeLenientBase64(std::string_view text) {
    platform::Bytes out;
    std::uint32_t group = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=') break; // padding ends the data
        int d = base64Digit(c);
        if (d < 0) continue;
        group = (group << 6) | static_cast<std::uint32_t>(d);
        if (++count == 4) {
            out.push_back(static_cast<std::uint8_t>(group >> 16));
            out.push_back(static_cast<std::uint8_t>(group >> 8));
            out.push_back(static_cast<std::uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    if (count == 1) return std::nullopt; // six bits make no byte
    // Two digits hold 12 bits: one byte and four spare bits to shift out. "TQ==" gives 1232, and
    // 1232 >> 4 is 77, "M".
    if (count == 2) out.push_back(static_cast<std::uint8_t>(group >> 4));
    // Three digits hold 18 bits: two bytes and two spare bits.
    if (count == 3) {
        out.push_back(static_cast<std::uint8_t>(group >> 10));
        out.push_back(static_cast<std::uint8_t>(group >> 2));
    }
    return out;
}

// One factor serves both sides: 200 x 100 at height 50 gives 0.5, so 100 x 50.
platform::Size scaledToHeight(platform::Size source, float height) {
    float factor = height / static_cast<float>(source.height);
    return {static_cast<float>(source.width * factor), static_cast<float>(source.height * factor)};
}

} // namespace

std::shared_ptr<Image> ImageHelper::sizeImageWithHeight(float height, const std::shared_ptr<Image>& sourceImage) {
    if (!sourceImage) return nullptr;
    platform::Size size = scaledToHeight(sourceImage->size(), height);
    ImageContext context(size, false, 0);
    context.drawImage(*sourceImage, {0, 0, size.width, size.height});
    return context.image();
}

std::shared_ptr<Image> ImageHelper::decodeBase64ToImage(std::string_view text) {
    auto bytes = decodeLenientBase64(text);
    if (!bytes || bytes->empty()) return nullptr;
    return Image::fromData(*bytes);
}

std::shared_ptr<platform::ImageView> ImageHelper::scaleImageWithFixedHeight(const std::string& url,
                                                                            float imageHeight) {
    URLConnection connection;
    platform::Value answer = connection.getRequestForURL(url, true);
    // An answer that is no dictionary becomes an empty value, so the one isData test below covers
    // it too.
    platform::Value data = answer.isDictionary() ? answer.objectForKey("data") : platform::Value();
    if (!data.isData()) return nullptr;
    auto source = Image::fromData(data.asData());
    if (!source) return nullptr;
    auto scaled = sizeImageWithHeight(imageHeight, source);
    if (!scaled) return nullptr;
    auto view = std::make_shared<platform::ImageView>(Rect{0, 0, scaled->size().width, scaled->size().height});
    view->setImage(scaled);
    view->setContentMode(platform::ContentMode::ScaleAspectFit);
    view->setUserInteractionEnabled(true);
    return view;
}

std::shared_ptr<platform::View> ImageHelper::drawPellixHeaderImage(float height) {
    auto source = Image::named("pellix");
    if (!source) return nullptr;
    auto scaled = sizeImageWithHeight(height, source);
    if (!scaled) return nullptr;
    // The header's frame is fixed; the height only sizes the image view placed at its top left
    // corner.
    auto header = std::make_shared<platform::View>(Rect{0, 0, 320, 100});
    header->setBackgroundColor(platform::Color::white());
    auto imageView = std::make_shared<platform::ImageView>(Rect{0, 0, scaled->size().width, scaled->size().height});
    imageView->setImage(scaled);
    imageView->setContentMode(platform::ContentMode::ScaleAspectFit);
    header->addSubview(imageView);
    return header;
}

std::shared_ptr<Image> UIImageOverlay::applyOverlayWithColor(const Image& image, platform::Color color,
                                                             double scaleFactor) {
    platform::Size size = image.size();
    // With factor 2, a 100 x 60 image gets a 50 x 30 context at scale 2, still 100 x 60 pixels.
    if (scaleFactor > 0) size = {size.width / scaleFactor, size.height / scaleFactor};
    ImageContext context(size, false, scaleFactor);
    context.saveGState();
    Rect rect{0, 0, size.width, size.height};
    // The clip must come before the fill, since it limits only later drawing; otherwise the whole
    // rectangle would be coloured.
    applyMaskToContext(image, context, rect);
    context.fillRect(rect, color);
    auto result = context.image();
    context.restoreGState();
    return result;
}

void UIImageOverlay::applyMaskToContext(const Image& image, ImageContext& context, Rect rect) {
    // Together these two calls map y to height - y: at height 30, 0 goes to 30 and 30 to 0. The
    // caller saves and restores the state around them.
    context.translate(0, rect.height);
    context.scaleBy(1, -1);
    context.clipToMask(rect, image);
}
