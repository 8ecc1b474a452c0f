// Media playlists come from the stream servers: any bytes must give a
// playlist or an invalid one that says why, within the entry and line bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Core/Playlist.h"
#include "Platform/Core/Text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using platform::Playlist;
    Playlist p = Playlist::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!p.valid && (!p.entries.empty() || p.totalDuration != 0)) __builtin_trap();
    if (p.valid == !p.failure.empty()) __builtin_trap();
    if (p.entries.size() > Playlist::kMaxEntries) __builtin_trap();
    for (const auto& entry : p.entries)
        if (entry.size() > Playlist::kMaxLineBytes || entry.find('\0') != std::string::npos ||
            !platform::isValidUTF8(entry))
            __builtin_trap();
    return 0;
}
