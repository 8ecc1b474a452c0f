#include "Platform/Core/Playlist.h"

#include <cmath>
#include <string>

#include "Platform/Core/Value.h"

namespace platform {

namespace {

constexpr std::size_t kMaxEntries = 10000;
constexpr std::size_t kMaxLine = 4096;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

} // namespace

Playlist Playlist::parse(std::string_view text) {
    Playlist p;
    std::size_t pos = 0;
    bool first = true;
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) nl = text.size();
        std::string_view line = trim(text.substr(pos, nl - pos));
        pos = nl + 1;
        if (first) {
            // A byte-order mark may stand before the header.
            if (startsWith(line, "\xEF\xBB\xBF")) line.remove_prefix(3);
            if (line != "#EXTM3U") return Playlist{};
            first = false;
            continue;
        }
        if (line.empty()) continue;
        if (line.size() > kMaxLine) return Playlist{};
        if (line[0] == '#') {
            if (startsWith(line, "#EXTINF:")) {
                std::string number(line.substr(8, line.find(',') == std::string_view::npos ? std::string_view::npos
                                                                                              : line.find(',') - 8));
                double d = leadingDouble(number);
                if (std::isfinite(d) && d > 0 && d < 86400) p.totalDuration += d;
            } else if (startsWith(line, "#EXT-X-STREAM-INF")) {
                p.isMaster = true;
            } else if (line == "#EXT-X-ENDLIST") {
                p.hasEnd = true;
            }
            continue;
        }
        if (p.entries.size() >= kMaxEntries) return Playlist{};
        p.entries.emplace_back(line);
    }
    p.valid = !first;
    return p;
}

} // namespace platform
