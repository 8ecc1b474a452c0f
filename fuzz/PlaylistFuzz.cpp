// Media playlists come from the stream servers: any bytes must give a
// playlist or an invalid one, within the entry and line bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Core/Playlist.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::Playlist p = platform::Playlist::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!p.valid && (!p.entries.empty() || p.totalDuration != 0)) __builtin_trap();
    if (p.entries.size() > 10000) __builtin_trap();
    return 0;
}
