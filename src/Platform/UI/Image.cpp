#include "Platform/UI/Image.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "Platform/Core/Console.h"
#include "Platform/Core/Paths.h"
#include "Platform/UI/ImageMemoryCache.h"

namespace platform {

namespace {

// Refuse absurd sizes before allocating (a hostile header could ask for gigabytes).
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

// Decoder memory beyond the pixels themselves (progressive JPEG coefficients,
// PNG text and profile chunks) stays under this.
constexpr long kMaxDecoderMemory = 64L * 1024 * 1024;

// Sums of the RGBA pixels of each factor x factor block, for a picture
// decoded smaller than it is stored. Rows arrive top to bottom (then only one
// row of sums is kept), or in any order (an interlaced PNG's passes: then the
// whole reduced picture's sums are kept, in 16 bits where a block's sum fits,
// factors up to 16). 32-bit sums: a block holds at most 4096 x 4096 pixels of
// up to 255.
template <class Sum>
class Reducer {
public:
    Reducer(int width, int height, int factor, bool anyOrder)
        : width_(width), height_(height), factor_(factor), outWidth_((width + factor - 1) / factor),
          outHeight_((height + factor - 1) / factor), rows_(anyOrder ? outHeight_ : 1),
          sums_(static_cast<std::size_t>(outWidth_) * static_cast<std::size_t>(rows_) * 4, 0) {
        out_.reserve(static_cast<std::size_t>(outWidth_) * static_cast<std::size_t>(outHeight_) * 4);
    }
    int width() const { return outWidth_; }
    int height() const { return outHeight_; }

    // `count` pixels of source row y, at columns x0, x0 + step, ...
    void add(int y, const std::uint8_t* rgba, int x0, int step, int count) {
        if (y < 0 || y >= height_) return;
        const int outY = y / factor_;
        Sum* row = sums_.data();
        if (rows_ == 1) {
            if (outY < next_) return;
            while (next_ < outY) flushRow();
        } else {
            row += static_cast<std::size_t>(outY) * static_cast<std::size_t>(outWidth_) * 4;
        }
        for (int i = 0, x = x0; i < count && x < width_; ++i, x += step) {
            Sum* cell = row + static_cast<std::size_t>(x / factor_) * 4;
            const std::uint8_t* p = rgba + static_cast<std::size_t>(i) * 4;
            cell[0] = static_cast<Sum>(cell[0] + p[0]);
            cell[1] = static_cast<Sum>(cell[1] + p[1]);
            cell[2] = static_cast<Sum>(cell[2] + p[2]);
            cell[3] = static_cast<Sum>(cell[3] + p[3]);
        }
    }

    std::vector<std::uint8_t> finish() {
        if (rows_ == 1) {
            while (next_ < outHeight_) flushRow();
        } else {
            for (int y = 0; y < outHeight_; ++y)
                emit(sums_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(outWidth_) * 4, y);
            std::vector<Sum>().swap(sums_);
        }
        return std::move(out_);
    }

private:
    // Averages one row of blocks (those at the right and bottom edges may be smaller).
    void emit(const Sum* sums, int outY) {
        const int blockHeight = std::min(factor_, height_ - outY * factor_);
        for (int x = 0; x < outWidth_; ++x) {
            const std::uint32_t n =
                static_cast<std::uint32_t>(std::min(factor_, width_ - x * factor_) * blockHeight);
            for (int c = 0; c < 4; ++c)
                out_.push_back(static_cast<std::uint8_t>((sums[static_cast<std::size_t>(x) * 4 + c] + n / 2) / n));
        }
    }
    void flushRow() {
        emit(sums_.data(), next_++);
        std::fill(sums_.begin(), sums_.end(), Sum{0});
    }

