#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a media playlist (HLS, text) holds: its entries in order and their
// durations. No media is decoded.
struct Playlist {
    bool valid = false;
    // Why an invalid playlist is one; empty for a valid one.
    std::string failure;
    // A master playlist: its entries are variant playlists.
    bool isMaster = false;
    // "#EXT-X-ENDLIST": a video with an end (else a live stream).
    bool hasEnd = false;
    std::vector<std::string> entries;
    double totalDuration = 0;

    static constexpr std::size_t kMaxEntries = 10000;
    static constexpr std::size_t kMaxLineBytes = 4096;
    static constexpr std::size_t kMaxBytes = 4u << 20;

    // Reads playlist text; an answer that is not a playlist is invalid, and
    // so is one past the size, entry or line-length bound (a hostile answer
    // stays small) or one with an entry that holds a NUL byte or is not UTF-8.
    static Playlist parse(std::string_view text);
};

} // namespace platform
