/*
 * Checks how the shared VideoPlayerManager keeps track of the current video screen and how screens
 * hand over to one another. Playing or showing a screen makes it current, pausing keeps it, and
 * ending its picture in picture clears it. Tests drive the screens directly, then compare the
 * manager's current controller, the player rates and the notifications caught by the recorder. The
 * manager is shared by the whole process, so the fixture resets it around each test. The remaining
 * tests cover the rate delegate, a change of URL and the AirPlay view.
 */
#include <gtest/gtest.h>

#include "LiveTV/AirplayVolumeView.h"
#include "LiveTV/VideoPlayerManager.h"
#include "LiveTV/VideoPlayerViewController.h"
#include "Platform/Core/NotificationCenter.h"
#include "support/TestSupport.h"

using platform::NotificationRecorder;

namespace {

class VideoPlayerRegistryTest : public kvttest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        VideoPlayerManager::sharedManager().reset();
    }
    void TearDown() override {
        // The reset comes before the base class tears down, so the screens are let go while the
        // platform set up for the test still exists.
        VideoPlayerManager::sharedManager().reset();
        PlatformTest::TearDown();
    }
    static std::shared_ptr<VideoPlayerViewController> screen() {
        auto s = std::make_shared<VideoPlayerViewController>();
        s->loadViewIfNeeded();
        return s;
    }
    // The raw pointer serves for comparison while the test itself holds the screen; it is null
    // when no screen is current.
    static VideoPlayerViewController* current() {
        return VideoPlayerManager::sharedManager().currentlyPlayingVideoController().get();
    }
    NotificationRecorder recorder;
};

// Stores the rate as it stands during the callback, which shows whether the delegate is told
// before or after the change.
struct ToggleCounter : VideoPlayerDelegate {
    std::vector<double> ratesSeen;
    void playButtonToggled(VideoPlayer& p) override { ratesSeen.push_back(p.rate()); }
};

} // namespace

TEST_F(VideoPlayerRegistryTest, ASecondPlayerPausesTheFirstBeforeItStarts) {
    auto a = screen(), b = screen();
    b->play();
    EXPECT_EQ(current(), b.get());
    recorder.clear();

    // No rate here is -1, so the check below also fails if the observer is not called at all.
    double bRateWhenAWasStored = -1;
    platform::NotificationCenter::defaultCenter().addObserver(this, "Video Player Present", [&](const auto&) {
        bRateWhenAWasStored = b->player()->rate();
        EXPECT_EQ(a->player()->rate(), 0.0) << "A's rate changes only after the hand-over";
    });
    a->play();
    // The observer captures locals of this test by reference, so it must be gone before they are.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(current(), a.get());
    EXPECT_EQ(bRateWhenAWasStored, 0.0);
    EXPECT_EQ(a->player()->rate(), 1.0);
    EXPECT_EQ(recorder.count("Video Player Present"), 1u);
    EXPECT_EQ(recorder.count("Video Player Not Present"), 0u);
}

TEST_F(VideoPlayerRegistryTest, PausingKeepsThePlayerAndRestartingAnnouncesItAgain) {
    auto a = screen();
    a->play();
    recorder.clear();
    a->pause();
    EXPECT_EQ(current(), a.get());
    EXPECT_TRUE(recorder.all().empty());
    a->play();
    EXPECT_EQ(current(), a.get());
    EXPECT_EQ(a->player()->rate(), 1.0) << "the hand-over does not stop its own player";
    EXPECT_EQ(recorder.count("Video Player Present"), 1u);
}

TEST_F(VideoPlayerRegistryTest, TheRateSetterTellsOnlyChanges) {
    auto player = platform::Player::make<VideoPlayer>(std::nullopt);
    auto counter = std::make_shared<ToggleCounter>();
    player->setDelegate(counter);
    // The first call sets the rate the player already has and is not reported. Going 0 to 1
    // reports 0, the repeated 1 reports nothing, and 1 to 2 reports 1.
    player->setRate(0.0);
    player->setRate(1.0);
    player->setRate(1.0);
    player->setRate(2.0);
    EXPECT_EQ(counter->ratesSeen, (std::vector<double>{0.0, 1.0})) << "the old rate, once per change";
}

TEST_F(VideoPlayerRegistryTest, PictureInPictureRules) {
    auto a = screen(), b = screen();
    a->beginAppearanceTransition(true, false);
    a->endAppearanceTransition();
    EXPECT_EQ(current(), a.get()) << "appearing makes it current";
    a->play();
    a->simulateStartPictureInPicture();
    EXPECT_TRUE(a->isPictureInPictureMode());
    a->pause();
    EXPECT_EQ(a->player()->rate(), 1.0) << "pause does nothing in picture in picture";

    a->beginAppearanceTransition(false, false);
    a->endAppearanceTransition();
    EXPECT_EQ(current(), a.get()) << "disappearing in picture in picture keeps it current";

    recorder.clear();
    b->simulateStopPictureInPicture();
    EXPECT_EQ(current(), a.get()) << "another screen's stop changes only its flag";
    EXPECT_TRUE(recorder.all().empty());

    a->simulateStopPictureInPicture();
    EXPECT_EQ(current(), nullptr);
    EXPECT_EQ(a->player()->rate(), 0.0);
    EXPECT_EQ(recorder.count("Video Player Not Present"), 1u);

    // The hand-over pauses a picture-in-picture player too.
    a->play();
    // pause() has no effect in this mode, as checked above, so the hand-over needs another way to
    // bring the rate to 0.
    a->simulateStartPictureInPicture();
    b->play();
    EXPECT_EQ(a->player()->rate(), 0.0);
    EXPECT_EQ(current(), b.get());
}

TEST_F(VideoPlayerRegistryTest, ANewURLBuildsANewPausedPlayer) {
    auto a = screen();
    a->setContentURL("https://v.test/one.m3u8");
    auto first = a->player();
    a->play();
    a->setContentURL("https://v.test/two.m3u8");
    // A different object shows that the player was replaced, not given a new address, and the
    // replacement does not inherit the running state.
    EXPECT_NE(a->player(), first);
    EXPECT_EQ(a->player()->rate(), 0.0);
    EXPECT_EQ(a->player()->url(), "https://v.test/two.m3u8");
    EXPECT_EQ(a->contentURL(), "https://v.test/two.m3u8");
}

TEST_F(VideoPlayerRegistryTest, TheAirPlayViewIsARouteButtonWithoutSlider) {
    auto view = AirplayVolumeView::sharedInstance();
    EXPECT_EQ(view, AirplayVolumeView::sharedInstance());
    EXPECT_FALSE(view->showsVolumeSlider());
    EXPECT_EQ(view->frame().width, 24);
}
