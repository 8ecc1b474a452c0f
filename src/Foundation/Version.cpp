/*
 * Parses, stores and compares three-part versions, and makes random identifiers. Both constructors
 * and every setter go through assign, which checks the range and rebuilds the packed number and
 * the text together. Comparison then needs only the packed number.
 */
#include "Foundation/Version.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include <openssl/rand.h>

namespace {

int checkedPart(int v) {
    if (v < 0 || v > 255) throw std::invalid_argument("version part out of range");
    return v;
}

int parsePart(const std::string& part) {
    if (part.empty()) throw std::invalid_argument("version part is not a number");
    int v = 0;
    for (char c : part) {
        if (c < '0' || c > '9') throw std::invalid_argument("version part is not a number");
        // The cap keeps a long run of digits from overflowing int, and 1000 still fails the range
        // check. Leading zeros are accepted: "007" gives 7.
        v = std::min(v * 10 + (c - '0'), 1000); // anything above 255 is out of range
    }
    return checkedPart(v);
}

} // namespace

Version::Version(int major, int minor, int micro) { assign(major, minor, micro); }

Version::Version(const std::string& text) {
    if (text.empty()) throw std::invalid_argument("empty version");
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        auto dot = text.find('.', start);
        // An empty piece is kept, so "1." or "1..2" is refused by parsePart.
        parts.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (parts.size() > 3) throw std::invalid_argument("too many version parts");
    // Parts left out count as zero: "2" equals "2.0.0".
    int values[3] = {0, 0, 0};
    for (std::size_t i = 0; i < parts.size(); ++i) values[i] = parsePart(parts[i]);
    assign(values[0], values[1], values[2]);
}

void Version::assign(int major, int minor, int micro) {
    major_ = checkedPart(major);
    minor_ = checkedPart(minor);
    micro_ = checkedPart(micro);
    // Each part fits in 8 bits, so packed numbers sort like versions: 1.2.3 gives 65536 + 512 + 3
    // = 66051.
    number_ = major_ * 65536 + minor_ * 256 + micro_;
    char text[16];
    // A zero micro part is left out of the text, so "1.2.0" reads back as "1.2". The longest text,
    // "255.255.255", fits the buffer.
    if (micro_ == 0)
        std::snprintf(text, sizeof text, "%d.%d", major_, minor_);
    else
        std::snprintf(text, sizeof text, "%d.%d.%d", major_, minor_, micro_);
    description_ = text;
}

void Version::setMajor(int v) { assign(v, minor_, micro_); }
void Version::setMinor(int v) { assign(major_, v, micro_); }
void Version::setMicro(int v) { assign(major_, minor_, v); }
void Version::setMajorMinor(int major, int minor) { assign(major, minor, micro_); }
void Version::setMinorMicro(int minor, int micro) { assign(major_, minor, micro); }
void Version::setMajorMinorMicro(int major, int minor, int micro) { assign(major, minor, micro); }

int Version::compare(const Version& other) const { return compareNumber(other.number_); }

// Takes a number packed as in assign; returns -1, 0 or 1.
int Version::compareNumber(int number) const { return number_ < number ? -1 : number_ > number ? 1 : 0; }

int Version::compare(const Version* other) const {
    if (!other) throw std::invalid_argument("no version to compare with");
    return compare(*other);
}

std::string GuidHelper::getUUID() {
    unsigned char b[16];
    // RAND_bytes returns 1 only on success; any other result throws, so no identifier is built
    // from unfilled bytes.
    if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("no random bytes");
    // Only the high four bits are replaced: 0xAB becomes 0x4B.
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40); // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    // Holds 32 hex digits, 4 hyphens and the terminating zero.
    char out[37];
    std::snprintf(out, sizeof out, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return out;
}
