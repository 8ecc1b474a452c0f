/*
 * Shows alerts, action sheets, popups, the spinner and popovers on a test window, then taps or
 * dismisses them from code and checks who is told and what stays on screen. Alert views, sheets
 * and alert controllers all pass through AlertCenter, which finds the button for a tap and keeps a
 * history after they close. Test screens write their appearance calls to a journal, and take()
 * returns the lines since the last call and clears them. Time runs on the loop's virtual clock, so
 * durations pass without waiting.
 */
#include <gtest/gtest.h>

#include "Platform/UI/Alerts.h"
#include "Platform/UI/Overlays.h"
#include "UITestSupport.h"

using namespace platform;

namespace {

using Journal = std::vector<std::string>;

class AlertsTest : public uitest::UITest {};

// One delegate for both alerts and sheets, writing each call as a line of text. Overriding the
// dismissal method for alerts would hide the overload for sheets, so the using declaration brings
// that one back into view.
class Clicks : public AlertViewDelegate, public ActionSheetDelegate {
public:
    using ActionSheetDelegate::didDismissWithButtonIndex;
    std::vector<std::string> calls;
    void clickedButtonAtIndex(AlertView&, long i) override { calls.push_back("clicked " + std::to_string(i)); }
    void didDismissWithButtonIndex(AlertView&, long i) override { calls.push_back("dismissed " + std::to_string(i)); }
    // Records the title instead of the index, so the test also covers how a sheet maps an index to
    // its button.
    void clickedButtonAtIndex(ActionSheet& s, long i) override { calls.push_back("sheet " + s.buttonTitleAtIndex(i)); }
};

TEST_F(AlertsTest, ButtonsDispatchByThePlatformsIndexOrder) {
    auto clicks = std::make_shared<Clicks>();
    auto alert = std::make_shared<AlertView>("Watch Now on KVT", "Show", clicks, "Cancel", std::vector<std::string>{"Watch"});
    alert->show();
    auto& center = AlertCenter::shared();
    ASSERT_EQ(center.visible().size(), 1u);
    EXPECT_EQ(center.top()->buttonTitles(), (std::vector<std::string>{"Cancel", "Watch"}));
    // Cancel takes index 0, so "Watch" is 1. The click is reported before the dismissal, both with
    // the same index.
    EXPECT_TRUE(center.tapButton("Watch"));
    EXPECT_EQ(clicks->calls, (std::vector<std::string>{"clicked 1", "dismissed 1"}));
    EXPECT_TRUE(center.visible().empty());
    EXPECT_FALSE(center.tapButton(0)) << "nothing left to tap";

    // Destructive first, the others, cancel last.
    auto sheet = std::make_shared<ActionSheet>("Pick AB Code", clicks, "Cancel", "Reset",
                                               std::vector<std::string>{"0", "1", "2"});
    // With these titles the order is Reset 0, then "0", "1" and "2" at 1 to 3, and Cancel 4. The
    // tap on index 3 below therefore lands on the button titled "2".
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    EXPECT_EQ(sheet->cancelButtonIndex(), 4);
    sheet->showInView(nullptr);
    center.tapButton(3);
    EXPECT_EQ(clicks->calls.back(), "sheet 2");

    // Alert controllers keep the order their actions were added in, and
    // close before the handler runs.
    auto nav = NavigationController::withRoot(std::make_shared<ViewController>());
    auto window = show(nav);
    auto controller = AlertController::make("Force a Crash", "", AlertController::Style::Alert);
    // Starts as true, so the check below also fails if the handler never runs.
    bool presentedDuringHandler = true;
    controller->addAction(AlertAction::make("No", AlertAction::Style::Cancel));
    controller->addAction(AlertAction::make("OK", AlertAction::Style::Default, [&](AlertAction&) {
        presentedDuringHandler = nav->presentedViewController() != nullptr;
    }));
    nav->presentViewController(controller, true);
    EXPECT_EQ(center.top()->alertTitle(), "Force a Crash");
    // The cancel action is at 0 because it was added first; its style does not move it to the end
    // as in a sheet.
    EXPECT_EQ(center.top()->cancelIndex(), 0);
    center.tapButton(1);
    EXPECT_FALSE(presentedDuringHandler);
    EXPECT_TRUE(center.visible().empty());
    // The alert, the sheet and the controller, oldest first. Closing them does not take them out
    // of the history.
    ASSERT_EQ(center.history().size(), 3u);
    EXPECT_EQ(center.history()[0].title, "Watch Now on KVT");
}

// An alert, like anything shown over the current context, leaves the screen
// beneath on screen: no appearance call when it opens or closes.
TEST_F(AlertsTest, AlertsAndOverContextScreensLeaveThePresenterAlone) {
    auto nav = NavigationController::withRoot(screen("A"));
    auto window = show(nav);
    // Discards the lines from screen A's own appearance, so the next take() shows what the alert
    // caused.
    take();
    auto alert = AlertController::make("Secure Account Sign In", "Wrong password", AlertController::Style::Alert);
    alert->addAction(AlertAction::make("OK", AlertAction::Style::Default));
    nav->topViewController()->presentViewController(alert, true);
    AlertCenter::shared().tapButton("OK");
    EXPECT_EQ(take(), Journal{});
    EXPECT_TRUE(nav->topViewController()->isOnScreen());

    // Whatever style the alert is given.
    auto styled = AlertController::make("Title", "", AlertController::Style::Alert);
    styled->setModalPresentationStyle(ModalPresentationStyle::FullScreen);
    styled->addAction(AlertAction::make("OK", AlertAction::Style::Default));
    nav->topViewController()->presentViewController(styled, false);
    AlertCenter::shared().tapButton(0);
    EXPECT_EQ(take(), Journal{});

    for (auto style : {ModalPresentationStyle::OverCurrentContext, ModalPresentationStyle::OverFullScreen}) {
        auto over = screen("M");
        over->setModalPresentationStyle(style);
        nav->topViewController()->presentViewController(over, false);
        over->dismissViewController(false);
        // Drops the test's reference so that the dealloc line lands in this round's journal. It
        // would be missing if the presenter still held the screen.
        over.reset();
        // The presented screen gets its full set of calls, while no line from screen A appears
        // among them.
        EXPECT_EQ(take(), (Journal{"M.viewDidLoad", "M.willAppear", "M.didAppear", "M.willDisappear", "M.didDisappear",
                                   "M.dealloc"}));
    }
}

TEST_F(AlertsTest, APopupDismissesItselfAfterItsDurationOnTheVirtualClock) {
    auto window = show(std::make_shared<ViewController>());
    auto content = std::make_shared<View>(Rect{0, 0, 200, 100});
    auto popup = Popup::make(content, Popup::ShowType::BounceInFromBottom, Popup::DismissType::BounceOutToTop,
                             Popup::MaskType::Dimmed, false, false);
    int dismissed = 0;
    popup->didFinishDismissingCompletion = [&] { ++dismissed; };
    popup->showWithDuration(3.0);
    // These numbers belong to a window of 768 by 1024: (768 - 200) / 2 = 284 and (1024 - 100) / 2
    // = 462.
    EXPECT_EQ(content->frame(), (Rect{284, 462, 200, 100})) << "centred on the window";
    EXPECT_EQ(content->window(), window);
    // Both touch flags were given as false, so neither touch is taken as a dismissal and the timer
    // is left to close the popup.
    EXPECT_FALSE(popup->simulateBackgroundTouch());
    EXPECT_FALSE(popup->simulateContentTouch());
    // Stops just short of the 3.0 seconds; the next step brings the clock to 3.1.
    loop().advanceBy(2.9);
    EXPECT_TRUE(popup->isShowing());
    loop().advanceBy(0.2);
    EXPECT_FALSE(popup->isShowing());
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(Popup::visiblePopups().empty());
    EXPECT_EQ(content->window(), nullptr);

    auto touchable = Popup::make(std::make_shared<View>(Rect{0, 0, 10, 10}), Popup::ShowType::FadeIn,
                                 Popup::DismissType::FadeOut, Popup::MaskType::Dimmed, true, true);
    touchable->show();
    // The content touch closes this popup, and the same object can then be shown again.
    EXPECT_TRUE(touchable->simulateContentTouch());
    touchable->show();
    // Nothing here keeps a reference to this popup, so being shown has to keep it alive for the
    // count of two below.
    Popup::make(std::make_shared<View>())->show();
    EXPECT_EQ(Popup::visiblePopups().size(), 2u);
    Popup::dismissAllPopups();
    EXPECT_TRUE(Popup::visiblePopups().empty());
}

TEST_F(AlertsTest, TheSpinnerIsOneOverlayHiddenByOneCall) {
    auto window = show(std::make_shared<ViewController>());
    ProgressSpinner::show();
    ProgressSpinner::show();
    EXPECT_TRUE(ProgressSpinner::isVisible());
    // Counts the calls to show, not the overlays: one dismiss is enough after two of them.
    EXPECT_EQ(ProgressSpinner::showCount(), 2);
    // Taken while the spinner is up, so exactly one subview fewer afterwards means that the second
    // show added no overlay that stays behind.
    std::size_t overlays = window->subviews().size();
    ProgressSpinner::dismiss();
    EXPECT_FALSE(ProgressSpinner::isVisible());
    EXPECT_EQ(window->subviews().size(), overlays - 1);
}

class PopoverSpy : public PopoverControllerDelegate {
public:
    int dismissed = 0;
    void popoverControllerDidDismissPopover(PopoverController&) override { ++dismissed; }
};

TEST_F(AlertsTest, PopoversShowTheirContentAndTellTheDelegateOnlyOfAPersonsDismissal) {
    auto window = show(std::make_shared<ViewController>());
    auto content = std::make_shared<uitest::JournalScreen>("Picker", journal);
    auto popover = std::make_shared<PopoverController>(content);
    auto spy = std::make_shared<PopoverSpy>();
    popover->setDelegate(spy);
    popover->presentFromRect({10, 10, 1, 1}, window, 0xF, true);
    EXPECT_EQ(PopoverController::visiblePopovers().size(), 1u);
    EXPECT_TRUE(content->isOnScreen());
    // Closing from code is not reported to the delegate, unlike the tap outside further down.
    popover->dismiss(false);
    EXPECT_EQ(spy->dismissed, 0);
    // A popover that was closed can be presented again with the same content and delegate.
    popover->presentFromRect({10, 10, 1, 1}, window, 0xF, true);
    EXPECT_TRUE(popover->simulateTapOutside());
    EXPECT_EQ(spy->dismissed, 1);
    EXPECT_FALSE(content->isOnScreen());
}

} // namespace