    int width_, height_, factor_, outWidth_, outHeight_, rows_;
    int next_ = 0;  // the next reduced row to emit, when rows come in order
    std::vector<Sum> sums_;
    std::vector<std::uint8_t> out_;
};

constexpr int kMaxFactor = 4096;
// The largest factor whose block sums fit in 16 bits: 16 x 16 x 255 < 65536.
constexpr int kMaxSmallSumFactor = 16;

// What the block sums of a picture read in any order take while it decodes.
std::size_t interlacedSumBytes(std::size_t outWidth, std::size_t outHeight, int factor) {
    return outWidth * outHeight * 4 * (factor <= kMaxSmallSumFactor ? sizeof(std::uint16_t) : sizeof(std::uint32_t));
}

// Pixels of decoded pictures alive, against the budget.
std::atomic<std::size_t> decodedLive{0};
std::atomic<std::size_t> decodedBudgetBytes{Image::kDefaultDecodedBudget};

bool tryReserve(std::size_t bytes) {
    std::size_t live = decodedLive.load();
    do {
        if (bytes > decodedBudgetBytes.load() || live > decodedBudgetBytes.load() - bytes) return false;
    } while (!decodedLive.compare_exchange_weak(live, live + bytes));
    return true;
}

// The large working buffers of decodes under way, within a bound of their
// own: a decode waits until the others' leave room for its own (alone, it
// may have more). They always come back when a decode ends.
struct WorkingBuffers {
    std::mutex mutex;
    std::condition_variable returned;
    std::size_t held = 0;
    std::size_t budget = Image::kDefaultWorkingBudget;
};
WorkingBuffers& workingBuffers() {
    static auto* buffers = new WorkingBuffers(); // lives for the process
    return *buffers;
}

// The budget share of the picture being decoded, taken before its pixels are
// allocated; given back unless the picture is made. A decode's working
// buffers take a share of theirs until the decode ends.
class Reservation {
public:
    Reservation() = default;
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    ~Reservation() {
        endWork();
        decodedLive -= bytes_;
    }

    bool take(long long width, long long height, std::size_t working = 0) {
        const auto bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        takeWork(working);
        if (tryReserve(bytes)) {
            bytes_ = bytes;
            return true;
        }
        // Pictures nobody shows any more make room.
        ImageMemoryCache::shared().releaseUnheld(bytes);
        if (tryReserve(bytes)) {
            bytes_ = bytes;
            return true;
        }
        endWork();
        roomNeeded_ = bytes;
        if (!quiet_)
            Console::log("Picture of " + std::to_string(width) + "x" + std::to_string(height) +
                         " not decoded: decoded pictures already use " + std::to_string(decodedLive.load()) + " of " +
                         std::to_string(decodedBudgetBytes.load()) + " bytes");
        return false;
    }
    // The working buffers are gone: their share comes back at once.
    void endWork() {
        if (working_ == 0) return;
        auto& buffers = workingBuffers();
        {
            std::lock_guard<std::mutex> lock(buffers.mutex);
            buffers.held -= working_;
        }
        working_ = 0;
        buffers.returned.notify_all();
    }
    // Handed to the picture, which gives it back when it goes.
    std::size_t release() {
        endWork();
        return std::exchange(bytes_, 0);
    }
    // The bytes a refused decode asked for; 0 when it was not refused for room.
    std::size_t roomNeeded() const { return roomNeeded_; }
    // A caller that tries again once room is made says so itself.
    void setQuiet() { quiet_ = true; }

private:
    void takeWork(std::size_t working) {
        if (working == 0) return;
        auto& buffers = workingBuffers();
        std::unique_lock<std::mutex> lock(buffers.mutex);
        buffers.returned.wait(lock, [&] { return buffers.held == 0 || buffers.held + working <= buffers.budget; });
        buffers.held += working;
        working_ = working;
    }

