#pragma once

// A request target read as the app writes it, from the raw bytes: an encoded
// "/" stays inside its path segment, a query value runs to the next "&"
// whatever "?" or "=" it holds, and a "?" that ends a value
// ("shop=abc?&take=36") is not part of it.

#include <map>
#include <string>
#include <vector>

namespace sampleserver::rawtarget {

inline int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent escapes decoded; a "%" without two hex digits stays as it is.
inline std::string decoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// The path's segments, each decoded.
inline std::vector<std::string> segments(const std::string& target) {
    std::string path = target.substr(0, target.find('?'));
    std::vector<std::string> out;
    std::size_t start = 1;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        out.push_back(decoded(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start)));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return out;
}

inline std::map<std::string, std::string> query(const std::string& target) {
    std::map<std::string, std::string> out;
    auto mark = target.find('?');
    if (mark == std::string::npos) return out;
    std::string q = target.substr(mark + 1);
    std::size_t start = 0;
    while (start <= q.size()) {
        auto amp = q.find('&', start);
        std::string pair = q.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        auto eq = pair.find('=');
        if (!pair.empty()) {
            std::string value = eq == std::string::npos ? "" : pair.substr(eq + 1);
            if (!value.empty() && value.back() == '?') value.pop_back();
            out[decoded(pair.substr(0, eq))] = decoded(value);
        }
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return out;
}

} // namespace sampleserver::rawtarget
