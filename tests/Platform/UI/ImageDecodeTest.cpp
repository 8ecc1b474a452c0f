// Image decoding of outside bytes: sound images decode, and a header that
// declares an absurd size is refused before the decoder allocates for it.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "Platform/Core/Paths.h"
#include "Platform/Net/HTTP.h"
#include "Platform/Core/Console.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/ImageMemoryCache.h"
#include "support/SampleServer.h"

using platform::Bytes;
using platform::Image;

namespace {

class ImageDecodeTest : public kvttest::SampleServerTest {};

Bytes fileBytes(const std::filesystem::path& path) {
    auto text = platform::readFile(path).value_or("");
    return Bytes(text.begin(), text.end());
}

void putBigEndian(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// A valid PNG whose header declares width x height (the CRC made to match).
Bytes pngDeclaring(std::uint32_t width, std::uint32_t height) {
    Bytes png = Image::fromPixels(2, 2, std::vector<std::uint8_t>(16, 0x80))->pngData();
    // Signature (8), IHDR length (4), "IHDR" (4), width, height, 5 more bytes, CRC.
    putBigEndian(png, 16, width);
    putBigEndian(png, 20, height);
    putBigEndian(png, 29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17)));
    return png;
}

void pngWriteToBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// The colour of a test picture at (x, y): smooth, so an average is easy to predict.
std::uint8_t shade(int v, int size) { return static_cast<std::uint8_t>(v * 255 / (size - 1)); }

// A width x height RGBA PNG written row by row (the test holds no full picture).
Bytes gradientPng(int width, int height, bool interlaced) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, pngWriteToBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                row[x * 4] = shade(x, width);
                row[x * 4 + 1] = shade(y, height);
                row[x * 4 + 2] = 128;
                row[x * 4 + 3] = 255;
            }
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The same picture as a JPEG, written row by row.
Bytes gradientJpeg(int width, int height) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = static_cast<int>(cinfo.next_scanline);
        for (int x = 0; x < width; ++x) {
            row[x * 3] = shade(x, width);
            row[x * 3 + 1] = shade(y, height);
            row[x * 3 + 2] = 128;
        }
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// Peak resident kilobytes the call adds to the process.
template <class F>
long peakGrowth(F&& call) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    call();
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    return after.ru_maxrss - before.ru_maxrss;
}

} // namespace

TEST_F(ImageDecodeTest, LargePicturesDecodeDownToTheSizeShown) {
    // Made first: the peak they cost is behind us when the decodes are measured.
    const int w = 3000, h = 2000;
    const Bytes plain = gradientPng(w, h, false), interlaced = gradientPng(w, h, true), jpeg = gradientJpeg(w, h);
    struct Case {
        const char* name;
        const Bytes& bytes;
        int tolerance;
    };
    const platform::PixelSize fit{200, 100};
    std::shared_ptr<Image> plainImage;
    for (const Case& c : {Case{"png", plain, 1}, Case{"interlaced png", interlaced, 1}, Case{"jpeg", jpeg, 6}}) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<Image> image;
        // The full picture would be 24 MB; the reduced one is 15 x 15 times smaller.
        EXPECT_LT(peakGrowth([&] { image = Image::fromData(c.bytes, 2.0, fit); }), 4 * 1024);
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->isReduced());
        // Shrunk by the largest whole factor that still covers the fit:
        // 15 (3000/200) for a PNG; for the JPEG the decoder's own 4, then 3.
        const int block = c.tolerance == 1 ? 15 : 12;
        EXPECT_EQ(image->reduction(), block);
        EXPECT_EQ(image->pixelWidth(), (w + block - 1) / block);
        EXPECT_EQ(image->pixelHeight(), (h + block - 1) / block);
        EXPECT_EQ(image->storedSize(), (platform::PixelSize{w, h}));
        // Its size in points is the picture's, as if decoded in full at scale 2.
        EXPECT_NEAR(image->size().width, 1500, 0.001);
        EXPECT_NEAR(image->size().height, 1000, 10);
        // Each pixel is the average of its block.
        const int cols = image->pixelWidth(), rows = image->pixelHeight();
        for (auto [x, y] : {std::pair{0, 0}, std::pair{cols / 2, rows / 2}, std::pair{cols - 2, rows - 2}}) {
            const std::uint8_t* p = &image->pixels()[(static_cast<std::size_t>(y) * cols + x) * 4];
            const int bw = std::min(block, w - x * block), bh = std::min(block, h - y * block);
            EXPECT_NEAR(p[0], (shade(x * block, w) + shade(x * block + bw - 1, w)) / 2.0, c.tolerance + 0.5) << x;
            EXPECT_NEAR(p[1], (shade(y * block, h) + shade(y * block + bh - 1, h)) / 2.0, c.tolerance + 0.5) << y;
            EXPECT_NEAR(p[2], 128, c.tolerance);
            EXPECT_EQ(p[3], 255);
        }
        if (!plainImage) {
            plainImage = image;
        } else if (c.tolerance == 1) {
            EXPECT_EQ(image->pixels(), plainImage->pixels()) << "every pass in its place";
        }
    }
    // With a fit of 10 x 6 the factor is 300: the last block row is
    // 2000 - 6 * 300 = 200 rows high, averaged over those alone.
    auto rows7 = Image::fromData(plain, 1.0, {10, 6});
    ASSERT_TRUE(rows7);
    ASSERT_EQ(rows7->pixelHeight(), 7);
    const std::uint8_t* last = &rows7->pixels()[(6 * rows7->pixelWidth()) * 4];
    EXPECT_NEAR(last[1], (shade(1800, h) + shade(1999, h)) / 2.0, 1.5);

    // A fit the picture does not exceed decodes it whole, and so does one a
    // pixel smaller: halved, the picture would no longer cover it.
    for (platform::PixelSize fit : {platform::PixelSize{3000, 2000}, platform::PixelSize{2999, 1999}}) {
        auto whole = Image::fromData(plain, 1.0, fit);
        ASSERT_TRUE(whole);
        EXPECT_FALSE(whole->isReduced());
        EXPECT_EQ(whole->pixelWidth(), w);
    }
    auto halved = Image::fromData(plain, 1.0, {1500, 1000});
    ASSERT_TRUE(halved);
    EXPECT_EQ(halved->pixelWidth(), w / 2);
}