    std::size_t bytes_ = 0;
    std::size_t working_ = 0;
    std::size_t roomNeeded_ = 0;
    bool quiet_ = false;
};

int factorOf(long long width, long long height, const PixelSize& fit) {
    return Image::reductionFactor({static_cast<int>(std::min<long long>(width, INT_MAX)),
                                   static_cast<int>(std::min<long long>(height, INT_MAX))},
                                  fit);
}

// The large buffers of a decode, made where no decoder's error jump can
// cross a throw: a buffer the system cannot give fails the decode.
template <class F>
bool allocated(F&& make) {
    try {
        make();
        return true;
    } catch (const std::bad_alloc&) {
        Console::log("A picture was not decoded: out of memory");
        return false;
    }
}

struct PngReader {
    const Bytes* data = nullptr;
    std::size_t offset = 8;
    std::jmp_buf jump;
};

void pngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* reader = static_cast<PngReader*>(png_get_io_ptr(png));
    if (reader->data->size() - reader->offset < length) png_error(png, "truncated");
    std::memcpy(out, reader->data->data() + reader->offset, length);
    reader->offset += length;
}

void pngError(png_structp png, png_const_charp) {
    auto* reader = static_cast<PngReader*>(png_get_error_ptr(png));
    std::longjmp(reader->jump, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// Reads a PNG's chunks up to its pixels, within the decoder's limits, and
// gives its stored size; none when the size is refused: nothing, more pixels
// than a picture may have, or bytes far fewer than the declared rows need
// (deflate packs at most 1032 bytes into one), so that no buffer is made for
// them. Runs inside the caller's error jump.
std::optional<PixelSize> readPngInfo(png_structp png, png_infop info, PngReader& reader) {
    // The declared size is refused as soon as the header is read.
    png_set_user_limits(png, 16384, 16384);
    png_set_chunk_malloc_max(png, kMaxDecoderMemory);
    png_set_chunk_cache_max(png, 128);
    // Only the pixels are wanted: every chunk but the header, palette,
    // transparency and image data is skipped unread. libpng would otherwise
    // allocate a text or profile chunk at its declared size (its size limit
    // is a mere warning when reading) and keep every inflated text.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_read_fn(png, &reader, pngRead);
    png_set_sig_bytes(png, 8);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || static_cast<long long>(width) * height > kMaxPixels) return std::nullopt;
    const std::size_t storedRows = static_cast<std::size_t>(height) * (png_get_rowbytes(png, info) + 1);
    if (reader.data->size() < storedRows / 1032) return std::nullopt;
    return PixelSize{static_cast<int>(width), static_cast<int>(height)};
}

// Reads the rows one at a time into a Reducer: the full picture is never
// held. An interlaced picture's passes are read as stored, each pixel summed
// where it belongs. Runs inside decodePng's error jump, so the buffers are
// decodePng's and nothing here needs destroying.
template <class Sum>
bool readReducedPng(png_structp png, png_uint_32 width, png_uint_32 height, bool interlaced,
                    std::optional<Reducer<Sum>>& reducer, std::vector<std::uint8_t>& row) {
    if (!interlaced) {
        for (png_uint_32 y = 0; y < height; ++y) {
            png_read_row(png, row.data(), nullptr);
            reducer->add(static_cast<int>(y), row.data(), 0, 1, static_cast<int>(width));
        }
    } else {
        for (int pass = 0; pass < 7; ++pass) {
            const png_uint_32 columns = PNG_PASS_COLS(width, pass), rows = PNG_PASS_ROWS(height, pass);
            if (columns == 0 || rows == 0) continue; // libpng skips empty passes too
            for (png_uint_32 r = 0; r < rows; ++r) {
                png_read_row(png, row.data(), nullptr);
                reducer->add(static_cast<int>(PNG_ROW_FROM_PASS_ROW(r, pass)), row.data(),
                             static_cast<int>(PNG_PASS_START_COL(pass)), static_cast<int>(PNG_PASS_COL_OFFSET(pass)),
                             static_cast<int>(columns));
            }
        }
    }
    png_read_end(png, nullptr);
    return true;
}

// The sums of an interlaced picture's blocks are its decode's working buffer.
struct PngReducers {
    std::optional<Reducer<std::uint32_t>> wide;
    std::optional<Reducer<std::uint16_t>> small;
};

bool decodeReducedPng(png_structp png, png_infop info, int factor, PngReducers& reducers,
                      std::vector<std::uint8_t>& row, Reservation& reservation) {
    const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    const bool interlaced = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7;
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) return false;
    const png_uint_32 outWidth = (width + factor - 1) / factor, outHeight = (height + factor - 1) / factor;
    const bool small = interlaced && factor <= kMaxSmallSumFactor;
    if (!reservation.take(outWidth, outHeight, interlaced ? interlacedSumBytes(outWidth, outHeight, factor) : 0))
        return false;
    if (!allocated([&] {
            if (small) reducers.small.emplace(static_cast<int>(width), static_cast<int>(height), factor, true);
            else reducers.wide.emplace(static_cast<int>(width), static_cast<int>(height), factor, interlaced);
            row.resize(static_cast<std::size_t>(width) * 4);
        }))
        return false;
    return small ? readReducedPng(png, width, height, interlaced, reducers.small, row)
                 : readReducedPng(png, width, height, interlaced, reducers.wide, row);
}

// w x h: the decoded size; stored: the stored size, which may be larger.
bool decodePng(const Bytes& data, const PixelSize& fit, int& w, int& h, PixelSize& stored, int& factor,
               std::vector<std::uint8_t>& out, Reservation& reservation) {
    PngReader reader{};
    reader.data = &data;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    PngReducers reducers;
    std::vector<std::uint8_t> row;
    if (!info || setjmp(reader.jump)) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
    const auto size = readPngInfo(png, info, reader);
    if (!size) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const auto width = static_cast<png_uint_32>(size->width), height = static_cast<png_uint_32>(size->height);
    // Whatever the stored format, read 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    stored = {static_cast<int>(width), static_cast<int>(height)};
    factor = factorOf(width, height, fit);
    if (factor > 1) {
        bool ok = decodeReducedPng(png, info, factor, reducers, row, reservation);
        png_destroy_read_struct(&png, &info, nullptr);
        if (!ok) return false;
        auto finish = [&](auto& reducer) {
            w = reducer->width();
            h = reducer->height();
            out = reducer->finish();
        };
        if (reducers.small) finish(reducers.small);
        else finish(reducers.wide);
        reservation.endWork();
        return true;
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4 || !reservation.take(width, height) ||
        !allocated([&] {
            out.assign(static_cast<std::size_t>(width) * height * 4, 0);
            rows.resize(height);
        })) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = out.data() + static_cast<std::size_t>(y) * width * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    w = static_cast<int>(width);
    h = static_cast<int>(height);
    return true;
}

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// Warnings stay silent, but a scan whose data runs out (a marker or the end
// of the bytes before the last block) is refused: libjpeg would fill the rest
// of a declared 60-megapixel picture from a few hundred bytes.
void jpegMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) return;
    int code = cinfo->err->msg_code;
    if (code == JWRN_HIT_MARKER || code == JWRN_JPEG_EOF) jpegErrorExit(cinfo);
}

