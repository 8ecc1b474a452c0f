/*
 * Checks that the pixel address carries the advertising identifier in upper case, and that limited
 * ad tracking yields no address and starts no request.
 */
#include <gtest/gtest.h>

#include "Analytics/AnalyticsFixture.h"
#include "Analytics/DrawbridgeHelper.h"
#include "Platform/Core/Console.h"
#include "Platform/Services/AdvertisingIdentifier.h"

namespace {
class DrawbridgeHelperTest : public analyticstest::AnalyticsTest {};
} // namespace

TEST_F(DrawbridgeHelperTest, PixelAddressCarriesTheUpperCaseIdentifier) {
    auto& ads = platform::AdvertisingIdentifierManager::shared();
    ads.setAdvertisingIdentifier("6d92078a-8246-4ba4-ae5b-76104861e7dc");
    DrawbridgeHelper pixel;
    EXPECT_EQ(pixel.identifierForAdvertising(),
              "https://pixel.kvt.test:8443/d/px/?_pid=86227&_psign=0123456789abcdef0123456789abcdef"
              "&_ifa=6D92078A-8246-4BA4-AE5B-76104861E7DC");
}

TEST_F(DrawbridgeHelperTest, LimitedAdTrackingSendsNothing) {
    platform::AdvertisingIdentifierManager::shared().setAdvertisingTrackingEnabled(false);
    DrawbridgeHelper pixel;
    EXPECT_FALSE(pixel.identifierForAdvertising());
    platform::ConsoleCapture console;
    pixel.trackDrawbridgePixel();
    loop().runUntilIdle();
    // A completed request would print "No Error" or "Error", so an empty queue together with a
    // silent console shows that the call ended before any request was made.
    EXPECT_EQ(loop().pendingCount(), 0u);
    EXPECT_TRUE(console.lines().empty());
}