// The factor keeps the picture covering the fit on both sides, and shrinks
// a long, thin picture until its long side is within twice the fit's longer
// side.
TEST(ImageReductionTest, PicturesCoverTheFitAndLongOnesAreBoundedByTheirLongSide) {
    using platform::PixelSize;
    struct Case {
        PixelSize stored, fit;
        int factor;
    } cases[] = {
        {{1001, 1000}, {1000, 1000}, 1},   // halved, it would no longer cover the view
        {{300, 300}, {240, 240}, 1},
        {{1000, 1000}, {1000, 1000}, 1},
        {{2000, 2000}, {1000, 1000}, 2},
        {{8000, 8000}, {2048, 2048}, 3},   // a screen-sized fit: 2667 x 2667
        {{3000, 2000}, {200, 100}, 15},
        {{400, 16384}, {200, 200}, 41},    // 16384 / 400 = 40.96: 10 x 400
        {{16384, 400}, {200, 200}, 41},
        {{400, 16384}, {400, 400}, 21},
        {{400, 16384}, {2048, 2048}, 4},
        {{100, 50}, {200, 200}, 1},        // smaller than the fit: never enlarged
        {{400, 16384}, {}, 1},             // no fit: full size
        {{400, 16384}, {0, 300}, 1},
        {{16384, 1}, {1, 1}, 4096},        // the largest factor the averaging sums hold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored.width) + "x" + std::to_string(c.stored.height) + " in " +
                     std::to_string(c.fit.width) + "x" + std::to_string(c.fit.height));
        EXPECT_EQ(Image::reductionFactor(c.stored, c.fit), c.factor);
    }
}

TEST_F(ImageDecodeTest, LongThinPicturesDecodeWithinTwiceTheirFitsLongerSide) {
    const Bytes png = gradientPng(200, 8192, false), jpeg = gradientJpeg(200, 8192);
    for (const Bytes* bytes : {&png, &jpeg}) {
        for (platform::PixelSize fit : {platform::PixelSize{100, 100}, platform::PixelSize{1024, 1024}}) {
            std::shared_ptr<Image> image;
            // In full the picture is 6.5 MB.
            EXPECT_LT(peakGrowth([&] { image = Image::fromData(*bytes, 1.0, fit); }), 1024);
            ASSERT_TRUE(image);
            EXPECT_LE(image->pixelHeight(), 2 * fit.height);
            EXPECT_GT(image->pixelHeight(), fit.height) << "not shrunk further than needed";
            EXPECT_DOUBLE_EQ(image->size().width, 200);
        }
    }
}

