/*
 * Checks show reminders from scheduling to firing, on the screens that switch them and in the file
 * that keeps them. A reminder is a dictionary which LocalNotificationManager turns into a
 * notification; LocalNotificationStore holds the list and writes it to disk, and the switches in
 * the airing rows, the manage screen and the guide's menu all act on that same list. The fixture
 * puts the clock at noon on 1 March 2030, and tests move it on to make reminders fire. Shows are
 * matched by their content and not by their place in a list, which several tests rely on.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "Foundation/Helpers.h"
#include "Foundation/XMLReader.h"
#include "LiveTV/LocalNotificationManager.h"
#include "LiveTV/ManageShowRemindersViewController.h"
#include "LiveTV/ProgramGuideViewController.h"
#include "LiveTV/ShowDetailViews.h"
#include "LiveTV/VideoPlayerManager.h"
#include "LiveTV/WatchViewController.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/ValueJson.h"
#include "Platform/UI/LocalNotificationStore.h"
#include "Shell/LaunchedAppFixture.h"
#include "Shell/PushController.h"

using platform::Value;

namespace {

// Turns a local time into seconds since 1970, the form in which reminders hold their times. The
// check is an EXPECT with 0 as the fallback, since an ASSERT cannot be used in a function that
// returns a value.
double seconds(const std::string& local) {
    auto d = Helpers::dateFromString(local);
    EXPECT_TRUE(d) << local;
    return d ? std::chrono::duration<double>(d->time_since_epoch()).count() : 0;
}

// Range is the same text whatever the times are. A row for a show at 09:00 therefore reads "9 PM -
// 10 PM", while an alert's text, made from the start and end, follows the real times.
Value show(const std::string& channel, const std::string& start, const std::string& end, const std::string& title = "Cook's Corner") {
    return Value::dictionary({{"ChannelName", channel}, {"StartTime", seconds(start)}, {"EndTime", seconds(end)},
                              {"Title", title}, {"Range", "9:00 PM - 10:00 PM"}, {"HostName", "Tessa Morrow"},
                              {"HostImageName", "host-tessa"}, {"LiveVideoURL", "LiveVideoURL"}});
}

std::size_t scheduled() { return platform::LocalNotificationStore::shared().scheduled().size(); }

class ShowRemindersTest : public shelltest::LaunchedAppTest {
protected:
    void SetUp() override {
        // The base launches the app first; the clock is then moved for the test proper.
        LaunchedAppTest::SetUp();
        // The shows below are in the future of the test clock.
        loop().setVirtualWallStart(std::chrono::system_clock::time_point(std::chrono::seconds(seconds0())));
    }
    void TearDown() override {
        VideoPlayerManager::sharedManager().reset();
        LaunchedAppTest::TearDown();
    }
    static long long seconds0() { return static_cast<long long>(seconds("2030-03-01T12:00:00")); }
};

} // namespace

TEST_F(ShowRemindersTest, MatchingTheClashRuleAndCancellingByIdentity) {
    Value a = show("KVT", "2030-03-01T21:00:00", "2030-03-01T22:00:00");
    EXPECT_FALSE(LocalNotificationManager::showIsScheduled(a));
    ASSERT_TRUE(LocalNotificationManager::scheduleLocalNotification(a));
    // Scheduling does not look for a copy that is already there, so callers that want only one
    // must ask showIsScheduled first.
    ASSERT_TRUE(LocalNotificationManager::scheduleLocalNotification(a));
    EXPECT_EQ(scheduled(), 2u) << "the same show twice makes two";
    auto n = platform::LocalNotificationStore::shared().scheduled().front();
    EXPECT_EQ(n.alertBody, "Reminder: Watch Cook's Corner 9 - 10 PM");
    EXPECT_EQ(n.alertAction, "Watch");
    // The alert's text travels in the reminder's own data as well, under WatchVideo.
    EXPECT_EQ(n.userInfo.objectOrNilForKey("WatchVideo").asString(), n.alertBody);
    // The reminder fires at the very start of the show, not some minutes before it.
    EXPECT_EQ(*n.fireDate, seconds("2030-03-01T21:00:00"));

    Value sameSlotOther = show("KVT2", "2030-03-01T21:00:00", "2030-03-01T22:00:00");
    // Starts half an hour into the first show, so the two overlap from 21:30 to 22:00. The rule
    // looks for the same slot, not for shared minutes.
    Value overlapOther = show("KVT2", "2030-03-01T21:30:00", "2030-03-01T22:30:00");
    EXPECT_TRUE(LocalNotificationManager::showIsScheduledOnAnotherChannel(sameSlotOther));
    EXPECT_FALSE(LocalNotificationManager::showIsScheduledOnAnotherChannel(overlapOther)) << "overlap is no clash";
    // The channel is part of what makes a show the same, so an equal slot on KVT2 is a clash but
    // not a match.
    EXPECT_FALSE(LocalNotificationManager::showIsScheduled(sameSlotOther));

    // Deep copies, because the original must keep both keys for the cancel at the end.
    Value noStart = a.deepCopy();
    noStart.removeObjectForKey("StartTime");
    Value noChannel = a.deepCopy();
    noChannel.removeObjectForKey("ChannelName");
    // Without a start or a channel a show cannot be told from others, so it is neither found nor
    // scheduled.
    for (const auto& broken : {noStart, noChannel}) {
        EXPECT_FALSE(LocalNotificationManager::showIsScheduled(broken));
        EXPECT_FALSE(LocalNotificationManager::scheduleLocalNotification(broken));
    }
    // One call removes each reminder that matches the show, so the duplicate cannot stay behind
    // and fire.
    LocalNotificationManager::cancelLocalNotification(a);
    EXPECT_EQ(scheduled(), 0u) << "both go";
}

TEST_F(ShowRemindersTest, AnUpcomingAiringsSwitchRefusesAClashAndTurnsBackOff) {
    // Placed before the row is built. The row's switch still starts off, because this reminder
    // belongs to another channel.
    ASSERT_TRUE(LocalNotificationManager::scheduleLocalNotification(show("KVT2", "2030-03-02T09:00:00", "2030-03-02T10:00:00")));
    auto row = std::make_shared<UpcomingShowsView>(platform::Rect{8, 145, 600, 40},
                                                   show("KVT", "2030-03-02T09:00:00", "2030-03-02T10:00:00"));
    row->build();
    EXPECT_FALSE(row->reminderSwitch()->isOn());
    // The date comes from the start time, but the hours come from Range, which is why a 09:00 show
    // reads 9 PM here.
    EXPECT_EQ(row->label()->text(), "Sat, Mar 2   9 PM - 10 PM");
    row->reminderSwitch()->simulateToggle();
    // The refusal turns the switch back, so what it shows agrees with the store.
    EXPECT_FALSE(row->reminderSwitch()->isOn());
    EXPECT_EQ(alertTitles(), (std::vector<std::string>{"Alert!"}));
    EXPECT_EQ(lastAlertMessage(), "You have a show scheduled on another channel at this time slot already.");
    EXPECT_EQ(scheduled(), 1u);
    dismissAlerts();

    // Half an hour later on the same day: it overlaps the KVT2 show without sharing its slot, so
    // the switch is accepted.
    auto other = std::make_shared<UpcomingShowsView>(platform::Rect{8, 184, 600, 40},
                                                     show("KVT", "2030-03-02T09:30:00", "2030-03-02T10:30:00"));
    other->build();
    other->reminderSwitch()->simulateToggle();
    EXPECT_TRUE(other->reminderSwitch()->isOn());
    EXPECT_EQ(scheduled(), 2u);
    other->reminderSwitch()->simulateToggle();
    EXPECT_EQ(scheduled(), 1u);
}

TEST_F(ShowRemindersTest, AReminderFiresOnTheClockAndWatchOpensItsChannel) {
    // Starts five seconds after the test clock's noon. Four seconds on, at 12:00:04, nothing may
    // have fired; two more give 12:00:06, just past the start.
    ASSERT_TRUE(LocalNotificationManager::scheduleLocalNotification(show("KVT2", "2030-03-01T12:00:05", "2030-03-01T13:00:00")));
    loop().advanceBy(4);
    EXPECT_TRUE(alertTitles().empty());
    loop().advanceBy(2);
    EXPECT_EQ(alertTitles(), (std::vector<std::string>{"Watch Now on KVT2"}));
    EXPECT_EQ(lastAlertMessage(), "Reminder: Watch Cook's Corner 12 - 1 PM");
    platform::AlertCenter::shared().tapButton("Watch");
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kWatchTab);
    EXPECT_EQ(app->mWatchViewController()->mChannelName(), "KVT2");
    // A reminder that has fired leaves the list by itself, with nobody cancelling it.
    EXPECT_EQ(scheduled(), 0u);
}

TEST_F(ShowRemindersTest, RemindersOutliveTheProcessAndTheManageScreenListsThem) {
    ASSERT_TRUE(LocalNotificationManager::scheduleLocalNotification(show("KVT", "2030-03-03T21:00:00", "2030-03-03T22:00:00", "Late Show")));
    ASSERT_TRUE(LocalNotificationManager::scheduleLocalNotification(show("KVT2", "2030-03-04T09:00:00", "2030-03-04T10:00:00", "Early Show")));
    ASSERT_TRUE(std::filesystem::exists(platform::LocalNotificationStore::file()));

    // A new process: the platform's list is empty until the store restores it.
    platform::Application::shared().cancelAllLocalNotifications();
    EXPECT_EQ(platform::LocalNotificationStore::shared().restore(), 2u);
    EXPECT_EQ(scheduled(), 2u);

    auto screen = ManageShowRemindersViewController::initWithFrame({0, 0, 768, 1024});
    screen->loadViewIfNeeded();
    auto table = screen->mTableView();
    ASSERT_EQ(table->numberOfRows(0), 2);
    auto cell = table->cellForRow({0, 0});
    // The cell's parts are found by tag: 2 is the title, 3 the detail line and 4 the switch.
    auto title = std::dynamic_pointer_cast<platform::Label>(cell->contentView()->viewWithTag(2));
    auto detail = std::dynamic_pointer_cast<platform::Label>(cell->contentView()->viewWithTag(3));
    EXPECT_EQ(title->text(), "Late Show");
    EXPECT_EQ(detail->text(), "Sun Mar 3, 9 PM - 10 PM on KVT");
    auto toggle = std::dynamic_pointer_cast<platform::Switch>(cell->contentView()->viewWithTag(4));
    toggle->simulateToggle();
    EXPECT_EQ(scheduled(), 1u);
    // The row stays in the table after its reminder is cancelled, and that is what makes switching
    // it on again possible.
    toggle->simulateToggle();
    EXPECT_EQ(scheduled(), 2u) << "scheduled again";

    // A reminder whose show has started is not scheduled again.
    toggle->simulateToggle();
    loop().setVirtualWallStart(std::chrono::system_clock::time_point(std::chrono::seconds(seconds0() + 86400 * 5)));
    toggle->simulateToggle();
    EXPECT_FALSE(toggle->isOn());
    // The row's own record has to agree with the switch, or a redrawn cell would show it as on.
    EXPECT_FALSE(screen->mLocalNotifications()[0].enabled);
}

TEST_F(ShowRemindersTest, AStoreWithDatesTheClockCannotHoldOrThatIsNoFileRestoresWhatItCan) {
    ASSERT_TRUE(LocalNotificationManager::scheduleLocalNotification(show("KVT", "2030-03-03T21:00:00", "2030-03-03T22:00:00", "Late Show")));
    const auto file = platform::LocalNotificationStore::file();
    auto stored = nlohmann::json::parse(platform::readFile(file).value_or("[]"));
    ASSERT_EQ(stored.size(), 1u);
    // All three are valid JSON numbers that a clock's time point cannot hold. 9.2e18 is the subtle
    // one: it still fits a signed 64-bit count of seconds, but overflows once it is turned into
    // the clock's finer ticks.
    for (double date : {1e300, 9.2e18, -1e300}) {
        // A copy, not a reference: push_back may move the array's elements while it grows.
        auto bad = stored[0];
        bad["fireDate"] = date;
        bad["userInfo"]["StartTime"] = date;
        bad["userInfo"]["EndTime"] = date;
        stored.push_back(bad);
    }
    auto startOnly = stored[0];
    startOnly["userInfo"]["StartTime"] = 1e300; // fires on time, but names no show start
    stored.push_back(startOnly);
    platform::writeFileAtomically(file, stored.dump());

    platform::Application::shared().cancelAllLocalNotifications();
    // The file has five entries: the good one, three with impossible dates and the one with only a
    // bad start. The first and last have a usable fire date and come back; the three between are
    // dropped without harming the rest.
    EXPECT_EQ(platform::LocalNotificationStore::shared().restore(), 2u);
    auto screen = ManageShowRemindersViewController::initWithFrame({0, 0, 768, 1024});
    screen->loadViewIfNeeded();
    ASSERT_EQ(screen->mTableView()->numberOfRows(0), 2);
    // With no usable start the day part is left empty and the line begins at the comma; the hours
    // still come from Range.
    EXPECT_EQ(ManageShowRemindersViewController::detailText(platform::fromJson(startOnly["userInfo"])),
              ", 9 PM - 10 PM on KVT");
    // It is in the list and will fire, but without a readable start it matches no show.
    EXPECT_FALSE(LocalNotificationManager::showIsScheduled(platform::fromJson(startOnly["userInfo"])));

    // A store that is no regular file of ours is set aside, once.
    platform::Application::shared().cancelAllLocalNotifications();
    std::filesystem::remove(file);
    // Reading /dev/zero never reaches an end, so a restore that followed the link and read it
    // whole would not return. The store must look at what kind of file it has before reading.
    std::filesystem::create_symlink("/dev/zero", file);
    platform::ConsoleCapture console;
    EXPECT_EQ(platform::LocalNotificationStore::shared().restore(), 0u);
    EXPECT_EQ(console.countContaining("LocalNotifications.json.unreadable"), 1u);
    // The link itself was renamed, not what it points to.
    EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::path(file) += ".unreadable"));
    // symlink_status does not follow links, so this shows that a plain file now stands in the
    // link's old place. The next restore then has nothing to set aside.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
}

TEST_F(ShowRemindersTest, TheGuidesChannelMenuCancelsByIdentityFromItsSnapshot) {
    // This one starts five seconds after the test clock's noon, so it can fire while the menu is
    // open; the second is days away.
    Value first = show("KVT", "2030-03-01T12:00:05", "2030-03-01T13:00:00", "First");
    Value second = show("KVT2", "2030-03-05T09:00:00", "2030-03-05T10:00:00", "Second");
    ASSERT_TRUE(LocalNotificationManager::scheduleLocalNotification(first));
    ASSERT_TRUE(LocalNotificationManager::scheduleLocalNotification(second));
    PushController::ProgramGuide();
    auto guide = std::dynamic_pointer_cast<ProgramGuideViewController>(nav(AppDelegate::kWatchTab)->topViewController());
    ASSERT_TRUE(guide);
    drainNetwork();
    drainNetwork();
    guide->channelButtonPressed();
    auto menu = guide->channelMenu();
    ASSERT_TRUE(menu);
    menu->loadViewIfNeeded();
    auto table = menu->tableView();
    table->reloadData();
    // Section 1 of the menu lists the reminders as they were when it opened.
    ASSERT_EQ(table->numberOfRows(1), 2);
    // Its texts are black, white on a highlighted row, and clear behind.
    for (auto [ip, tag] : std::vector<std::pair<platform::IndexPath, long>>{{{0, 1}, 2}, {{1, 0}, 13}, {{1, 0}, 11}}) {
        auto label = std::dynamic_pointer_cast<platform::Label>(table->cellForRow(ip)->contentView()->viewWithTag(tag));
        ASSERT_TRUE(label) << tag;
        EXPECT_EQ(label->textColor(), platform::Color::black()) << tag;
        EXPECT_EQ(label->highlightedTextColor(), platform::Color::white()) << tag;
        EXPECT_EQ(label->backgroundColor(), platform::Color::clear()) << tag;
    }
    // The first reminder fires while the menu is open; the second is switched off.
    loop().advanceBy(6);
    dismissAlerts();
    EXPECT_EQ(scheduled(), 1u);
    // Second is row 1 in the menu but has become the first in the store. Cancelling by position
    // would look for an entry that is no longer there and leave the reminder in place.
    auto cell = table->cellForRow({1, 1});
    std::dynamic_pointer_cast<platform::Switch>(cell->contentView()->viewWithTag(4))->simulateToggle();
    // The store is checked after the menu has closed, by which time the switch's change must have
    // reached it.
    platform::PopoverController::visiblePopovers().front()->simulateTapOutside();
    EXPECT_EQ(scheduled(), 0u) << "the second one, found by its identity";
    EXPECT_FALSE(guide->mChannelPopoverController());
    drainNetwork();
}

namespace {
// Writes fail as on a full disk while one lives.
struct FullDisk {
    // The setting holds for the whole process. Putting it back in the destructor means that a test
    // which ends early on a failed ASSERT does not leave the disk full for those after it.
    FullDisk() { platform::simulateFullDisk(true); }
    ~FullDisk() { platform::simulateFullDisk(false); }
};

// Counts the entries in the file itself, so a change that reached only the memory shows up. Having
// no file counts as 0, and the parse is told not to throw.
std::size_t storedOnDisk() {
    auto text = platform::readFile(platform::LocalNotificationStore::file());
    return text ? nlohmann::json::parse(*text, nullptr, false).size() : 0;
}
} // namespace

TEST_F(ShowRemindersTest, AReminderChangeTheDiskDoesNotTakeIsUndoneAndTheShopperIsTold) {
    Value kept = show("KVT", "2030-03-02T21:00:00", "2030-03-02T22:00:00", "Kept");
    Value added = show("KVT", "2030-03-03T21:00:00", "2030-03-03T22:00:00", "Added");
    ASSERT_TRUE(LocalNotificationManager::scheduleLocalNotification(kept));
    auto keptRow = std::make_shared<UpcomingShowsView>(platform::Rect{8, 145, 600, 40}, kept);
    auto addedRow = std::make_shared<UpcomingShowsView>(platform::Rect{8, 184, 600, 40}, added);
    // Both rows and the manage screen are built while writing still works, so they start out
    // right: kept on, added off.
    keptRow->build();
    addedRow->build();
    auto manage = ManageShowRemindersViewController::initWithFrame({0, 0, 768, 1024});
    manage->loadViewIfNeeded();
    auto manageSwitch = std::dynamic_pointer_cast<platform::Switch>(
        manage->mTableView()->cellForRow({0, 0})->contentView()->viewWithTag(4));
    ASSERT_TRUE(manageSwitch);
    {
        // Lives until the end of this block; the taps after it write to a working disk again.
        FullDisk full;
        platform::ConsoleCapture console;
        struct Step {
            const char* name;
            std::shared_ptr<platform::Switch> toggle;
            // The state before the tap, which is also the one expected after it, since the failed
            // change is undone.
            bool staysOn;
        } steps[] = {
            {"turning a show's reminder on", addedRow->reminderSwitch(), false},
            {"turning a show's reminder off", keptRow->reminderSwitch(), true},
            {"turning a listed reminder off", manageSwitch, true},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.name);
            step.toggle->simulateToggle();
            EXPECT_EQ(step.toggle->isOn(), step.staysOn);
            EXPECT_EQ(alertTitles(), std::vector<std::string>{"Reminder Not Saved"});
            EXPECT_EQ(lastAlertMessage(), "Your reminder change could not be saved. Please try again.");
            dismissAlerts();
            // Dismissing an alert leaves its title in the list, so without this the second step
            // would see two titles.
            platform::AlertCenter::shared().clear();
            // After each step the memory and the file must agree again: kept is there, added is
            // not, and one entry is stored.
            EXPECT_TRUE(LocalNotificationManager::showIsScheduled(kept));
            EXPECT_FALSE(LocalNotificationManager::showIsScheduled(added));
            EXPECT_EQ(scheduled(), 1u);
            EXPECT_EQ(storedOnDisk(), 1u);
        }
        // Beside the switch, the manage screen's own record must be back to enabled.
        EXPECT_TRUE(manage->mLocalNotifications()[0].enabled);
        // One line for each of the three steps, so the undo does not try to write again and fail a
        // second time.
        EXPECT_EQ(console.countContaining("LocalNotifications: cannot write"), 3u);
    }
    // With room again the same taps are kept.
    addedRow->reminderSwitch()->simulateToggle();
    EXPECT_TRUE(addedRow->reminderSwitch()->isOn());
    EXPECT_TRUE(alertTitles().empty());
    EXPECT_EQ(storedOnDisk(), 2u);
}
