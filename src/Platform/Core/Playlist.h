#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a media playlist (HLS, text) holds: its entries in order and their
// durations. No media is decoded.
struct Playlist {
    bool valid = false;
    // A master playlist: its entries are variant playlists.
    bool isMaster = false;
    // "#EXT-X-ENDLIST": a video with an end (else a live stream).
    bool hasEnd = false;
    std::vector<std::string> entries;
    double totalDuration = 0;

    // Reads playlist text; an answer that is not a playlist is invalid. Entry
    // count and line length are bounded so a hostile answer stays small.
    static Playlist parse(std::string_view text);
};

} // namespace platform