bool decodeJpeg(const Bytes& data, const PixelSize& fit, int& w, int& h, PixelSize& stored, int& factor,
                std::vector<std::uint8_t>& out, Reservation& reservation) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegMessage;
    std::vector<std::uint8_t> row; // outside the jump: libjpeg's errors jump back over it
    std::vector<std::uint8_t> rgba;
    std::optional<Reducer<std::uint32_t>> reducer;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Refused on the declared size, before the decoder allocates for it.
    long long declared = static_cast<long long>(cinfo.image_width) * cinfo.image_height;
    if (declared == 0 || declared > kMaxPixels) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
    cinfo.out_color_space = JCS_RGB;
    stored = {static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height)};
    // The decoder itself shrinks by 2, 4 or 8, at most half the way, so that
    // the whole factor averaged after it overshoots little.
    const int wanted = factorOf(cinfo.image_width, cinfo.image_height, fit);
    cinfo.scale_num = 1;
    cinfo.scale_denom = wanted >= 16 ? 8 : wanted >= 8 ? 4 : wanted >= 4 ? 2 : 1;
    jpeg_calc_output_dimensions(&cinfo);
    long long total = static_cast<long long>(cinfo.output_width) * cinfo.output_height;
    if (total == 0 || total > kMaxPixels || cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    w = static_cast<int>(cinfo.output_width);
    h = static_cast<int>(cinfo.output_height);
    const int rest = factorOf(w, h, fit);
    factor = static_cast<int>(cinfo.scale_denom) * rest;
    // A progressive picture's coefficients are held whole while it decodes,
    // up to the decoder's own bound.
    const std::size_t coefficients =
        cinfo.progressive_mode ? std::min<std::size_t>(kMaxDecoderMemory, static_cast<std::size_t>(declared) * 6) : 0;
    if (!reservation.take((w + rest - 1) / rest, (h + rest - 1) / rest, coefficients)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_start_decompress(&cinfo);
    if (!allocated([&] {
            row.resize(static_cast<std::size_t>(w) * 3);
            if (rest > 1) {
                reducer.emplace(w, h, rest, false);
                rgba.resize(static_cast<std::size_t>(w) * 4);
            } else {
                out.clear();
                out.reserve(static_cast<std::size_t>(total) * 4);
            }
        })) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (rest > 1) {
        while (cinfo.output_scanline < cinfo.output_height) {
            const int y = static_cast<int>(cinfo.output_scanline);
            JSAMPROW rowPointer = row.data();
            if (jpeg_read_scanlines(&cinfo, &rowPointer, 1) != 1) {
                jpeg_destroy_decompress(&cinfo);
                return false;
            }
            for (std::size_t x = 0; x < static_cast<std::size_t>(w); ++x) {
                std::memcpy(&rgba[x * 4], &row[x * 3], 3);
                rgba[x * 4 + 3] = 255;
            }
            reducer->add(y, rgba.data(), 0, 1, w);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        reservation.endWork();
        w = reducer->width();
        h = reducer->height();
        out = reducer->finish();
        return true;
    }
    // Rows are appended as they decode, within the room made above.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rowPointer = row.data();
        if (jpeg_read_scanlines(&cinfo, &rowPointer, 1) != 1) {
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
        std::size_t at = out.size();
        out.resize(at + static_cast<std::size_t>(w) * 4);
        for (std::size_t x = 0; x < static_cast<std::size_t>(w); ++x) {
            std::memcpy(&out[at + x * 4], &row[x * 3], 3);
            out[at + x * 4 + 3] = 255;
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    reservation.endWork();
    return true;
}

// The header of a PNG the decoder would read: its stored size. Only the
// chunks before the pixels are read.
std::optional<PixelSize> pngStoredSize(const Bytes& data) {
    PngReader reader{};
    reader.data = &data;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, pngError, pngWarning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(reader.jump)) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return std::nullopt;
    }
    auto size = readPngInfo(png, info, reader);
    png_destroy_read_struct(&png, &info, nullptr);
    return size;
}

// The same for a JPEG: its markers up to the first scan.
std::optional<PixelSize> jpegStoredSize(const Bytes& data) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegMessage;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return std::nullopt;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    std::optional<PixelSize> size;
    if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK) {
        const long long declared = static_cast<long long>(cinfo.image_width) * cinfo.image_height;
        // Only colours the decoder turns into RGB.
        const bool rgb = cinfo.jpeg_color_space == JCS_GRAYSCALE || cinfo.jpeg_color_space == JCS_YCbCr ||
                         cinfo.jpeg_color_space == JCS_RGB;
        if (declared > 0 && declared <= kMaxPixels && rgb)
            size = PixelSize{static_cast<int>(cinfo.image_width), static_cast<int>(cinfo.image_height)};
    }
    jpeg_destroy_decompress(&cinfo);
    return size;
}