// Every decoded picture counts against one budget while it lives, wherever it
// is held: past it, the memory cache lets go of pictures only it holds, then
// decodes fail and say so.
TEST_F(ImageDecodeTest, DecodedPicturesStayWithinTheBudgetWhoeverHoldsThem) {
    const Bytes png = gradientPng(64, 2048, false);
    const platform::PixelSize fit{32, 32};
    const std::size_t each = 2 * 64 * 4; // 64x2048 in 32x32: 2x64
    auto& cache = platform::ImageMemoryCache::shared();
    cache.removeAll();
    const std::size_t base = Image::decodedBytes(); // bundle images of earlier tests
    Image::setDecodedBudget(base + 10 * each);
    platform::ConsoleCapture console;

    std::vector<std::shared_ptr<Image>> shown; // as views hold them
    for (int i = 0; i < 6; ++i) shown.push_back(Image::fromData(png, 1.0, fit));
    for (int i = 0; i < 4; ++i) cache.store("kept " + std::to_string(i), Image::fromData(png, 1.0, fit));
    EXPECT_EQ(Image::decodedBytes(), base + 10 * each);
    // Full: the cache's pictures that no view holds make room, least recently used first.
    ASSERT_TRUE(cache.find("kept 0", fit));
    for (int i = 0; i < 3; ++i) {
        shown.push_back(Image::fromData(png, 1.0, fit));
        ASSERT_TRUE(shown.back()) << i;
    }
    EXPECT_TRUE(cache.find("kept 0", fit));
    EXPECT_FALSE(cache.find("kept 1", fit));
    // A picture held by a view as well is not let go of: nothing frees memory.
    shown.push_back(cache.find("kept 0", fit));
    EXPECT_FALSE(Image::fromData(png, 1.0, fit));
    EXPECT_FALSE(Image::fromData(png, 1.0, {})) << "a full-size decode is refused before its pixels are made";
    EXPECT_EQ(console.countContaining("not decoded: decoded pictures already use"), 2u);
    // A caller that asks why is told, and reports it itself once it gives up.
    std::size_t needed = 0;
    EXPECT_FALSE(Image::fromData(png, 1.0, fit, &needed));
    EXPECT_EQ(needed, each);
    EXPECT_FALSE(Image::fromData(Bytes(64, 'x'), 1.0, fit, &needed));
    EXPECT_EQ(needed, 0u) << "no picture: no room would help";
    EXPECT_EQ(console.countContaining("not decoded"), 2u);
    EXPECT_LE(Image::decodedBytes(), Image::decodedBudget());

    // Copies count too, and what views let go of makes room again.
    auto copy = shown.front()->withRenderingMode(Image::RenderingMode::AlwaysTemplate);
    EXPECT_EQ(Image::decodedBytes(), base + 11 * each);
    copy.reset();
    shown.clear();
    cache.removeAll();
    EXPECT_EQ(Image::decodedBytes(), base);
    EXPECT_TRUE(Image::fromData(png, 1.0, fit));
    Image::setDecodedBudget(0);
    EXPECT_EQ(Image::decodedBudget(), Image::kDefaultDecodedBudget);
}

