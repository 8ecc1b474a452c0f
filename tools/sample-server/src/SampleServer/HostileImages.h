#pragma once

// Pictures of a hostile image server: a PNG of width x height pixels, made
// row by row and kept once made, and a switch that serves it for every image;
// another that holds every image's answer back, and one for every form sent.

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace sampleserver::hostile {

inline std::string pngChunk(const char* type, const std::string& data) {
    std::string out;
    auto put32 = [&out](std::uint32_t v) {
        for (int i = 3; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    put32(static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    put32(static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
    return out;
}

// An RGB gradient, red across and green down: what a picture shrunk by
// averaging should still show.
inline std::string makeGradientPng(int width, int height) {
    std::string header;
    for (int v : {width, height})
        for (int i = 3; i >= 0; --i) header += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff);
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, not interlaced
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    std::string idat, out(1 << 16, '\0');
    std::string row(static_cast<std::size_t>(width) * 3 + 1, '\0');
    for (int y = 0; y < height; ++y) {
        row[0] = 0; // no filter
        for (int x = 0; x < width; ++x) {
            row[1 + static_cast<std::size_t>(x) * 3] = static_cast<char>(x * 255 / std::max(1, width - 1));
            row[2 + static_cast<std::size_t>(x) * 3] = static_cast<char>(y * 255 / std::max(1, height - 1));
            row[3 + static_cast<std::size_t>(x) * 3] = static_cast<char>(128);
        }
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            idat.append(out.data(), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", idat) + pngChunk("IEND", "");
}

inline std::shared_ptr<const std::string> gradientPng(int width, int height) {
    static std::mutex mutex;
    static std::map<std::pair<int, int>, std::shared_ptr<const std::string>> made;
    std::lock_guard<std::mutex> lock(mutex);
    auto& png = made[{width, height}];
    if (!png) png = std::make_shared<const std::string>(makeGradientPng(width, height));
    return png;
}

// The PNG every image request gets, width and height packed in one word so
// that they change together; 0 when images are served as usual.
inline std::atomic<std::uint64_t>& everyImageSize() {
    static std::atomic<std::uint64_t> size{0};
    return size;
}
inline std::uint64_t packSize(int width, int height) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(width)) << 32 | static_cast<std::uint32_t>(height);
}
inline int packedWidth(std::uint64_t size) { return static_cast<int>(size >> 32); }
inline int packedHeight(std::uint64_t size) { return static_cast<int>(size & 0xffffffffu); }

// How every image's answer goes out: as usual (-1), never (0), or one byte
// per that many milliseconds.
inline std::atomic<long>& imageAnswerGap() {
    static std::atomic<long> gap{-1};
    return gap;
}

// The same for every form the site is sent (a POST outside /test/): the
// writes a client owes.
inline std::atomic<long>& postAnswerGap() {
    static std::atomic<long> gap{-1};
    return gap;
}

} // namespace sampleserver::hostile
