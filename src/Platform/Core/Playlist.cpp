/*
 * Turns playlist text into a Playlist in one pass: trims each line, requires the header first,
 * then sorts the rest into tags that set fields and entries kept in order. A refused text returns
 * through invalid(), which hands back a fresh Playlist, so a caller sees nothing gathered before
 * the failure. Tags it does not know are skipped.
 */
#include "Platform/Core/Playlist.h"

#include <cmath>
#include <string>

#include "Platform/Core/Text.h"
#include "Platform/Core/Value.h"

namespace platform {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

Playlist invalid(std::string failure) {
    Playlist p;
    p.failure = std::move(failure);
    return p;
}

} // namespace

Playlist Playlist::parse(std::string_view text) {
    if (text.size() > kMaxBytes)
        return invalid("a playlist larger than " + std::to_string(kMaxBytes) + " bytes (" +
                       std::to_string(kMaxBytes >> 20) + " MB)");
    Playlist p;
    std::size_t pos = 0;
    bool first = true;
    // With <= an empty text still enters once and fails the header test; a text ending in a
    // newline yields one last empty line, skipped below.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = trim(text.substr(pos, nl - pos));
        pos = nl + 1;
        if (first) {
            // A byte-order mark may stand before the header.
            if (startsWith(line, "\xEF\xBB\xBF")) line.remove_prefix(3);
            if (line != "#EXTM3U") return invalid("not a playlist");
            first = false;
            continue;
        }
        if (line.empty()) continue;
        if (line.size() > kMaxLineBytes)
            return invalid("a playlist line longer than " + std::to_string(kMaxLineBytes) + " bytes");
        if (line[0] == '#') {
            if (startsWith(line, "#EXTINF:")) {
                // The tag is 8 characters, so in "#EXTINF:9.5,Title" the comma at 11 gives a
                // length of 3 and the number "9.5"; without a comma the rest of the line is taken.
                std::string number(line.substr(8, line.find(',') == std::string_view::npos ? std::string_view::npos
                                                                                              : line.find(',') - 8));
                double d = leadingDouble(number);
                // A duration that is not finite, not positive, or a day or longer adds nothing to
                // the total, but does not make the playlist invalid.
                if (std::isfinite(d) && d > 0 && d < 86400) p.totalDuration += d;
            } else if (startsWith(line, "#EXT-X-STREAM-INF")) {
                p.isMaster = true;
            } else if (line == "#EXT-X-ENDLIST") {
                p.hasEnd = true;
            }
            continue;
        }
        if (p.entries.size() >= kMaxEntries)
            return invalid("a playlist of more than " + std::to_string(kMaxEntries) + " entries");
        // An entry is a URI: a NUL would cut it short wherever it is passed on.
        if (line.find('\0') != std::string_view::npos) return invalid("a playlist entry holding a NUL byte");
        if (!isValidUTF8(line)) return invalid("a playlist entry that is not UTF-8");
        p.entries.emplace_back(line);
    }
    p.valid = !first;
    return p;
}

} // namespace platform