// An interlaced picture is averaged from passes that come in any order: its
// block sums are held until the last pass. Such working buffers stay within
// a bound of their own, apart from the pictures' budget: decodes that find
// the others' in the way wait for them.
TEST_F(ImageDecodeTest, TheSumsOfInterlacedDecodesStayWithinTheirOwnBound) {
    const int w = 1200, h = 800;
    const Bytes interlaced = gradientPng(w, h, true);
    const platform::PixelSize fit{300, 200};                     // factor 4: 300 x 200
    const std::size_t pixels = 300 * 200 * 4, sums = 2 * pixels; // 16-bit sums
    auto& cache = platform::ImageMemoryCache::shared();
    cache.removeAll();
    const std::size_t base = Image::decodedBytes();
    platform::ConsoleCapture console;
    // Room for three pictures, their sums apart; room for one decode's sums.
    Image::setDecodedBudget(base + 3 * pixels);
    Image::setWorkingBudget(sums);

    std::vector<std::shared_ptr<Image>> decoded(3);
    std::atomic<bool> done{false};
    std::size_t mostWorking = 0;
    std::thread watcher([&] {
        while (!done) mostWorking = std::max(mostWorking, Image::workingBytes());
    });
    {
        std::vector<std::thread> threads;
        for (auto& slot : decoded) threads.emplace_back([&] { slot = Image::fromData(interlaced, 1.0, fit); });
        for (auto& t : threads) t.join();
    }
    done = true;
    watcher.join();
    for (const auto& image : decoded) {
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), 300);
    }
    EXPECT_LE(mostWorking, sums);
    EXPECT_EQ(Image::workingBytes(), 0u);
    EXPECT_EQ(Image::decodedBytes(), base + 3 * pixels);
    EXPECT_EQ(console.countContaining("not decoded"), 0u);

    // Alone, a decode may take more than the bound.
    Image::setWorkingBudget(sums / 2);
    decoded.clear();
    EXPECT_TRUE(Image::fromData(interlaced, 1.0, fit));
    Image::setWorkingBudget(0);
    Image::setDecodedBudget(0);
}

// The stored size is read from the header alone, with the decoder's own
// refusals: what it gives no size for is no picture.
TEST_F(ImageDecodeTest, TheStoredSizeIsReadFromTheHeader) {
    const Bytes png = gradientPng(300, 200, true), jpeg = gradientJpeg(300, 200);
    std::string text(64 * 1024, 'x');
    Bytes junk(text.begin(), text.end());
    Bytes jpegLike = junk;
    jpegLike[0] = 0xFF;
    jpegLike[1] = 0xD8;
    const struct Case {
        const char* name;
        Bytes bytes;
        std::optional<platform::PixelSize> size;
    } cases[] = {
        {"png", png, platform::PixelSize{300, 200}},
        {"jpeg", jpeg, platform::PixelSize{300, 200}},
        {"png header only", Bytes(png.begin(), png.begin() + 33), std::nullopt}, // rows it cannot hold
        {"text", junk, std::nullopt},
        {"jpeg marker then text", jpegLike, std::nullopt},
        {"empty", {}, std::nullopt},
        {"huge declared", pngDeclaring(60000, 60000), std::nullopt},
        {"past the pixel cap", pngDeclaring(16000, 16000), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Image::readStoredSize(c.bytes), c.size);
        EXPECT_EQ(Image::fromData(c.bytes) != nullptr, c.size.has_value());
    }
}

TEST_F(ImageDecodeTest, SoundImagesDecode) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 3 * 2 * 4; ++i) pixels.push_back(static_cast<std::uint8_t>(i * 10));
    auto decoded = Image::fromData(Image::fromPixels(3, 2, pixels)->pngData());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels(), pixels);

    // The bundle's PNGs, whatever their colour type, come out as RGBA.
    std::size_t bundle = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(platform::Paths::resources())) {
        if (entry.path().extension() != ".png") continue;
        auto image = Image::fromData(fileBytes(entry.path()));
        ASSERT_TRUE(image) << entry.path();
        EXPECT_EQ(image->pixels().size(), static_cast<std::size_t>(image->pixelWidth()) * image->pixelHeight() * 4);
        ++bundle;
    }
    EXPECT_GT(bundle, 0u);
    auto jpeg = Image::fromData(
        fileBytes(kvttest::sourceDir() / "tools/sample-server/fixtures/images/is/image/Tamberlyn/default.jpg"));
    ASSERT_TRUE(jpeg);
    EXPECT_GT(jpeg->pixelWidth(), 0);
}

TEST_F(ImageDecodeTest, BundleImagesAreReadOncePerResourcesFolder) {
    std::string name;
    for (const auto& entry : std::filesystem::directory_iterator(platform::Paths::resources()))
        if (entry.path().extension() == ".png" && entry.path().stem().string().find('@') == std::string::npos) {
            name = entry.path().stem().string();
            break;
        }
    ASSERT_FALSE(name.empty());
    auto first = Image::named(name);
    ASSERT_TRUE(first);
    EXPECT_EQ(Image::named(name), first) << "shared, not read again";
    EXPECT_FALSE(Image::named("no-such-image"));
    EXPECT_FALSE(Image::named("../" + name));

    // Another resources folder has images of its own.
    const auto original = platform::Paths::resources();
    const auto other = platform::Paths::dataRoot() / "other-resources";
    std::filesystem::create_directories(other);
    const Bytes red = Image::fromPixels(1, 1, {255, 0, 0, 255})->pngData();
    std::ofstream(other / (name + ".png"), std::ios::binary).write(reinterpret_cast<const char*>(red.data()),
                                                                   static_cast<std::streamsize>(red.size()));
    platform::Paths::setResourcesDir(other);
    auto replaced = Image::named(name);
    platform::Paths::setResourcesDir(original);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->pixelWidth(), 1);
    EXPECT_EQ(Image::named(name), first);
}