const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool isPng(const Bytes& data) { return data.size() >= 8 && std::memcmp(data.data(), kPngSignature, 8) == 0; }
bool isJpeg(const Bytes& data) { return data.size() >= 8 && data[0] == 0xFF && data[1] == 0xD8; }

} // namespace

std::optional<PixelSize> Image::readStoredSize(const Bytes& data) {
    try {
        if (isPng(data)) return pngStoredSize(data);
        if (isJpeg(data)) return jpegStoredSize(data);
    } catch (const std::bad_alloc&) {
    }
    return std::nullopt;
}

std::shared_ptr<Image> Image::fromData(const Bytes& data, double scale) { return fromData(data, scale, {}); }

std::shared_ptr<Image> Image::fromData(const Bytes& data, double scale, PixelSize fit) {
    return fromData(data, scale, fit, nullptr);
}

std::shared_ptr<Image> Image::fromData(const Bytes& data, double scale, PixelSize fit, std::size_t* roomNeeded) {
    if (roomNeeded) *roomNeeded = 0;
    if (data.size() < 8 || scale <= 0) return nullptr;
    int w = 0, h = 0, factor = 1;
    PixelSize stored;
    Reservation reservation;
    struct TellRefusal {
        const Reservation& reservation;
        std::size_t* needed;
        ~TellRefusal() {
            if (needed) *needed = reservation.roomNeeded();
        }
    } tell{reservation, roomNeeded};
    if (roomNeeded) reservation.setQuiet();
    try {
        std::vector<std::uint8_t> pixels;
        bool ok = false;
        if (isPng(data))
            ok = decodePng(data, fit, w, h, stored, factor, pixels, reservation);
        else if (isJpeg(data))
            ok = decodeJpeg(data, fit, w, h, stored, factor, pixels, reservation);
        if (!ok || w <= 0 || stored.width <= 0) return nullptr;
        // A picture decoded smaller keeps its size in points: it has fewer pixels per point.
        auto image = fromPixels(w, h, std::move(pixels), scale * w / stored.width);
        if (!image) return nullptr;
        image->reduction_ = stored.width != w || stored.height != h ? std::max(factor, 2) : 1;
        image->stored_ = stored;
        image->share_ = BudgetShare(reservation.release());
        return image;
    } catch (const std::bad_alloc&) {
        Console::log("Picture of " + std::to_string(stored.width) + "x" + std::to_string(stored.height) +
                     " not decoded: out of memory");
        return nullptr;
    }
}

