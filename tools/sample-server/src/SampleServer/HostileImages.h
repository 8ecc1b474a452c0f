#pragma once

// Pictures of a hostile image server: PNGs of width x height pixels and
// bodies that are no picture, each made once and kept, and a switch that
// serves one of them for every image; another that holds every image's
// answer back, and one for every form sent.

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

// A PNG of one colour, interlaced (Adam7): a decoder has to keep every pass
// until the last one, and the bytes stay small (about a thousandth of the
// pixels) however large it declares itself.
inline std::string makeFlatInterlacedPng(int width, int height) {
    std::string header;
    for (int v : {width, height})
        for (int i = 3; i >= 0; --i) header += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff);
    header += std::string("\x08\x02\x00\x00\x01", 5); // 8-bit RGB, Adam7
    struct Pass {
        int x0, y0, dx, dy;
    };
    static constexpr Pass passes[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    std::string idat, out(1 << 16, '\0');
    auto feed = [&](const std::string& bytes, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        z.avail_in = static_cast<uInt>(bytes.size());
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            idat.append(out.data(), out.size() - z.avail_out);
        } while (z.avail_out == 0);
    };
    for (const auto& pass : passes) {
        const int columns = width > pass.x0 ? (width - pass.x0 + pass.dx - 1) / pass.dx : 0;
        const int rows = height > pass.y0 ? (height - pass.y0 + pass.dy - 1) / pass.dy : 0;
        if (columns == 0 || rows == 0) continue;
        std::string row(1, '\0'); // no filter
        for (int x = 0; x < columns; ++x) row += "\x3c\x8c\xb4"; // a steel blue
        for (int y = 0; y < rows; ++y) feed(row, Z_NO_FLUSH);
    }
    feed({}, Z_FINISH);
    deflateEnd(&z);
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", idat) + pngChunk("IEND", "");
}

inline std::shared_ptr<const std::string> flatInterlacedPng(int width, int height) {
    static std::mutex mutex;
    static std::map<std::pair<int, int>, std::shared_ptr<const std::string>> made;
    std::lock_guard<std::mutex> lock(mutex);
    auto& png = made[{width, height}];
    if (!png) png = std::make_shared<const std::string>(makeFlatInterlacedPng(width, height));
    return png;
}

// `mb` megabytes that are no picture (and no JSON either), made once.
inline std::shared_ptr<const std::string> notAPicture(int mb) {
    static std::mutex mutex;
    static std::map<int, std::shared_ptr<const std::string>> made;
    std::lock_guard<std::mutex> lock(mutex);
    auto& body = made[mb];
    if (!body) {
        std::string text;
        text.reserve(static_cast<std::size_t>(mb) << 20);
        while (text.size() < static_cast<std::size_t>(mb) << 20) text += "this is not a picture\n";
        text.resize(static_cast<std::size_t>(mb) << 20);
        body = std::make_shared<const std::string>(std::move(text));
    }
    return body;
}

// What every image request gets while the switch is on: a body and its
// content type. No body: images are served as usual.
struct EveryImage {
    std::shared_ptr<const std::string> body;
    std::string contentType;
};
inline std::mutex& everyImageMutex() {
    static std::mutex mutex;
    return mutex;
}
inline EveryImage& everyImageSlot() {
    static EveryImage slot;
    return slot;
}
inline EveryImage everyImage() {
    std::lock_guard<std::mutex> lock(everyImageMutex());
    return everyImageSlot();
}
inline void setEveryImage(EveryImage image) {
    std::lock_guard<std::mutex> lock(everyImageMutex());
    everyImageSlot() = std::move(image);
}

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
