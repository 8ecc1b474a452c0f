/*
 * Exercises notifications, stored defaults, the device and the configuration through their public
 * calls, with files placed under the fixture's data folder. What reached the disk is checked by
 * opening a second UserDefaults on the same file, since the first would answer from what it holds
 * in memory. Console reports and notifications are collected by objects that must be created
 * before the action they observe. The notification center, device and configuration are shared
 * objects, so a test that changes them acts on state beyond its own locals.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Platform/Core/Configuration.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/UserDefaults.h"
#include "support/TestSupport.h"

using platform::NotificationCenter;
using platform::UserDefaults;
using platform::Value;

class CoreServicesTest : public kvttest::PlatformTest {};

TEST_F(CoreServicesTest, NotificationsInRegistrationOrderAndRemoval) {
    auto& center = NotificationCenter::defaultCenter();
    // Only the addresses of these two serve, as the owners under which observers are added and
    // removed; their values are not used.
    int ownerA = 0, ownerB = 0;
    std::vector<std::string> calls;
    center.addObserver(&ownerA, "HeartbeatTimerFired",
                       [&](const platform::Notification& n) { calls.push_back("A" + n.object.description()); });
    // Registered after A, so A has already been called when this removes it. The first post gives
    // "A1" and "B1", the second only "B2". Removing an observer in the middle of a delivery must
    // not upset that delivery.
    center.addObserver(&ownerB, "HeartbeatTimerFired", [&](const platform::Notification& n) {
        calls.push_back("B" + n.object.description());
        center.removeObserver(&ownerA); // takes effect for later posts
    });
    center.addObserver(&ownerB, "updateBadge", [&](const platform::Notification& n) {
        calls.push_back("badge " + n.userInfo.objectForKey("updateBadge").asString());
    });

    // The recorder listens independently of the observers: it counts both badge posts, although
    // the observer sees only the first.
    platform::NotificationRecorder recorder;
    center.post("HeartbeatTimerFired", Value(1));
    center.post("HeartbeatTimerFired", Value(2));
    center.post("updateBadge", Value(), Value::dictionary({{"updateBadge", "3"}}));
    // Removal by owner and name leaves the same owner's heartbeat observer in place; the call
    // without a name, further down, takes that one too.
    center.removeObserver(&ownerB, "updateBadge");
    center.post("updateBadge", Value(), Value::dictionary({{"updateBadge", "4"}}));

    EXPECT_EQ(calls, (std::vector<std::string>{"A1", "B1", "B2", "badge 3"}));
    EXPECT_EQ(recorder.count("updateBadge"), 2u);
    EXPECT_EQ(recorder.named("HeartbeatTimerFired")[1].object.integerValue(), 2);
    // The callbacks hold references to this test's locals while the center lives on, so none may
    // stay registered once the test returns.
    center.removeObserver(&ownerB);
    EXPECT_EQ(center.observerCount("HeartbeatTimerFired"), 0u);
}

TEST_F(CoreServicesTest, UserDefaultsPersistAndRegistrationIsNeverWritten) {
    auto file = dataRoot() / "prefs" / "app.json";
    {
        UserDefaults defaults(file);
        // Registered values are fallbacks: they answer reads in this instance but are kept out of
        // the persistent domain, and so out of the file. The string "NO" reads as false.
        defaults.registerDefaults(Value::dictionary({{"UserAgent", "agent"}, {"showSplash", "NO"}}));
        defaults.set("APIServer", "https://www.kvt.test");
        defaults.set("SearchHistory", Value::array({"lamp", "rug"}));
        defaults.set("count", 3);
        EXPECT_EQ(defaults.string("UserAgent").value(), "agent");
        EXPECT_FALSE(defaults.boolValue("showSplash"));
        defaults.synchronize();
        EXPECT_TRUE(defaults.persistentDomain().objectForKey("UserAgent").isNil());
    }
    // Opened after the first instance is gone, so every value found here came from the file.
    UserDefaults reopened(file);
    EXPECT_EQ(reopened.string("APIServer").value(), "https://www.kvt.test");
    EXPECT_EQ(reopened.array("SearchHistory").count(), 2u);
    EXPECT_EQ(reopened.integer("count"), 3);
    // The number is converted on reading: the stored 3 is returned as the string "3".
    EXPECT_EQ(reopened.string("count").value(), "3");
    EXPECT_FALSE(reopened.string("UserAgent").has_value());
    auto perms = std::filesystem::status(file).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::others_read, std::filesystem::perms::none);

    // Clears both the values in memory and those in the file, which the fresh instance confirms.
    reopened.removePersistentDomain();
    EXPECT_TRUE(reopened.object("APIServer").isNil());
    EXPECT_TRUE(UserDefaults(file).persistentDomain().count() == 0);
}

TEST_F(CoreServicesTest, UserDefaultsTheDiskDoesNotTakeAreReportedAndTheNextWriteCarriesThem) {
    auto file = dataRoot() / "prefs" / "full.json";
    UserDefaults defaults(file);
    // Saved while the disk still works, so there is earlier content that the failed writes could
    // damage.
    defaults.set("kEmail", "ada@example.test");
    platform::ConsoleCapture console;
    platform::simulateFullDisk(true);
    // set() tries to write at once and synchronize() tries again, which makes the two reported
    // failures expected below.
    defaults.set("SearchHistory", Value::array({"lamp"}));
    const bool written = defaults.synchronize();
    // Ended before the checks, so that they and the later write meet a working disk.
    platform::simulateFullDisk(false);
    EXPECT_FALSE(written);
    EXPECT_EQ(console.countContaining("UserDefaults: cannot write"), 2u) << "one line for each write";
    EXPECT_TRUE(UserDefaults(file).object("SearchHistory").isNil()) << "the file keeps what it had";
    EXPECT_EQ(UserDefaults(file).string("kEmail").value(), "ada@example.test");
    // A write carries all the values held in memory, not just the changed one, so the list that
    // failed to be saved goes out together with "count".
    defaults.set("count", 3);
    EXPECT_EQ(UserDefaults(file).array("SearchHistory").count(), 1u);
}

TEST_F(CoreServicesTest, UserDefaultsBoolReadingAndReturnedCopies) {
    UserDefaults defaults({});
    // Letter case does not matter for "YES", any number but zero counts as true in these cases,
    // and a nil value reads as false.
    const std::pair<Value, bool> cases[] = {{Value("YES"), true}, {Value("yes"), true}, {Value("true"), true},
                                            {Value("1"), true},   {Value("NO"), false}, {Value("0"), false},
                                            {Value(2), true},     {Value(0), false},    {Value(), false}};
    for (const auto& [v, expected] : cases) {
        defaults.set("flag", v);
        EXPECT_EQ(defaults.boolValue("flag"), expected) << v.description();
    }
    defaults.set("list", Value::array({"a"}));
    // The array handed out is a copy: "b" is added to that copy alone, and the stored list still
    // has one element.
    defaults.array("list").addObject("b");
    EXPECT_EQ(defaults.array("list").count(), 1u);
}

TEST_F(CoreServicesTest, CorruptDefaultsFileReadsEmptyAndIsReportedOnce) {
    auto file = dataRoot() / "broken.json";
    // The text breaks off after a complete pair, and even that pair must not be taken over: the
    // file is read whole or not at all.
    std::ofstream(file) << "{\"APIServer\": \"https://x\", ";
    platform::ConsoleCapture console;
    UserDefaults defaults(file);
    EXPECT_TRUE(defaults.object("APIServer").isNil());
    EXPECT_EQ(console.lines().size(), 1u);
    // A broken file does not block later saves: this write leaves a file at the same path that a
    // fresh instance can read.
    defaults.set("version", "1");
    EXPECT_EQ(UserDefaults(file).string("version").value(), "1");
}

TEST_F(CoreServicesTest, DeviceDefaultsAndOrientationNotification) {
    auto& device = platform::Device::current();
    EXPECT_TRUE(device.isTablet());
    EXPECT_EQ(device.screenBounds(), (platform::Rect{0, 0, 768, 1024}));
    EXPECT_EQ(device.scale(), 2.0);
    // Created before the orientation changes, because it can only record what is posted while it
    // exists.
    platform::NotificationRecorder recorder;
    device.setOrientation(platform::Orientation::LandscapeLeft);
    // Turning to landscape swaps width and height, from 768 x 1024 to 1024 x 768, and is announced
    // exactly once.
    EXPECT_EQ(device.screenBounds(), (platform::Rect{0, 0, 1024, 768}));
    EXPECT_EQ(recorder.count(platform::kOrientationDidChangeNotification), 1u);
    EXPECT_FALSE(platform::Bundle::version().empty());
}

TEST_F(CoreServicesTest, ConfigurationReadsShippedFileAndPaths) {
    auto& config = platform::Configuration::shared();
    EXPECT_FALSE(config.string("environments.PROD.api").empty());
    EXPECT_EQ(config.webDomain(), "kvt.test");
    EXPECT_TRUE(config.caBundle().is_absolute());
    EXPECT_FALSE(config.resolveOverrides().empty());
    config.set("debugPanelAccessCode", "1234");
    EXPECT_EQ(config.string("debugPanelAccessCode"), "1234");
    // An unknown key gives nil and does not throw, so callers can test for it.
    EXPECT_TRUE(config.value("no.such.key").isNil());

    auto caches = platform::Paths::caches();
    EXPECT_TRUE(std::filesystem::is_directory(caches));
    // rfind() with position 0 can match only at the start, which makes this a prefix test: the
    // caches folder lies under the test's data folder.
    EXPECT_EQ(caches.string().rfind(dataRoot().string(), 0), 0u);
    auto perms = std::filesystem::status(platform::Paths::documents()).permissions();
    // The group must have no access at all: reading, writing and entering the folder are all ruled
    // out.
    EXPECT_EQ(perms & std::filesystem::perms::group_all, std::filesystem::perms::none);
}
