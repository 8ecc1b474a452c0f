// Image decoding of outside bytes: sound images decode, and a header that
// declares an absurd size is refused before the decoder allocates for it.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "Platform/Core/Paths.h"
#include "Platform/Net/HTTP.h"
#include "Platform/UI/Image.h"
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