int Image::reductionFactor(PixelSize stored, PixelSize fit) {
    if (fit.width <= 0 || fit.height <= 0 || stored.width <= 0 || stored.height <= 0) return 1;
    // The largest whole factor that still covers the fit on both sides...
    long long factor = std::min(stored.width / fit.width, stored.height / fit.height);
    // ...with the long side at most twice the fit's longer one, so that a
    // long, thin picture is not kept at its full length.
    const long long longSide = std::max(stored.width, stored.height);
    const long long longest = 2LL * std::max(fit.width, fit.height);
    factor = std::max(factor, (longSide + longest - 1) / longest);
    return static_cast<int>(std::clamp<long long>(factor, 1, kMaxFactor));
}

std::size_t Image::decodedBytes() { return decodedLive.load(); }
std::size_t Image::decodedBudget() { return decodedBudgetBytes.load(); }
void Image::setDecodedBudget(std::size_t bytes) { decodedBudgetBytes = bytes ? bytes : kDefaultDecodedBudget; }

std::size_t Image::workingBytes() {
    auto& buffers = workingBuffers();
    std::lock_guard<std::mutex> lock(buffers.mutex);
    return buffers.held;
}
void Image::setWorkingBudget(std::size_t bytes) {
    auto& buffers = workingBuffers();
    {
        std::lock_guard<std::mutex> lock(buffers.mutex);
        buffers.budget = bytes ? bytes : kDefaultWorkingBudget;
    }
    buffers.returned.notify_all();
}

