// An answer that does not fit in the memory left fails its own transfer; the
// transfer thread, and the process, go on.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "Platform/Core/Threads.h"
#include "Platform/Net/HTTP.h"
#include "SampleServer/LenientServer.h"
#include "support/RawServer.h"
#include "support/SampleServer.h"

using platform::HTTPError;
using platform::HTTPRequest;
using platform::HTTPTransport;

namespace {
class AnswerMemoryTest : public kvttest::SampleServerTest {
protected:
    void TearDown() override {
        HTTPTransport::failAnswerStoreAfter(-1);
        HTTPTransport::failLibraryAllocationsOf(0);
        SampleServerTest::TearDown();
    }
};
} // namespace

// Each piece in turn fails, header lines first, then the body's bytes.
TEST_F(AnswerMemoryTest, EachPieceThatCannotBeStoredFailsItsTransferAsTooLarge) {
    HTTPRequest request;
    request.url = sampleServer().url("www.kvt.test", "/test/gzip");
    request.timeoutSeconds = 60;
    const auto whole = HTTPTransport::perform(request);
    ASSERT_TRUE(whole.ok());
    ASSERT_FALSE(whole.body.empty());
    int failed = 0;
    for (int stores = 0; stores < 100; ++stores) {
        SCOPED_TRACE(stores);
        HTTPTransport::failAnswerStoreAfter(stores);
        const auto response = HTTPTransport::perform(request);
        HTTPTransport::failAnswerStoreAfter(-1);
        if (response.ok()) {
            EXPECT_EQ(response.body, whole.body);
            break;
        }
        ++failed;
        EXPECT_EQ(response.error->kind, HTTPError::Kind::TooLarge);
        EXPECT_NE(response.error->description.find("memory left"), std::string::npos) << response.error->description;
    }
    // The status line, the header lines, the blank line and the body.
    EXPECT_GE(failed, 4);
    EXPECT_LT(failed, 100);
}

// libcurl's own memory running out before the header block is whole is the
// memory's failure, not a header line past libcurl's cap, which still reads
// as one.
TEST_F(AnswerMemoryTest, LibcurlRunningOutOfMemoryForTheHeaderIsNotALongHeaderLine) {
    reachUnlistedHosts();
    auto answer = [](std::size_t lineBytes) {
        return "HTTP/1.1 200 OK\r\nX-Line: " + std::string(lineBytes, 'x') + "\r\nContent-Length: 2\r\n\r\nok";
    };
    struct Case {
        const char* what;
        std::size_t lineBytes;
        std::size_t failFrom; // libcurl's allocations of this size fail; 0: none
        const char* error;    // nullptr: the answer comes
    };
    const Case cases[] = {
        {"a line of 90 KB", 90 * 1024, 0, nullptr},
        {"a line of 90 KB, memory running out as it grows", 90 * 1024, 48 * 1024,
         "The answer does not fit in the memory left."},
        {"a line of 120 KB", 120 * 1024, 0, "The answer has a header line longer than 102400 bytes (100 KB)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kvttest::RawServer server(answer(c.lineBytes));
        HTTPRequest request;
        request.url = server.url();
        HTTPTransport::failLibraryAllocationsOf(c.failFrom);
        const auto response = HTTPTransport::perform(request);
        HTTPTransport::failLibraryAllocationsOf(0);
        if (!c.error) {
            EXPECT_TRUE(response.ok());
            EXPECT_EQ(response.bodyText(), "ok");
            continue;
        }
        ASSERT_FALSE(response.ok());
        EXPECT_EQ(response.error->kind, HTTPError::Kind::TooLarge);
        EXPECT_EQ(response.error->description.rfind(c.error, 0), 0u) << response.error->description;
    }
}

// Memory running out ends the app as the end of a run does: each write on
// its way is named as it was sent, with whether any of it left.
TEST_F(AnswerMemoryTest, TheEndForLackOfMemoryNamesTheWritesOnTheirWay) {
    // Workers of earlier tests live on: the child starts afresh rather than
    // fork them in the middle of holding a lock.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using ::testing::HasSubstr;
    EXPECT_EXIT(
        {
            reachUnlistedHosts();
            kvttest::SilentPort silent;
            const long heldBefore = sampleserver::answersHeld();
            auto post = [](std::string url) {
                return std::thread([url] {
                    HTTPRequest request;
                    request.method = "POST";
                    request.url = url;
                    request.body = "favorite=1";
                    HTTPTransport::perform(request);
                });
            };
            std::thread held = post(sampleServer().url("www.kvt.test", "/test/hostile/held?id=1"));
            std::thread unsent = post("https://127.0.0.1:" + std::to_string(silent.port()) + "/account/add?id=2");
            std::thread read([this] {
                HTTPRequest request;
                request.url = sampleServer().url("www.kvt.test", "/test/hostile/held?read=1");
                HTTPTransport::perform(request);
            });
            while (sampleserver::answersHeld() < heldBefore + 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!silent.connectionWaiting(20)) std::exit(0);
            platform::endForLackOfMemory("the test");
        },
        ::testing::ExitedWithCode(EXIT_FAILURE),
        ::testing::AllOf(
            HasSubstr("Out of memory in the test: the app ends"),
            ::testing::ContainsRegex("POST https://www.kvt.test:[0-9]+/test/hostile/held was cut at the end of the "
                                     "run: sent, no answer"),
            ::testing::ContainsRegex("POST https://127.0.0.1:[0-9]+/account/add was cut at the end of the run: not sent"),
            ::testing::Not(HasSubstr("GET "))));
    GTEST_FLAG_SET(death_test_style, style);
}
