/*
 * Runs the product strips, the portrait product list, the image pager and the program guide of the
 * watch page inside a launched app that talks to a sample server. A test usually builds a
 * controller by hand, loads its view, which starts a request, and calls drainNetwork() before it
 * reads the products. Time is moved with loop().advanceBy(), and a posted heartbeat notification
 * gives strips the occasion to fetch again. Where exact texts matter, a parsed XML fixture is
 * handed straight to the controller in place of a server answer.
 */
#include <gtest/gtest.h>

#include "Foundation/Helpers.h"
#include "Foundation/KVTImageView.h"
#include "Foundation/SmallViews.h"
#include "Foundation/XMLReader.h"
#include "LiveTV/AltImageView.h"
#include "LiveTV/LiveTVColors.h"
#include "LiveTV/VideoPlayerManager.h"
#include "LiveTV/WatchPageBottomBarViewController.h"
#include "LiveTV/WatchPageChatPortraitViewController.h"
#include "LiveTV/WatchPageLast15ViewController.h"
#include "LiveTV/WatchPageProgramGuideViewController.h"
#include "LiveTV/WatchViewController.h"
#include "Platform/UI/FrontScreen.h"
#include "Shell/LaunchedAppFixture.h"

using platform::Rect;
using platform::Value;

namespace {

class WatchProductsTest : public shelltest::LaunchedAppTest {
protected:
    void TearDown() override {
        // The manager is shared by the process and would carry a player into the next test, so it
        // is emptied before the app is torn down.
        VideoPlayerManager::sharedManager().reset();
        LaunchedAppTest::TearDown();
    }
    // The log is not cleared in between, so a second fetch shows as the count going from 1 to 2.
    std::size_t feedRequests(const std::string& path) { return sampleServer().requestsTo(path).size(); }
    // Posting the notification directly lets a test choose the moment of the heartbeat without
    // waiting for a timer.
    void heartbeat() { platform::NotificationCenter::defaultCenter().post("HeartbeatTimerFired", Value(1)); }
};

// A missing view and a view that is no Label also give "(hidden)", so that answer alone does not
// prove that the label exists.
std::string labelText(const std::shared_ptr<platform::View>& in, long tag) {
    auto label = std::dynamic_pointer_cast<platform::Label>(in->viewWithTag(tag));
    return label && !label->isHidden() ? label->text() : "(hidden)";
}

} // namespace

