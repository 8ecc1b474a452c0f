#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/SampleServer.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    int status = RUN_ALL_TESTS();
    kvttest::SampleServer::stopShared();
    return status;
}
