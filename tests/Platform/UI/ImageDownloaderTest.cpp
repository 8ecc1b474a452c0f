// The image downloader's bodies: whole answers only, and cancellable.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Net/HTTP.h"
#include "Platform/UI/ImageDownloader.h"
#include "support/RawServer.h"
#include "support/TestSupport.h"

namespace {

using platform::Bytes;
using platform::ImageDownloader;

class ImageDownloaderTest : public kvttest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        reachUnlistedHosts();
    }
    // Starts a download; its body once it has come.
    static std::future<std::optional<Bytes>> download(const std::string& url, ImageDownloader::Cancel cancel = {}) {
        auto body = std::make_shared<std::promise<std::optional<Bytes>>>();
        ImageDownloader::shared().downloadBody(
            url, [body](std::optional<Bytes> b) { body->set_value(std::move(b)); }, {}, std::move(cancel));
        return body->get_future();
    }
    static std::optional<std::string> text(std::future<std::optional<Bytes>>& body) {
        EXPECT_EQ(body.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the download never ended";
        auto b = body.get();
        return b ? std::optional<std::string>(std::string(b->begin(), b->end())) : std::nullopt;
    }
};

// An answer the host cuts short is no body, whatever of it came.
TEST_F(ImageDownloaderTest, OnlyAWholeAnswerIsABody) {
    kvttest::RawServer whole("HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\npicture");
    kvttest::RawServer cut("HTTP/1.1 200 OK\r\nContent-Length: 7000\r\n\r\npicture");
    kvttest::RawServer chunksCut("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7\r\npicture\r\n");
    auto wholeBody = download(whole.url("/a"));
    auto cutBody = download(cut.url("/b"));
    auto chunksCutBody = download(chunksCut.url("/c"));
    EXPECT_EQ(text(wholeBody), "picture");
    EXPECT_EQ(text(cutBody), std::nullopt);
    EXPECT_EQ(text(chunksCutBody), std::nullopt);
}

// A download cancelled on its way ends at once with no body, giving its
// connection up; one cancelled before it began never connects.
TEST_F(ImageDownloaderTest, ACancelledDownloadEndsWithNoBody) {
    kvttest::SilentPort host;
    const std::string url = "http://127.0.0.1:" + std::to_string(host.port()) + "/picture";
    auto before = std::make_shared<std::atomic<bool>>(true);
    auto notBegun = download(url, before);
    EXPECT_EQ(text(notBegun), std::nullopt);
    EXPECT_FALSE(host.connectionWaiting(0)) << "a download cancelled before it began connected";

    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto onItsWay = download(url, cancel);
    ASSERT_TRUE(host.connectionWaiting(30));
    EXPECT_EQ(onItsWay.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    platform::HTTPTransport::cancel(*cancel);
    EXPECT_EQ(text(onItsWay), std::nullopt);
}

} // namespace