TEST_F(WatchProductsTest, TheBarsTabsMoveTheirButtonsAndKeepOneContent) {
    auto bar = WatchPageBottomBarViewController::initWithChannelNamed("KVT", 679);
    // The orientation is set before the view loads because the landscape width of 1024 is expected
    // straight after loading.
    platform::Device::current().setOrientation(platform::Orientation::LandscapeLeft);
    bar->loadViewIfNeeded();
    const double W = 1024;
    EXPECT_EQ(bar->view()->frame(), (Rect{0, 679, W, 84}));
    auto onAir = bar->mOnAirNowViewController();
    ASSERT_TRUE(onAir);
    // Three tab buttons of 112 take 336, which leaves 1024 - 336 = 688 for the content. It starts
    // at 112, right after the button of the open tab.
    EXPECT_EQ(onAir->view()->frame(), (Rect{112, 0, W - 336, 84}));
    EXPECT_EQ(onAir->mNumProducts(), "1");

    // The content lies right after the open tab's button and pushes the later buttons to the
    // right. With RECENTLY AIRED open the buttons stand at 0, 112 and 912; with PROGRAM GUIDE open
    // at 0, 112 and 224; with ON AIR NOW open at 0, 800 and 912.
    struct Step {
        void (WatchPageBottomBarViewController::*press)();
        double last15X, guideX;
        const char* open;
    } steps[] = {
        {&WatchPageBottomBarViewController::last15ButtonPressed, 112, W - 112, "RECENTLY AIRED"},
        {&WatchPageBottomBarViewController::guideButtonPressed, 112, 224, "PROGRAM GUIDE"},
        {&WatchPageBottomBarViewController::onAirNowButtonPressed, W - 224, W - 112, "ON AIR NOW"},
    };
    for (const auto& s : steps) {
        ((*bar).*s.press)();
        EXPECT_EQ(bar->mLast15Button()->frame().x, s.last15X) << s.open;
        EXPECT_EQ(bar->mGuideButton()->frame().x, s.guideX) << s.open;
        EXPECT_EQ(bar->mOnAirNowButton()->frame().x, 0) << s.open;
        // The double negation turns each pointer into 0 or 1, so the sum is the number of contents
        // alive; more than one would mean that a closed tab kept its content.
        int contents = !!bar->mOnAirNowViewController() + !!bar->mLast15ViewController() + !!bar->mProgramGuideViewController();
        EXPECT_EQ(contents, 1) << s.open;
        for (const auto& label : {bar->mOnAirNowLabel(), bar->mLast15Label(), bar->mGuideLabel()})
            EXPECT_EQ(label->textColor(), label->text() == s.open ? livetv::kBlue : livetv::kDarkGrey) << s.open;
    }
    // onAir still holds the first strip, so the new one cannot happen to have the same address.
    EXPECT_NE(bar->mOnAirNowViewController(), onAir) << "a new ON AIR NOW strip";

    bar->last15ButtonPressed();
    EXPECT_EQ(bar->mLast15ViewController()->view()->frame(), (Rect{224, 0, W - 336, 84}));
    EXPECT_EQ(bar->mLast15ViewController()->mNumProducts(), "25");
    // A change of channel keeps the open tab: the content afterwards is still that of RECENTLY
    // AIRED, now for KVT2.
    bar->setChannelNamed("KVT2");
    ASSERT_TRUE(bar->mLast15ViewController());
    EXPECT_EQ(bar->mLast15ViewController()->mChannelName(), "KVT2");
    bar->guideButtonPressed();
    bar->setChannelNamed("KVT");
    ASSERT_TRUE(bar->mProgramGuideViewController());
    EXPECT_EQ(bar->mProgramGuideViewController()->mChannelName(), "KVT");

    // Turning between the two landscape orientations changes nothing.
    auto guide = bar->mProgramGuideViewController();
    platform::Device::current().setOrientation(platform::Orientation::LandscapeRight);
    EXPECT_EQ(bar->mProgramGuideViewController(), guide);
    // Portrait changes the width to 768, so unlike the turn above it replaces the guide.
    platform::Device::current().setOrientation(platform::Orientation::Portrait);
    EXPECT_EQ(bar->view()->frame().width, 768);
    EXPECT_NE(bar->mProgramGuideViewController(), guide);
    // Lets the requests started by the strips finish before the fixture is torn down.
    drainNetwork();
}

// A press on the tab already open keeps what it shows: the same strip, still
// in the bar, and nothing of the other two tabs.
TEST_F(WatchProductsTest, TheOpenTabPressedAgainKeepsItsContent) {
    auto bar = WatchPageBottomBarViewController::initWithChannelNamed("KVT", 679);
    platform::Device::current().setOrientation(platform::Orientation::LandscapeLeft);
    bar->loadViewIfNeeded();
    using Bar = WatchPageBottomBarViewController;
    // Maps a button's method to the content it opens. Whatever is not one of the first two counts
    // as the guide, so a fourth tab would need its own line.
    auto content = [&](void (Bar::*press)()) -> std::shared_ptr<platform::ViewController> {
        if (press == &Bar::onAirNowButtonPressed) return bar->mOnAirNowViewController();
        if (press == &Bar::last15ButtonPressed) return bar->mLast15ViewController();
        return bar->mProgramGuideViewController();
    };
    // The bar opens with ON AIR NOW, so for this first entry even the first press is a repeated
    // one.
    const std::pair<void (Bar::*)(), const char*> tabs[] = {{&Bar::onAirNowButtonPressed, "ON AIR NOW"},
                                                            {&Bar::last15ButtonPressed, "RECENTLY AIRED"},
                                                            {&Bar::guideButtonPressed, "PROGRAM GUIDE"}};
    for (const auto& [press, name] : tabs) {
        ((*bar).*press)();
        auto open = content(press);
        ASSERT_TRUE(open) << name;
        ((*bar).*press)();
        EXPECT_EQ(content(press), open) << name << ": the same content";
        // The same pointer is not enough: a strip could be kept but taken out of the bar, which
        // this check would catch.
        EXPECT_EQ(open->view()->superview(), bar->view()) << name << ": still shown";
        int contents = !!bar->mOnAirNowViewController() + !!bar->mLast15ViewController() + !!bar->mProgramGuideViewController();
        EXPECT_EQ(contents, 1) << name;
    }
    drainNetwork();
}

