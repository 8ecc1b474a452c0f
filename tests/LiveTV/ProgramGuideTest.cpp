/*
 * Checks the program guide from its day list down to the positions in its detail pane. The fixture
 * opens the guide on the WATCH tab, and the tests then drain the network twice, so that requests
 * sent because of a first answer are answered too. Where the sample server cannot give the wanted
 * answer, a test builds one from XML and hands it straight to pgConnection or
 * createDetailViewForDict. The day list and the picture names are static or free functions, tested
 * without an app. The video player manager is shared between tests and is reset after each one
 * that uses the fixture.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "Foundation/Helpers.h"
#include "Foundation/XMLReader.h"
#include "LiveTV/ProgramGuideViewController.h"
#include "LiveTV/VideoPlayerManager.h"
#include "LiveTV/WatchPageProgramGuideViewController.h"
#include "Platform/UI/FrontScreen.h"
#include "Shell/LaunchedAppFixture.h"
#include "Shell/PushController.h"

using platform::Value;

namespace {

class ProgramGuideTest : public shelltest::LaunchedAppTest {
protected:
    // The player manager outlives the app of a single test, so it is reset here, while that app
    // still exists.
    void TearDown() override {
        VideoPlayerManager::sharedManager().reset();
        LaunchedAppTest::TearDown();
    }
    // Goes through the same push the app uses and takes the guide from the top of the WATCH stack.
    // The view is loaded but no answer is in yet, so a test can still see the loading state.
    std::shared_ptr<ProgramGuideViewController> openGuide() {
        PushController::ProgramGuide();
        auto guide = std::dynamic_pointer_cast<ProgramGuideViewController>(nav(AppDelegate::kWatchTab)->topViewController());
        guide->loadViewIfNeeded();
        return guide;
    }
};

// Runs with the device in a US zone, restored afterwards.
struct ZoneScope {
    // The old value is copied into a string before setenv, because the pointer from getenv may no
    // longer be valid once the variable changes.
    explicit ZoneScope(const char* zone) {
        if (const char* tz = std::getenv("TZ")) previous = tz;
        ::setenv("TZ", zone, 1);
    }
    // When there was no earlier value the variable is removed instead of being set to an empty
    // text, which the C library can read as a zone of its own.
    ~ZoneScope() {
        if (previous.empty()) ::unsetenv("TZ");
        else ::setenv("TZ", previous.c_str(), 1);
    }
    std::string previous;
};

} // namespace

TEST(ProgramGuideDaysTest, ThirteenCalendarDaysAcrossADaylightSavingChange) {
    ZoneScope zone("America/New_York");
    // Clocks in New York go back on 1 November 2026, inside the range. Counting back in steps of
    // 24 hours from noon on the 3rd would give 13:00 on 31 October, so the "12" below holds only
    // if the days are counted on the calendar.
    auto now = Helpers::dateFromString("2026-11-03T12:00:00");
    // Asserted, not just expected, because the value is dereferenced on the next line.
    ASSERT_TRUE(now);
    auto days = ProgramGuideViewController::pickerDays(*now);
    ASSERT_EQ(days.size(), 13u);
    // Today is the middle entry, index 6, with six days on either side; the picker checks further
    // down use the same index.
    const char* expected[] = {"2026-10-28", "2026-10-29", "2026-10-30", "2026-10-31", "2026-11-01", "2026-11-02", "2026-11-03",
                              "2026-11-04", "2026-11-05", "2026-11-06", "2026-11-07", "2026-11-08", "2026-11-09"};
    for (std::size_t i = 0; i < 13; ++i) {
        EXPECT_EQ(Helpers::stringFromDate(days[i], "yyyy-MM-dd"), expected[i]) << i;
        EXPECT_EQ(Helpers::stringFromDate(days[i], "HH"), "12") << "the same wall-clock time, " << i;
    }
    EXPECT_NE(ProgramGuideViewController::dayScheduleURL("1", days[0]).find("/show/HostWearing/1/0/2026-10-28/0/23/"),
              std::string::npos);
}

TEST(ProgramGuideHostTest, APicturesNameIsItsFileNameWithEveryJpgRemoved) {
    // The folder part goes first, then each ".jpg" wherever it stands: "host.jpgx.jpg" loses both
    // and leaves "hostx". Other endings stay, so a png keeps its ".png".
    const std::pair<const char*, const char*> cases[] = {
        {"https://images.example/hosts/2026/host-tessa.jpg", "host-tessa"},
        {"/hosts/host-tessa.jpg.jpg", "host-tessa"},
        {"host.jpgx.jpg", "hostx"},
        {"/hosts/host-tessa.png", "host-tessa.png"},
        {"", ""},
    };
    for (const auto& [path, name] : cases) {
        Value host = Value::dictionary({{"ThumbnailPath", Value::dictionary({{"StringValue", Value(path)}})}});
        EXPECT_EQ(watchguide::hostImageName(host), name) << path;
    }
}

TEST_F(ProgramGuideTest, TodaysScheduleSelectsTheShowOnAirAndFillsItsDetail) {
    auto guide = openGuide();
    // The cover lies over the guide until the answers are in; it is hidden again further down.
    EXPECT_FALSE(guide->mBackgroundView()->isHidden()) << "loading";
    drainNetwork();
    drainNetwork();
    ASSERT_EQ(guide->mDataArray().size(), 24u);
    // The sample day has 24 shows, so the row on air is the hour itself: at 14:20 "H" gives 14 and
    // row 14 is selected. The hour is read from the loop's clock, not the machine's.
    const long hour = std::stol(Helpers::stringFromDate(loop().wallNow(), "H"));
    EXPECT_EQ(guide->mSelectedRow(), hour);
    EXPECT_TRUE(guide->mBackgroundView()->isHidden());
    EXPECT_FALSE(guide->mDetailTitle()->text().empty());
    EXPECT_FALSE(guide->carousels().empty());
    EXPECT_EQ(guide->carousels().front()->title(), "PRODUCTS IN SHOW");
    EXPECT_EQ(guide->upcomingRows().size(), 3u);
    EXPECT_EQ(guide->mTitleLabel()->text(), "Watch / Program Guide / KVT");

    // The day picker: 13 rows, today marked; closing it without a new day sends nothing.
    guide->dateButtonPressed();
    auto picker = guide->picker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->numberOfRows(), 13);
    EXPECT_NE(picker->titleForRow(6).find(" (Today)"), std::string::npos);
    EXPECT_EQ(picker->titleForRow(5).find("(Today)"), std::string::npos);
    // The whole request count is compared, so a request of any kind sent on closing would fail the
    // check.
    const auto before = sampleServer().requestLog().size();
    guide->mDatePopoverController()->simulateTapOutside();
    EXPECT_EQ(sampleServer().requestLog().size(), before);

    // The day button reads as the day it shows; the picker's rows are read and touched.
    auto dayButtonReads = [&](const std::string& text) {
        // Exactly one match, and it must be a button: a label read a second time beside its button
        // would give two.
        auto found = platform::matchItems(platform::readScreen(*guide), text);
        return found.size() == 1 && found[0].kind == platform::ScreenItem::Kind::Button;
    };
    EXPECT_TRUE(dayButtonReads(guide->dateLabel()->text())) << guide->dateLabel()->text();
    guide->dateButtonPressed();
    // Today is row 6, so row 7 is tomorrow.
    const std::string tomorrow = guide->picker()->titleForRow(7);
    auto rows = platform::matchItems(platform::frontItems(), tomorrow);
    ASSERT_EQ(rows.size(), 1u) << tomorrow;
    EXPECT_TRUE(rows[0].tap());
    // The popover is closed before the guide's day is read; by then the touched row must have
    // become the guide's day.
    guide->mDatePopoverController()->simulateTapOutside();
    EXPECT_EQ(guide->mDateIndex(), 7);
    EXPECT_TRUE(dayButtonReads(guide->dateLabel()->text())) << guide->dateLabel()->text();
    drainNetwork();
    drainNetwork();
    // With no show on air the selection falls back to the first row instead of keeping the hour's
    // row from today.
    EXPECT_EQ(guide->mSelectedRow(), 0) << "no show of another day is on air";
}

TEST_F(ProgramGuideTest, StaleAndEmptyAnswers) {
    auto guide = openGuide();
    drainNetwork();
    drainNetwork();
    ASSERT_EQ(guide->mDataArray().size(), 24u);
    Value oneShow = XMLReader::dictionaryForXMLString(
        "<ProgramGuide><TVSchedule StartTime=\"2020-01-01T09:00:00\" EndTime=\"2020-01-01T10:00:00\"><Title>Old</Title></TVSchedule></ProgramGuide>");
    // The second argument says which request is being answered, and 0 is older than the one sent
    // on opening. If it were taken, the list would shrink from 24 shows to the single old one.
    guide->pgConnection(oneShow, 0);
    EXPECT_EQ(guide->mDataArray().size(), 24u) << "an answer that is not the latest is dropped";

    // Changing the channel sends a new request, which makes 2 the number accepted next. The
    // network is not drained in between, so the server's own answer cannot arrive before the empty
    // one.
    guide->didSelectChannel(1);
    guide->pgConnection(Value::dictionary({{"ProgramGuide", Value::dictionary()}}), 2);
    EXPECT_TRUE(guide->mDataArray().empty()) << "a day without shows is an empty day";
    EXPECT_TRUE(guide->carousels().empty());
    EXPECT_EQ(guide->mDetailView()->contentSize().height, 118);
    // Lets the request sent by the channel change finish before the app is torn down.
    drainNetwork();
}

TEST_F(ProgramGuideTest, TheDetailPanesGeometry) {
    auto guide = openGuide();
    drainNetwork();
    drainNetwork();
    const std::string airing = "<TVScheduleUpComing StartTime=\"2030-03-02T09:00:00\" EndTime=\"2030-03-02T10:00:00\">"
                               "<Title>T</Title><Range>9:00 - 10:00 AM</Range></TVScheduleUpComing>";
    // Airings only, with neither products nor hosts, so the rows start at their highest position,
    // 145, and follow each other 39 apart: 145, 184, 223.
    Value noGroups = XMLReader::dictionaryForXMLString("<ProgramGuide>" + airing + airing + airing + "</ProgramGuide>");
    guide->createDetailViewForDict(noGroups);
    auto rows = guide->upcomingRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->frame().y, 145);
    EXPECT_EQ(rows[1]->frame().y, 184);
    EXPECT_EQ(rows[2]->frame().y, 223);
    EXPECT_EQ(guide->mDetailView()->contentSize().height, 270);
    // "9 - 10 AM" is nine characters long. The label ends with the range, and the ":00" of a full
    // hour is dropped from it.
    EXPECT_EQ(rows[0]->label()->text().substr(rows[0]->label()->text().size() - 9), "9 - 10 AM");

    Value withProducts = XMLReader::dictionaryForXMLString(
        "<ProgramGuide><Products><SimpleProduct><WebPID>A1</WebPID></SimpleProduct><SimpleProduct><WebPID>A2</WebPID>"
        "</SimpleProduct><SimpleProduct><WebPID>A3</WebPID></SimpleProduct></Products>"
        "<TVSchedule><Host Name=\"tessa morrow\"><CurrentWearing><SimpleProduct><WebPID>B1</WebPID></SimpleProduct>"
        "</CurrentWearing></Host></TVSchedule>" + airing + "</ProgramGuide>");
    // Built over the first result in the same guide, so the counts below also show that the
    // earlier content was replaced.
    guide->createDetailViewForDict(withProducts);
    auto carousels = guide->carousels();
    ASSERT_EQ(carousels.size(), 2u);
    EXPECT_EQ(carousels[0]->frame().y, 110);
    // The name comes in lower case and the title is put in capitals.
    EXPECT_EQ(carousels[1]->title(), "WHAT TESSA MORROW IS WEARING");
    // Each product takes 208 points: three make 624, and the third starts at 2 * 208 = 416.
    EXPECT_EQ(carousels[0]->scrollView()->contentSize().width, 3 * 208);
    EXPECT_EQ(carousels[0]->scrollView()->subviews().at(2)->frame().x, 416);
    // The two carousels push the airings down by 600, so the first row moves from 145 to 745.
    EXPECT_EQ(guide->upcomingRows().at(0)->frame().y, 145 + 600);

    carousels[0]->productTapped(2);
    // The stack holds the WATCH screen, the guide and the product page.
    EXPECT_EQ(nav(AppDelegate::kWatchTab)->viewControllers().size(), 3u) << "the third product's page";
    drainNetwork();
}
