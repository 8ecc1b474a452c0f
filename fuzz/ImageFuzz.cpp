// Image bodies from any server: decoded or refused, within bounded memory.

#include <cstddef>
#include <cstdint>

#include "Platform/UI/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Bytes bytes(data, data + size);
    auto image = platform::Image::fromData(bytes);
    if (!image) return 0;
    if (image->pixels().size() != static_cast<std::size_t>(image->pixelWidth()) * image->pixelHeight() * 4)
        __builtin_trap();
    return 0;
}