TEST_F(WatchProductsTest, StripsRefetchAfterAMinuteOneRequestAtATime) {
    auto strip = WatchPageLast15ViewController::initWithFrame({224, 0, 688, 84}, "KVT", "25");
    strip->loadViewIfNeeded();
    // Called by hand because no container shows the strip; following the heartbeat depends on it.
    strip->viewWillAppear(false);
    EXPECT_TRUE(strip->isRequestPending());
    drainNetwork();
    ASSERT_EQ(strip->mSimpleProductList().size(), 25u);
    EXPECT_EQ(strip->mScrollView()->contentSize().width, 25 * 320);
    // Tiles stand 320 apart but are 319 wide, which leaves a gap of 1 between neighbours.
    EXPECT_EQ(strip->mScrollView()->subviews().at(1)->frame(), (Rect{320, 0, 319, 84}));
    // Finds the price by position, so it must stay the third subview of a tile.
    auto price = std::dynamic_pointer_cast<platform::Label>(strip->mScrollView()->subviews().at(0)->subviews().at(2));
    // rfind with start position 0 can match at the very beginning alone, which makes this a
    // starts-with test.
    EXPECT_EQ(price->text().rfind("KVT Price: $", 0), 0u) << price->text();
    const std::string path = "/catalog/roa/1/25";
    EXPECT_EQ(feedRequests(path), 1u);

    // The list is exactly 60 s old here, and the limit must be passed, not reached. The extra
    // second below makes it 61 and lets the next heartbeat fetch.
    loop().advanceBy(60);
    heartbeat();
    drainNetwork();
    EXPECT_EQ(feedRequests(path), 1u) << "not older than 60 s";
    loop().advanceBy(1);
    heartbeat();
    // The answer is not in yet (the loop has not run since): later heartbeats
    // send nothing more.
    heartbeat();
    heartbeat();
    EXPECT_TRUE(strip->isRequestPending());
    drainNetwork();
    EXPECT_EQ(feedRequests(path), 2u);
    EXPECT_EQ(strip->drawCount(), 1) << "the same first product draws nothing again";

    // A strip that is not told it appears does not follow the heartbeat.
    auto single = WatchPageLast15ViewController::initWithFrame({112, 0, 688, 84}, "KVT2", "1");
    single->loadViewIfNeeded();
    drainNetwork();
    ASSERT_EQ(single->mSimpleProductList().size(), 1u);
    // With one product the tile takes the strip's width less the gap: 688 - 1 = 687.
    EXPECT_EQ(single->mScrollView()->subviews().at(0)->frame().width, 687) << "one tile as wide as the strip";
    EXPECT_EQ(feedRequests("/catalog/roa/4/1"), 1u);
    strip->viewDidDisappear(false);
    // 120 s is well past the limit, so what holds the request back is the disappearing and not the
    // age of the list.
    loop().advanceBy(120);
    heartbeat();
    drainNetwork();
    EXPECT_EQ(feedRequests(path), 2u) << "no heartbeat after disappearing";
}

