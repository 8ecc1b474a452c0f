/*
 * Checks the helpers that depend on the device by changing the shared Device::current() and asking
 * them again. Most take no device argument, so a setter reaches them only through that object.
 * Helpers::isPortrait differs: it is given an orientation number and remembers its last definite
 * answer, so its calls must stay in order. The tests count on starting with an iPad held upright.
 */
#include <gtest/gtest.h>

#include "Foundation/Helpers.h"
#include "Foundation/InterfaceHelper.h"
#include "Foundation/UIDevice+Info.h"
#include "support/TestSupport.h"

using platform::Device;
using platform::Orientation;

class HelpersDeviceTest : public kvttest::PlatformTest {};

TEST_F(HelpersDeviceTest, PortraitTestRemembersItsLastDefiniteAnswer) {
    struct Step {
        long orientation;
        bool answer;
    };
    // Row order is part of the test: 5 gives false after 3, true after 1. Sorting the rows would
    // break the expected answers.
    const Step steps[] = {
        {3, false}, {5, false}, {6, false}, {0, false}, // nothing definite yet beyond landscape
        {1, true},  {5, true},  {6, true},  {0, true},  // face up/down keep portrait
        {4, false}, {6, false},                         // until a landscape call
        {2, true},  {3, false}, {7, true},  {5, true},  // numbers above 6 count as portrait
    };
    for (const auto& s : steps) EXPECT_EQ(Helpers::isPortrait(s.orientation), s.answer) << s.orientation;
    // The table ends on true, so this landscape call must come first for FaceUp to answer false.
    EXPECT_FALSE(Helpers::isPortrait(Orientation::LandscapeLeft));
    EXPECT_FALSE(Helpers::isPortrait(Orientation::FaceUp));
}

TEST_F(HelpersDeviceTest, IdiomScreenAndHeaderValues) {
    Device& device = Device::current();
    EXPECT_TRUE(Helpers::isAnIpad());
    EXPECT_TRUE(UIDevice::isIPad());
    EXPECT_FALSE(UIDevice::isIPhone());
    EXPECT_EQ(Helpers::returnHeaderFieldDeviceInfo(), "iPad:" + platform::Bundle::shortVersion());

    struct Scale {
        double scale;
        bool retina;
    };
    // 2.5 counts as retina but 3.0 does not, so the check is more than "2 or above".
    for (const Scale& s : {Scale{2.0, true}, Scale{2.5, true}, Scale{3.0, false}, Scale{1.0, false}}) {
        device.setScale(s.scale);
        EXPECT_EQ(Helpers::isRetinaDisplay(), s.retina) << s.scale;
    }

    device.setIdiom(platform::Idiom::Phone);
    EXPECT_FALSE(Helpers::isAnIpad());
    EXPECT_TRUE(UIDevice::isIPhone());
    EXPECT_EQ(Helpers::returnHeaderFieldDeviceInfo(), "iPhone:" + platform::Bundle::shortVersion());
    EXPECT_FALSE(Helpers::checkCellService()); // no carrier on this device

    // A third version part is dropped: "10.2.1" reads as 10.2.
    for (auto [text, number] : {std::pair{"10.2.1", 10.2}, std::pair{"9.3", 9.3}, std::pair{"8", 8.0}}) {
        device.setSystemVersion(text);
        EXPECT_DOUBLE_EQ(UIDevice::iOSVersion(), number) << text;
    }
}

TEST_F(HelpersDeviceTest, InterfaceOrientationFollowsTheDeviceWhenItIsUpright) {
    Device& device = Device::current();
    EXPECT_TRUE(UIDevice::isPortrait());
    device.setOrientation(Orientation::LandscapeRight);
    EXPECT_EQ(InterfaceHelper::statusBarOrientation(), Orientation::LandscapeRight);
    EXPECT_FALSE(UIDevice::isPortrait());
    device.setOrientation(Orientation::PortraitUpsideDown);
    EXPECT_TRUE(UIDevice::isPortrait());
    // The device was upside down just before, yet the answer is plain Portrait, not the last
    // upright orientation.
    device.setOrientation(Orientation::FaceUp);
    EXPECT_EQ(InterfaceHelper::statusBarOrientation(), Orientation::Portrait);
}
