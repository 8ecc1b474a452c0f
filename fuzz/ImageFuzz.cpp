// Image bodies from any server: decoded or refused, within bounded memory,
// at full size and shrunk to a view's size; the header read alone agrees
// with the decode.

#include <cstddef>
#include <cstdint>

#include "Platform/UI/Image.h"

namespace {
void check(const std::shared_ptr<platform::Image>& image, const std::optional<platform::PixelSize>& stored) {
    if (!image) return;
    if (image->pixels().size() != static_cast<std::size_t>(image->pixelWidth()) * image->pixelHeight() * 4)
        __builtin_trap();
    // Whatever decodes has a header that tells its stored size.
    if (!stored || *stored != image->storedSize()) __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Bytes bytes(data, data + size);
    const auto stored = platform::Image::readStoredSize(bytes);
    check(platform::Image::fromData(bytes), stored);
    // A small fit takes the row-by-row path (and its interlaced passes).
    check(platform::Image::fromData(bytes, 1.0, {3, 2}), stored);
    return 0;
}