TEST_F(WatchProductsTest, ThePortraitListDrawsHeadersPricesLinesAndBadges) {
    auto list = WatchPageChatPortraitViewController::initWithFrame({0, 476, 768, 448}, "KVT");
    list->loadViewIfNeeded();
    drainNetwork();
    ASSERT_EQ(list->mProductList().size(), 16u) << "the channel's 16 products";
    EXPECT_EQ(feedRequests("/catalog/roa/1/16"), 1u);

    // A1 has a reduced price, instalments and a sold-out mark, B2 a price range, stars and a flag,
    // and C3 just a price. Together they reach the different parts of a row.
    Value fixture = XMLReader::dictionaryForXMLString(
        "<Products>"
        "<SimpleProduct><WebPID>A1</WebPID><ProductName>Tea &amp;amp; Toast</ProductName>"
        "<Tier1><Label>L</Label><Price>10.00</Price><MinPrice>10.00</MinPrice><MaxPrice>10.00</MaxPrice></Tier1>"
        "<Tier2><Price>15.00</Price></Tier2><PaceletCD>3</PaceletCD><SoldOut>true</SoldOut></SimpleProduct>"
        "<SimpleProduct><WebPID>B2</WebPID><ProductName>Lamp</ProductName>"
        "<Tier1><Label>L</Label><Price>20.00</Price><MinPrice>20.00</MinPrice><MaxPrice>30.00</MaxPrice></Tier1>"
        "<ReviewInfo AverageRating=\"4\" TotalCount=\"9\"/>"
        "<ProductFlags><ProductFlag Label=\"Customer Pick\"/></ProductFlags></SimpleProduct>"
        "<SimpleProduct><WebPID>C3</WebPID><ProductName>Rug</ProductName>"
        "<Tier1><Label>L</Label><Price>5.00</Price><MinPrice>5.00</MinPrice><MaxPrice>5.00</MaxPrice></Tier1></SimpleProduct>"
        "</Products>");
    // The first product must differ from the fetched one, because an answer with the same first
    // product does not reload the table.
    list->connectionDidFinishWithDictionary(fixture);
    auto table = list->mTableView();
    ASSERT_EQ(table->numberOfRows(0), 3);
    // The first two rows carry a header of 30 above a product of 120, which makes 150. The third
    // has no header and is 120 high.
    EXPECT_EQ(table->rectForRow({0, 0}).height, 150);
    EXPECT_EQ(table->rectForRow({0, 1}).height, 150);
    EXPECT_EQ(table->rectForRow({0, 2}).height, 120);

    using T = WatchPageChatPortraitViewController;
    // Looks up the product part of a row, which sits below the header where there is one.
    auto row = [&](long r) { return table->cellForRow({0, r})->contentView()->viewWithTag(T::kProduct); };
    EXPECT_EQ(labelText(table->cellForRow({0, 0})->contentView(), 20), " On Air Now");
    EXPECT_EQ(labelText(table->cellForRow({0, 1})->contentView(), 20), " Items Recently Aired");
    EXPECT_EQ(row(0)->frame().y, 30);
    EXPECT_EQ(row(2)->frame().y, 0);
    EXPECT_EQ(labelText(row(0), T::kName), "Tea & Toast");
    EXPECT_EQ(labelText(row(0), T::kSale), "$10.00");
    EXPECT_EQ(labelText(row(0), T::kWas), "$15.00");
    // The readable text marks the struck-out old price with tildes, so the reduction can be told
    // without seeing the line.
    EXPECT_EQ(platform::readableText(row(0)), "Tea & Toast | $10.00 | ~~$15.00~~ | or 3 pacelet payments | Sold Out");
    EXPECT_FALSE(row(0)->viewWithTag(T::kStrike)->isHidden());
    EXPECT_EQ(row(0)->viewWithTag(T::kStrike)->frame().width, row(0)->viewWithTag(T::kWas)->frame().width);
    EXPECT_GT(row(0)->viewWithTag(T::kWas)->frame().x, 130 + 4);
    // A reduced price uses the sale and was labels in place of the plain price label, which must
    // be hidden or two prices would show.
    EXPECT_EQ(labelText(row(0), T::kPrice), "(hidden)");
    EXPECT_EQ(labelText(row(0), T::kInstalment), "or 3 pacelet payments");
    EXPECT_EQ(labelText(row(0), T::kBadge), "Sold Out");
    EXPECT_EQ(labelText(row(1), T::kPrice), "$20.00 - $30.00");
    EXPECT_FALSE(row(1)->viewWithTag(T::kStars)->isHidden());
    EXPECT_EQ(labelText(row(1), T::kReviews), "(9)");
    EXPECT_EQ(labelText(row(1), T::kBadge), "Customer Pick");
    EXPECT_EQ(labelText(row(2), T::kPrice), "$5.00");
    EXPECT_EQ(labelText(row(2), T::kBadge), "(hidden)");
    EXPECT_EQ(labelText(row(2), T::kInstalment), "(hidden)");

    const int reloads = table->reloadCount();
    list->connectionDidFinishWithDictionary(fixture);
    EXPECT_EQ(table->reloadCount(), reloads) << "same first product, no reload";
    // A null Value stands for a failed request.
    list->connectionDidFinishWithDictionary(Value());
    EXPECT_EQ(table->numberOfRows(0), 3) << "a failed answer keeps the list";
}

