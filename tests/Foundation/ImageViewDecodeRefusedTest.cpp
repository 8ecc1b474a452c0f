#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Foundation/KVTImageCache.h"
#include "Foundation/KVTImageView.h"
#include "Foundation/URLConnection.h"
#include "Platform/Core/Threads.h"
#include "Platform/UI/Image.h"
#include "support/RawServer.h"
#include "support/TestSupport.h"

namespace {

class ImageViewDecodeRefusedTest : public kvttest::PlatformTest {};

// Whether a view given `url` shows its placeholder and runs its completion
// once, with nothing; what it did instead goes to the standard error.
bool showsPlaceholderAndCompletesWithNothing(const std::string& what, const std::string& url) {
    auto& loop = platform::RunLoop::main();
    auto view = std::make_shared<KVTImageView>(platform::Rect{0, 0, 100, 100});
    int nothing = 0, pictures = 0;
    view->setImageWithUrl(url, [&](const std::shared_ptr<platform::Image>& image) { ++(image ? pictures : nothing); });
    loop.runUntil([] { return KVTImageView::requestsInFlight() == 0; }, 30);
    loop.runUntilIdle();
    const auto shown = view->image();
    const std::string name = shown ? shown->name() : "nothing";
    if (nothing == 1 && pictures == 0 && name == "imageComingSoon1") return true;
    std::fprintf(stderr, "%s: shows %s; completions: %d with nothing, %d with a picture\n", what.c_str(), name.c_str(),
                 nothing, pictures);
    return false;
}

// The decode queue cannot start a worker: a view given a picture, from the
// cache or from the network, shows its placeholder and runs its completion
// once, with nothing. In a fresh process, where the queue is made while no
// thread can start.
TEST_F(ImageViewDecodeRefusedTest, AViewWhoseDecodeIsRefusedShowsItsPlaceholderAndCompletes) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const platform::Bytes png = platform::Image::fromPixels(1, 1, {200, 0, 0, 255})->pngData();
            kvttest::RawServer server("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                                      std::to_string(png.size()) + "\r\nConnection: close\r\n\r\n" +
                                      std::string(png.begin(), png.end()));
            reachUnlistedHosts();
            // The request path's threads start first: only the decodes find none.
            bool warmed = false;
            URLConnection::getRequestForURL(server.url("/warm"), [&](const platform::Value&) { warmed = true; });
            platform::RunLoop::main().runUntil([&] { return warmed; }, 30);
            const std::string cached = "https://images1.kvt.test/is/image/Tamberlyn/refused";
            KVTImageCache::saveImageWithURL(cached, png);
            platform::failNextThreadStarts(1 << 20);
            const bool fromCache = showsPlaceholderAndCompletesWithNothing("cached", cached);
            const bool answered = showsPlaceholderAndCompletesWithNothing("answered", server.url("/picture"));
            std::_Exit(fromCache && answered ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace
