#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Platform/Security/SealedFile.h"
#include "support/SampleServer.h"
#include "support/TestSupport.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    // No test may touch the user's own key: every test process has its own.
    kvttest::TempDir keys;
    platform::SecretKey::setFolder(keys.path() / "keys");
    int status = RUN_ALL_TESTS();
    kvttest::SampleServer::stopShared();
    return status;
}