TEST_F(WatchProductsTest, AltImageViewSwipesAndAdvancesByItself) {
    Value product = XMLReader::dictionaryForXMLString(
        "<SimpleProduct><ImageName>K1</ImageName><ImageUrl>https://images1.kvt.test/is/image/T/K1?$#RECIPE#$</ImageUrl>"
        "<Colors><Color ImageName=\"K1\"/><Color ImageName=\"K1_1\" ImageUrl=\"//images1.kvt.test/is/image/T/K1_1?$#RECIPE#$\"/>"
        "<Color ImageName=\"K1_2\"/><Color ImageName=\"K1_3\"/></Colors></SimpleProduct>")
                        .objectOrNilForKey("SimpleProduct");
    // The fraction of the width is dropped, which keeps page offsets at whole multiples of 120.
    // The main image and three alternates make four pages, so the content is 480 wide.
    auto view = std::make_shared<AltImageView>(Rect{0, 0, 120.7, 136});
    EXPECT_EQ(view->frame().width, 120);
    view->loadImagesWithDict(product, "pd300", false);
    EXPECT_EQ(view->pageCount(), 4u);
    EXPECT_EQ(view->mScrollView()->contentSize().width, 480);
    ASSERT_EQ(view->dots().size(), 4u) << "taller than wide: page dots";
    // The dot row is centred, 120 / 2 - 28 = 32, and lies along the bottom edge, 136 - 16 = 120.
    EXPECT_EQ(view->mDotRootView()->frame(), (Rect{60 - 28, 120, 56, 16}));

    // An offset of 240 over a page width of 120 is page 2. Its Color entry has no ImageUrl, so the
    // image is asked for by name and recipe.
    view->mScrollView()->simulateScroll({240, 0});
    EXPECT_EQ(view->page(2)->mImageName(), "K1_2?pd300") << "the second alternate, by name";
    const platform::Color blue = livetv::rgb255(0, 125, 202);
    EXPECT_EQ(view->dots()[2]->mColor(), blue);
    EXPECT_EQ(view->dots()[0]->mColor(), livetv::kSystemLightGray);
    view->mScrollView()->simulateScroll({0, 0});
    EXPECT_EQ(view->dots()[0]->mColor(), blue);

    // Auto-advance: every page once, 2 s apart, back to page 0.
    view->loadImagesWithDict(product, "pd300", true);
    std::vector<double> offsets;
    // Four steps reach pages 1, 2, 3 and 0. The fifth shows that the view then rests on page 0 and
    // does not start another round.
    for (int s = 0; s < 5; ++s) {
        loop().advanceBy(2.0);
        offsets.push_back(view->mScrollView()->contentOffset().x);
    }
    EXPECT_EQ(offsets, (std::vector<double>{120, 240, 360, 0, 0}));
    EXPECT_EQ(view->mNumRotations(), 0);

    // A swipe stops it.
    view->loadImagesWithDict(product, "pd300", true);
    loop().advanceBy(2.0);
    // The automatic step had moved to 120 and the swipe goes back to 0. The ten seconds after it
    // would be time enough for five more steps.
    view->mScrollView()->simulateScroll({0, 0});
    loop().advanceBy(10.0);
    EXPECT_EQ(view->mScrollView()->contentOffset().x, 0);

    // As high as it is wide, this view has no dots.
    auto wide = std::make_shared<AltImageView>(Rect{0, 0, 120, 120});
    wide->loadImagesWithDict(product, "pd300", false);
    EXPECT_TRUE(wide->dots().empty());
}

