// Image bodies from any server: decoded or refused, within bounded memory,
// at full size and shrunk to a view's size.

#include <cstddef>
#include <cstdint>

#include "Platform/UI/Image.h"

namespace {
void check(const std::shared_ptr<platform::Image>& image) {
    if (!image) return;
    if (image->pixels().size() != static_cast<std::size_t>(image->pixelWidth()) * image->pixelHeight() * 4)
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Bytes bytes(data, data + size);
    check(platform::Image::fromData(bytes));
    // A small fit takes the row-by-row path (and its interlaced passes).
    check(platform::Image::fromData(bytes, 1.0, {3, 2}));
    return 0;
}
