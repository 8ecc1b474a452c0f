/*
 * Exercises the small helpers shared by the account screens: the email check, colours and fixed
 * texts, corner rounding, spinners, alerts, keyboard dismissal and the phone call. Those that need
 * a screen act on one bare view controller made in SetUp(). Alerts are read and tapped through the
 * shared alert center, which stands in for the shopper's finger.
 */
#include <gtest/gtest.h>

#include "Features/Account/KVTConstants.h"
#include "Features/Account/KVTScreenKit.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/Application.h"
#include "support/TestSupport.h"

namespace {

class ScreenKitTest : public kvttest::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        // The alert center is shared by the process, so an alert left from elsewhere could
        // otherwise be taken for one of this test's.
        platform::AlertCenter::shared().clear();
        screen = std::make_shared<platform::ViewController>();
        // The spinner test computes its expected position from this size.
        screen->view()->setFrame({0, 0, 768, 1024});
    }
    std::shared_ptr<platform::ViewController> screen;
};

TEST_F(ScreenKitTest, EmailCheck) {
    // The rows bound the last part of the domain: "co" and "INFO" pass, while the single letter
    // "c", the six letters of "museum" and "c1m" with its digit fail. The text is not trimmed, so
    // a trailing space fails too.
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"a@b.co", true},          {"A.b_c%d+e-f@Mail-1.Example.INFO", true},
        {"a@b.c", false},          {"a@b.museum", false},
        {"", false},               {"a b@c.com", false},
        {"a@b@c.com", false},      {"@c.com", false},
        {"a@bcom", false},         {"a@b.com ", false},
        {"zoë@b.com", false},      {"a@b.c1m", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidEmail(c.text), c.valid) << c.text;
    // The domain has no dot, so the answer is false; the length is there to expose a matcher that
    // backtracks or recurses its way through the text.
    EXPECT_FALSE(isValidEmail(std::string(200000, 'a') + "@" + std::string(200000, 'b')));
}

TEST_F(ScreenKitTest, ColoursAndConstants) {
    EXPECT_EQ(KVTColors::kvtGreen(), KVTColors::kvtPasswordStrengthStrong());
    // Colour parts are stored from 0 to 1, so they are scaled by 255 and compared with a
    // tolerance.
    EXPECT_NEAR(KVTColors::kvtPasswordStrengthWeak().red * 255, 201, 0.01);
    EXPECT_NEAR(KVTColors::kvtBackgroundGray().green * 255, 213, 0.01);
    // The lengths pin the texts without repeating them. Whoever edits a text has to update its
    // count here.
    EXPECT_EQ(KVTConstants::ErrorMessages::helpDesk().size(), 90u);
    EXPECT_EQ(KVTConstants::AlertMessages::touchIDPrompt().size(), 182u);
    EXPECT_EQ(KVTConstants::PhoneNumber::callToOrderDial().size(), 11u);
    EXPECT_EQ(KVTConstants::PhoneNumber::callToOrderDisplay().size(), 14u);
    EXPECT_EQ(KVTConstants::ArticleConstants::conditionsOfUseURL().rfind("https://", 0), 0u);
    EXPECT_NE(KVTConstants::ArticleConstants::privacyPolicyURL().find("/article/PrivacyPolicy/2578"), std::string::npos);
}

TEST_F(ScreenKitTest, CornerRadiusClipsOnlyWhenPositive) {
    platform::View view;
    // One view goes through all four values, so the step from 5 to 0 shows that clipping is
    // switched off again. A negative radius is stored as given but does not clip.
    for (double radius : {5.0, 0.0, -1.0, 0.5}) {
        kvtview::setCornerRadius(view, radius);
        EXPECT_EQ(view.clipsToBounds(), radius > 0) << radius;
        EXPECT_EQ(kvtview::cornerRadius(view), radius);
    }
}

TEST_F(ScreenKitTest, SpinnersAreNewAndSitAboveTheMiddle) {
    auto a = kvtscreen::activityIndicator(*screen);
    auto b = kvtscreen::activityIndicator(*screen);
    EXPECT_NE(a, b);
    // The spinner is 64 wide and centred across: 768 / 2 - 32 = 352. Its top is 512 - 112 = 400,
    // so its centre lies at 432, 80 points above the middle.
    EXPECT_EQ(a->frame(), (platform::Rect{384 - 32, 512 - 112, 64, 64}));
    kvtscreen::activityIndicatorStartAnimating(*screen, a);
    EXPECT_TRUE(a->isAnimating());
    // Starting adds the spinner to the screen's view and stopping takes it out again, so the
    // caller need not add or remove it.
    EXPECT_EQ(a->superview(), screen->view());
    kvtscreen::activityIndicatorStopAnimating(a);
    EXPECT_FALSE(a->isAnimating());
    EXPECT_FALSE(a->superview());
}

TEST_F(ScreenKitTest, AlertButtonsCallBackOnceWithTheirAnswer) {
    struct Case {
        const char* tap;
        bool answer;
    } cases[] = {{"Yes", true}, {"No", false}};
    for (const auto& c : cases) {
        // A list and not a single flag, so that a second call of the handler would show as a
        // second entry.
        std::vector<bool> answers;
        kvtscreen::displayAlert(*screen, "T", "M", "Yes", "No", [&](bool yes) { answers.push_back(yes); });
        auto alert = platform::AlertCenter::shared().top();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->buttonTitles(), (std::vector<std::string>{"Yes", "No"}));
        EXPECT_TRUE(platform::AlertCenter::shared().tapButton(c.tap));
        EXPECT_EQ(answers, std::vector<bool>{c.answer}) << c.tap;
        EXPECT_FALSE(screen->presentedViewController());
    }

    bool dismissedFirst = false;
    // An alert with one button answers true. The handler also looks at the screen, because it may
    // present something itself and needs the alert to be gone by then.
    kvtscreen::displayCustomAlert(*screen, "T", "M", "Done",
                                  [&](bool yes) { dismissedFirst = yes && !screen->presentedViewController(); });
    platform::AlertCenter::shared().tapButton("Done");
    EXPECT_TRUE(dismissedFirst);

    kvtscreen::displayErrorAlert(*screen, "Sign In", "Wrong");
    EXPECT_EQ(platform::AlertCenter::shared().top()->buttonTitles(), std::vector<std::string>{"OK"});
    platform::AlertCenter::shared().tapButton("OK");
    EXPECT_FALSE(screen->presentedViewController());
}

TEST_F(ScreenKitTest, TapOnTheScreenEndsEditing) {
    auto field = std::make_shared<platform::TextField>();
    screen->view()->addSubview(field);
    kvtscreen::hideKeyboard(*screen);
    // Without focus to begin with, the last check would pass even if the tap did nothing.
    ASSERT_TRUE(field->becomeFirstResponder());
    // The recognizer is read from the end of the list because hideKeyboard() has just added it.
    auto tap = std::dynamic_pointer_cast<platform::TapGestureRecognizer>(screen->view()->gestureRecognizers().back());
    ASSERT_TRUE(tap);
    tap->simulateTap();
    EXPECT_FALSE(field->isFirstResponder());
}

TEST_F(ScreenKitTest, CallToOrderDialsTheNumber) {
    // This helper opens the dial address without asking first; the sign-in screen puts its own
    // alert in front of it.
    callToOrder();
    auto opened = platform::Application::shared().openedURLs();
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "tel://" + KVTConstants::PhoneNumber::callToOrderDial());
}

} // namespace