TEST_F(ImageDecodeTest, HugeDeclaredSizesAreRefusedAtTheHeader) {
    // 522 bytes that declare 60000x60000 progressive pixels, from a server.
    platform::HTTPRequest request;
    request.url = sampleServer().url("images.kvt.test", "/test/hostile/huge-declared.jpg");
    auto response = platform::HTTPTransport::perform(request);
    ASSERT_TRUE(response.ok());
    ASSERT_LT(response.body.size(), 1024u);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Image::fromData(response.body));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));

    EXPECT_TRUE(Image::fromData(pngDeclaring(2, 2))) << "the patched header itself is sound";
    EXPECT_FALSE(Image::fromData(pngDeclaring(60000, 60000)));
    EXPECT_FALSE(Image::fromData(pngDeclaring(16000, 16000))); // within libpng's limits, past the pixel cap
}

TEST_F(ImageDecodeTest, ChunksDeclaringHugeLengthsAreNotAllocated) {
    // A sound 2x2 PNG with a text chunk after its header that declares 1.8 GB
    // in a 300-byte file: skipped unread, no buffer of the declared size.
    Bytes png = pngDeclaring(2, 2);
    Bytes chunk = {0x70, 0x00, 0x00, 0x00, 'z', 'T', 'X', 't'};
    chunk.insert(chunk.end(), 200, 's');
    png.insert(png.begin() + 33, chunk.begin(), chunk.end());
    EXPECT_LT(peakGrowth([&] { EXPECT_FALSE(Image::fromData(png)); }), 256 * 1024);
}

TEST_F(ImageDecodeTest, PngRowsTheBytesCannotHoldAreNotAllocated) {
    // 8000x8000 (within the pixel cap) in a 70-byte file: no 256 MB buffer
    // is made for rows whose data could never be there.
    EXPECT_LT(peakGrowth([&] { EXPECT_FALSE(Image::fromData(pngDeclaring(8000, 8000))); }), 16 * 1024);
    // A large picture that is really all there still decodes.
    Bytes blank = Image::fromPixels(2000, 1000, std::vector<std::uint8_t>(2000 * 1000 * 4, 0))->pngData();
    ASSERT_LT(blank.size() * 100, 2000u * 1000 * 4);
    auto decoded = Image::fromData(blank);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 2000);
}

TEST_F(ImageDecodeTest, JpegScansThatRunOutOfDataAreRefused) {
    // The sample JPEG declaring 8000x8000 (within the pixel cap), its scan
    // cut a few bytes in: ended by an end marker, or by the end of the bytes.
    Bytes jpeg = fileBytes(kvttest::sourceDir() / "tools/sample-server/fixtures/images/is/image/Tamberlyn/default.jpg");
    const std::uint8_t sofMarker[] = {0xff, 0xc0}, sosMarker[] = {0xff, 0xda};
    auto sof = std::search(jpeg.begin(), jpeg.end(), std::begin(sofMarker), std::end(sofMarker));
    auto sos = std::search(jpeg.begin(), jpeg.end(), std::begin(sosMarker), std::end(sosMarker));
    ASSERT_TRUE(sof != jpeg.end() && sos != jpeg.end());
    for (std::size_t at : {5, 7}) { // height, width
        sof[at] = 8000 >> 8;
        sof[at + 1] = 8000 & 0xff;
    }
    Bytes cut(jpeg.begin(), sos + 2 + ((sos[2] << 8) | sos[3]) + 8);
    Bytes ended = cut;
    ended.insert(ended.end(), {0xff, 0xd9});
    for (const Bytes& bytes : {cut, ended}) {
        EXPECT_LT(peakGrowth([&] { EXPECT_FALSE(Image::fromData(bytes)); }), 256 * 1024);
    }
}