Image::BudgetShare::BudgetShare(const BudgetShare& other) : bytes_(other.bytes_) { decodedLive += bytes_; }
Image::BudgetShare& Image::BudgetShare::operator=(const BudgetShare& other) {
    if (this != &other) {
        decodedLive -= bytes_;
        bytes_ = other.bytes_;
        decodedLive += bytes_;
    }
    return *this;
}
Image::BudgetShare::~BudgetShare() { decodedLive -= bytes_; }

std::shared_ptr<Image> Image::fromFile(const std::string& path, double scale) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return fromData(data, scale);
}

namespace {

// Bundle images are read once per resources folder and shared, as the
// platform does: a grid's cells ask for the same hearts and stars again and
// again. A name found nowhere is remembered too, up to a bound, since names
// may come from answers.
struct NamedImages {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Image>> found;
    std::set<std::string> missing;
    static constexpr std::size_t kMaxMissing = 256;
};

NamedImages& namedImages() {
    static NamedImages cache;
    return cache;
}

} // namespace

std::shared_ptr<Image> Image::named(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return nullptr;
    auto& cache = namedImages();
    const std::string key = Paths::resources().string() + '\n' + name;
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (auto it = cache.found.find(key); it != cache.found.end()) return it->second;
        if (cache.missing.count(key)) return nullptr;
    }
    auto image = load(name);
    std::lock_guard<std::mutex> lock(cache.mutex);
    if (image) cache.found.emplace(key, image);
    else if (cache.missing.size() < NamedImages::kMaxMissing) cache.missing.insert(key);
    return image;
}

std::shared_ptr<Image> Image::load(const std::string& name) {
    namespace fs = std::filesystem;
    std::string stem = name;
    struct Candidate {
        std::string file;
        double scale;
    };
    std::vector<Candidate> candidates;
    auto dot = name.rfind('.');
    if (dot != std::string::npos) {
        candidates.push_back({name, 1.0});
        stem = name.substr(0, dot);
        std::string ext = name.substr(dot);
        candidates.push_back({stem + "@2x" + ext, 2.0});
    } else {
        candidates.push_back({name + ".png", 1.0});
        candidates.push_back({name + "@2x.png", 2.0});
        candidates.push_back({name + ".jpg", 1.0});
        candidates.push_back({name, 1.0});
    }
    for (const auto& c : candidates) {
        fs::path p = Paths::resource(c.file);
        std::error_code ec;
        if (!fs::is_regular_file(p, ec)) continue;
        if (auto image = fromFile(p.string(), c.scale)) {
            image->name_ = name;
            return image;
        }
    }
    return nullptr;
}

std::shared_ptr<Image> Image::fromPixels(int pixelWidth, int pixelHeight, std::vector<std::uint8_t> rgba,
                                         double scale) {
    if (pixelWidth <= 0 || pixelHeight <= 0 || scale <= 0) return nullptr;
    if (rgba.size() != static_cast<std::size_t>(pixelWidth) * pixelHeight * 4) return nullptr;
    auto image = std::make_shared<Image>();
    image->pixelWidth_ = pixelWidth;
    image->pixelHeight_ = pixelHeight;
    image->scale_ = scale;
    image->pixels_ = std::move(rgba);
    image->stored_ = {pixelWidth, pixelHeight};
    return image;
}

std::shared_ptr<Image> Image::withRenderingMode(RenderingMode mode) const {
    auto copy = std::make_shared<Image>(*this);
    copy->renderingMode_ = mode;
    return copy;
}

Bytes Image::pngData() const {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(pixelWidth_);
    image.height = static_cast<png_uint_32>(pixelHeight_);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels_.data(), 0, nullptr)) return {};
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels_.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

} // namespace platform