TEST_F(WatchProductsTest, TheGuideStripStandsOnTheShowOnAirAndItsPopoverListsProducts) {
    // The strip is put into the Watch tab's own view because the test ends with a product page on
    // that tab's navigation stack.
    tabs().simulateTabTap(AppDelegate::kWatchTab);
    auto strip = WatchPageProgramGuideViewController::initWithFrame({336, 0, 688, 84}, "KVT");
    app->mWatchViewController()->view()->addSubview(strip->view());
    drainNetwork();
    ASSERT_EQ(strip->mTVScheduleList().size(), 24u);
    const auto now = loop().wallNow();
    // The schedule has 24 entries, one for each hour, so the hour of the day doubles as the index
    // of the show on air.
    const std::size_t hour = static_cast<std::size_t>(std::stoi(Helpers::stringFromDate(now, "H")));
    EXPECT_EQ(strip->onAirIndex(), hour);
    EXPECT_EQ(strip->mScrollView()->contentSize().width, 7680);
    // Each tile is 320 wide, so at 15 o'clock the strip stands at 4800 with that show at its left
    // edge.
    EXPECT_EQ(strip->mScrollView()->contentOffset().x, 320.0 * static_cast<double>(hour));
    auto tile = strip->mScrollView()->subviews().at(hour);
    auto time = std::dynamic_pointer_cast<platform::Label>(tile->subviews().at(1));
    EXPECT_EQ(time->textColor(), platform::Color::rgba(0, 0.6392, 0.8784));
    bool asked = false;
    // Compares the start of the path and leaves the rest open, since it is not fixed for this
    // test.
    for (const auto& request : sampleServer().requestLog())
        asked = asked || request["path"].get<std::string>().rfind("/show/HostWearing/1/", 0) == 0;
    EXPECT_TRUE(asked) << "today's schedule of the channel";

    // No show on air: the first tile.
    std::vector<Value> none{strip->mTVScheduleList().front()};
    // Two days later the one show in this list is over, and the index falls back to 0.
    EXPECT_EQ(WatchPageProgramGuideViewController::onAirIndexOf(none, now + std::chrono::hours(48)), 0u);

    strip->showTapped(hour);
    auto popover = strip->mPopoverController();
    ASSERT_TRUE(popover);
    // The tile lies at 320 times the hour within the content, and the strip is scrolled by the
    // same amount, so the visible x is 0.
    EXPECT_EQ(popover->sourceRect(), (Rect{0, 0, 320, 370})) << "anchored at the visible tile";
    auto content = std::dynamic_pointer_cast<WatchPageProgramGuidePopoverViewController>(popover->contentViewController());
    // The popover fetches its own products, so the loop has to run again before its list can be
    // read.
    drainNetwork();
    ASSERT_EQ(content->mProductList().size(), 6u);
    auto cell = content->mTableView()->cellForRow({0, 0});
    ASSERT_TRUE(cell);
    content->mTableView()->simulateTapOnRow({0, 0});
    EXPECT_FALSE(strip->mPopoverController());
    // The local popover keeps the object alive after the strip has let it go, so its state can
    // still be asked for.
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(nav(AppDelegate::kWatchTab)->viewControllers().size(), 2u) << "the product page";
    drainNetwork();
}
