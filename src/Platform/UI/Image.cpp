#include "Platform/UI/Image.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "Platform/Core/Paths.h"

namespace platform {

namespace {

// Refuse absurd sizes before allocating (a hostile header could ask for gigabytes).
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

// Decoder memory beyond the pixels themselves (progressive JPEG coefficients,
// PNG text and profile chunks) stays under this.
constexpr long kMaxDecoderMemory = 64L * 1024 * 1024;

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

bool decodePng(const Bytes& data, int& w, int& h, std::vector<std::uint8_t>& out) {
    PngReader reader{};
    reader.data = &data;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    if (!info || setjmp(reader.jump)) {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        return false;
    }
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
    png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
    if (width == 0 || height == 0 || static_cast<long long>(width) * height > kMaxPixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Deflate packs at most 1032 bytes into one: bytes far fewer than the
    // declared rows need cannot hold them, and are refused before a buffer
    // for the whole picture is made.
    const std::size_t storedRows = static_cast<std::size_t>(height) * (png_get_rowbytes(png, info) + 1);
    if (data.size() < storedRows / 1032) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Whatever the stored format, read 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    out.assign(static_cast<std::size_t>(width) * height * 4, 0);
    rows.resize(height);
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

bool decodeJpeg(const Bytes& data, int& w, int& h, std::vector<std::uint8_t>& out) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegMessage;
    std::vector<std::uint8_t> row; // outside the jump: libjpeg's errors jump back over it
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
    jpeg_start_decompress(&cinfo);
    long long total = static_cast<long long>(cinfo.output_width) * cinfo.output_height;
    if (total == 0 || total > kMaxPixels || cinfo.output_components != 3) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    w = static_cast<int>(cinfo.output_width);
    h = static_cast<int>(cinfo.output_height);
    // Rows are appended as they decode, so a picture whose data runs out
    // early costs only the rows it really has.
    row.resize(static_cast<std::size_t>(w) * 3);
    out.clear();
    out.reserve(static_cast<std::size_t>(total) * 4);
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
    return true;
}

} // namespace

std::shared_ptr<Image> Image::fromData(const Bytes& data, double scale) {
    if (data.size() < 8 || scale <= 0) return nullptr;
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels;
    bool ok = false;
    static const std::uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(data.data(), pngSig, 8) == 0)
        ok = decodePng(data, w, h, pixels);
    else if (data[0] == 0xFF && data[1] == 0xD8)
        ok = decodeJpeg(data, w, h, pixels);
    if (!ok) return nullptr;
    return fromPixels(w, h, std::move(pixels), scale);
}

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
