// An answer that does not fit in the memory left fails its own transfer; the
// transfer thread, and the process, go on.

#include <gtest/gtest.h>

#include <string>

#include "Platform/Net/HTTP.h"
#include "support/SampleServer.h"

using platform::HTTPError;
using platform::HTTPRequest;
using platform::HTTPTransport;

namespace {
class AnswerMemoryTest : public kvttest::SampleServerTest {
protected:
    void TearDown() override {
        HTTPTransport::failAnswerStoreAfter(-1);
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
