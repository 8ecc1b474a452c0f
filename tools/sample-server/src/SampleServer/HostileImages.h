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
#include <vector>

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

// A deflate stream fed piece by piece (zlib's own framing, or gzip's with
// window bits 31), its output gathered.
class Deflater {
public:
    explicit Deflater(int level = Z_BEST_SPEED, int windowBits = 15) {
        ok_ = deflateInit2(&z_, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (ok_) deflateEnd(&z_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    void feed(const std::string& bytes, int flush = Z_NO_FLUSH) {
        if (!ok_) return;
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        z_.avail_in = static_cast<uInt>(bytes.size());
        do {
            z_.next_out = reinterpret_cast<Bytef*>(buffer_.data());
            z_.avail_out = static_cast<uInt>(buffer_.size());
            deflate(&z_, flush);
            out_.append(buffer_.data(), buffer_.size() - z_.avail_out);
        } while (z_.avail_out == 0);
    }
    // Empty when the stream could not be set up.
    std::string finish() {
        feed({}, Z_FINISH);
        return ok_ ? std::move(out_) : std::string();
    }

private:
    z_stream z_{};
    bool ok_ = false;
    std::string buffer_ = std::string(1 << 16, '\0'), out_;
};

// A whole 8-bit RGB PNG of `idat`, the rows deflated.
inline std::string rgbPng(int width, int height, bool interlaced, const std::string& idat) {
    std::string header;
    for (int v : {width, height})
        for (int i = 3; i >= 0; --i) header += static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xff);
    header += std::string("\x08\x02\x00\x00", 4) + (interlaced ? '\x01' : '\x00'); // Adam7 or none
    return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) + pngChunk("IDAT", idat) + pngChunk("IEND", "");
}

// The body `make(key)` gives, made once for each key and kept (one cache
// for each kind of body: each caller's `make` is a type of its own).
template <class Key, class Make>
std::shared_ptr<const std::string> madeOnce(const Key& key, Make make) {
    static std::mutex mutex;
    static std::map<Key, std::shared_ptr<const std::string>> made;
    std::lock_guard<std::mutex> lock(mutex);
    auto& body = made[key];
    if (!body) body = std::make_shared<const std::string>(make(key));
    return body;
}

// An RGB gradient, red across and green down: what a picture shrunk by
// averaging should still show.
inline std::string makeGradientPng(int width, int height) {
    Deflater idat;
    std::string row(static_cast<std::size_t>(width) * 3 + 1, '\0'); // no filter
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            row[1 + static_cast<std::size_t>(x) * 3] = static_cast<char>(x * 255 / std::max(1, width - 1));
            row[2 + static_cast<std::size_t>(x) * 3] = static_cast<char>(y * 255 / std::max(1, height - 1));
            row[3 + static_cast<std::size_t>(x) * 3] = static_cast<char>(128);
        }
        idat.feed(row);
    }
    return rgbPng(width, height, false, idat.finish());
}

inline std::shared_ptr<const std::string> gradientPng(int width, int height) {
    return madeOnce(std::pair(width, height), [](const std::pair<int, int>& size) { return makeGradientPng(size.first, size.second); });
}

// A PNG of one colour, interlaced (Adam7): a decoder has to keep every pass
// until the last one, and the bytes stay small (about a thousandth of the
// pixels) however large it declares itself.
inline std::string makeFlatInterlacedPng(int width, int height) {
    struct Pass {
        int x0, y0, dx, dy;
    };
    static constexpr Pass passes[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                       {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    Deflater idat;
    for (const auto& pass : passes) {
        const int columns = width > pass.x0 ? (width - pass.x0 + pass.dx - 1) / pass.dx : 0;
        const int rows = height > pass.y0 ? (height - pass.y0 + pass.dy - 1) / pass.dy : 0;
        if (columns == 0 || rows == 0) continue;
        std::string row(1, '\0'); // no filter
        for (int x = 0; x < columns; ++x) row += "\x3c\x8c\xb4"; // a steel blue
        for (int y = 0; y < rows; ++y) idat.feed(row);
    }
    return rgbPng(width, height, true, idat.finish());
}

inline std::shared_ptr<const std::string> flatInterlacedPng(int width, int height) {
    return madeOnce(std::pair(width, height),
                    [](const std::pair<int, int>& size) { return makeFlatInterlacedPng(size.first, size.second); });
}

// `mb` megabytes that are no picture (and no JSON either), made once.
inline std::shared_ptr<const std::string> notAPicture(int mb) {
    return madeOnce(mb, [](int megabytes) {
        const std::size_t size = static_cast<std::size_t>(megabytes) << 20;
        std::string text;
        text.reserve(size);
        while (text.size() < size) text += "this is not a picture\n";
        text.resize(size);
        return text;
    });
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

// Images held back until they are let go, oldest first: every image asked
// for on /test/held-image/ since the server started (its target), and how
// many of them were let go.
struct HeldImages {
    std::mutex mutex;
    std::vector<std::string> arrived;
    std::size_t released = 0;
};
inline HeldImages& heldImages() {
    static HeldImages held;
    return held;
}
// The place of a new arrival in the list.
inline std::size_t holdImage(const std::string& target) {
    auto& held = heldImages();
    std::lock_guard<std::mutex> lock(held.mutex);
    held.arrived.push_back(target);
    return held.arrived.size() - 1;
}
inline bool isHeldImageReleased(std::size_t place) {
    auto& held = heldImages();
    std::lock_guard<std::mutex> lock(held.mutex);
    return place < held.released;
}
// Lets at most `count` more of those that arrived go; what arrived so far.
inline std::vector<std::string> releaseHeldImages(std::size_t count) {
    auto& held = heldImages();
    std::lock_guard<std::mutex> lock(held.mutex);
    held.released += std::min(count, held.arrived.size() - held.released);
    return held.arrived;
}

} // namespace sampleserver::hostile
