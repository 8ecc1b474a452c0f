/*
 * Drives the sign-in screen through its whole course: field checks, the request, refusals, saving
 * the password, the fingerprint offer and prompt, and the routing that follows. Some tests tap
 * buttons and let the sample server answer, others hand a record straight to the screen's answer
 * handlers to reach cases the server is not asked for. Outcomes are read from the alert center,
 * the request log, the stored credentials and the navigation stacks. Because a test often reuses
 * one screen or one log for several rows, the clearing between rows is part of the check.
 */
#include <gtest/gtest.h>

#include "Account/NativeAccountHelper.h"
#include "Features/Account/ChangeEmail/KVTChangeEmailViewController.h"
#include "Features/Account/ChangePassword/KVTChangePasswordViewController.h"
#include "Features/Account/CreateAccount/KVTCreateAccountViewController.h"
#include "Features/Account/ForgotPassword/Hint/HintForgetPasswordViewController.h"
#include "Features/Account/KVTConstants.h"
#include "Foundation/CookieHelper.h"
#include "Platform/Security/Keychain.h"
#include "SignInFixture.h"

using platform::AlertCenter;

namespace {

class SignInScreenTest : public accounttest::SignInTest {
protected:
    // Counts since the log was last cleared, so tests that care about one attempt clear it first.
    std::size_t signInRequests() { return sampleServer().requestsTo("/signin").size(); }
};

TEST_F(SignInScreenTest, FieldChecksStopBeforeAnyRequest) {
    // A missing password and a malformed address stop the attempt on the device. A single space
    // counts as a password, so the last row does reach the server.
    struct Case {
        const char* email;
        const char* password;
        const char* alert; // nullptr: the request goes out
    } cases[] = {
        {"shopper@kvt.test", "", "Please enter a valid password"},
        {"shopper@kvt.abcde", "x", "Please enter a valid email address"},
        {"", "x", "Please enter a valid email address"},
        {"shopper@kvt.test", " ", nullptr},
    };
    auto screen = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email + std::string("/") + c.password);
        AlertCenter::shared().clear();
        // One log serves the whole loop; without clearing it, a count could include another row's
        // request.
        sampleServer().clearRequestLog();
        type(screen, c.email, c.password);
        signIn(screen);
        if (c.alert) {
            EXPECT_EQ(signInRequests(), 0u);
            EXPECT_EQ(lastAlertMessage(), c.alert);
        } else {
            EXPECT_EQ(signInRequests(), 1u);
        }
        dismissAlerts();
    }
}

TEST_F(SignInScreenTest, RefusalsShowTheirAlert) {
    auto screen = open();
    // Takes the error list as an optional because a missing list and an empty one lead to
    // different messages.
    auto user = [](bool success, std::optional<std::vector<std::string>> errors) {
        KVTUser u;
        u.success = success;
        u.errors = std::move(errors);
        return u;
    };
    // No record at all, no error list, an empty list and a filled list each have their own text.
    // Of several errors the first is shown and the rest are dropped.
    struct Case {
        std::optional<KVTUser> record;
        std::string message;
    } cases[] = {
        {std::nullopt, "Sign In API Error"},
        {user(false, std::nullopt), KVTLocalizedString("Sign In Error")},
        {user(false, std::vector<std::string>{}), "Unknown Error"},
        {user(false, std::vector<std::string>{"First", "Second"}), "First"},
    };
    for (const auto& c : cases) {
        AlertCenter::shared().clear();
        screen->handleSignInAnswer(c.record);
        // Comparing the whole list also shows that the refusal raises exactly one alert.
        ASSERT_EQ(alertTitles(), std::vector<std::string>{"Secure Account Sign In"});
        EXPECT_EQ(lastAlertMessage(), c.message);
        dismissAlerts();
    }
}

// Closing an alert leaves the screen as the shopper left it: the typed
// address stays for the next try.
TEST_F(SignInScreenTest, TheTypedAddressOutlivesEveryAlert) {
    struct Case {
        const char* email;
        const char* password;
    } cases[] = {
        {"shopper@kvt.test", "Wrong-Pass-1"},
        {"shopper@kvt.test", ""},
        {"shopper@kvt.abcde", "x"},
    };
    auto screen = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email + std::string("/") + c.password);
        type(screen, c.email, c.password);
        signIn(screen);
        // If no alert had come up, the address surviving it would prove nothing.
        ASSERT_TRUE(AlertCenter::shared().top());
        dismissAlerts();
        EXPECT_EQ(screen->emailTextField()->text(), c.email);
    }
    // After a refused password only the password is typed again.
    type(screen, kShopper, "Wrong-Pass-1");
    signIn(screen);
    dismissAlerts();
    sampleServer().clearRequestLog();
    // The email field is left alone on purpose. Calling type() would write the address again and
    // hide its loss.
    screen->passwordTextField()->setText("");
    screen->passwordTextField()->simulateTyping(kPassword);
    signIn(screen);
    EXPECT_EQ(signInRequests(), 1u);
    EXPECT_TRUE(CookieHelper::signedIn());
}

// With fingerprint sign-in on and a saved password the site no longer takes,
// each visit makes one attempt: closing its refusal asks for no finger again.
TEST_F(SignInScreenTest, AStaleSavedPasswordIsTriedOncePerVisit) {
    // The prompt answers itself with success, so opening the screen is enough to send the saved
    // password.
    fingerprintReader(true, platform::Biometrics::Answer::Success);
    KVTFacadeUser::setUserEmailWithEmail(kShopper);
    KVTFacadeUser::saveUserCredentialsWithEmail(kShopper, "Old-Pass-2023");
    KVTFacadeUser::setUserPreferenceTouchIDWithResponse(true);
    auto screen = open();
    // Both halves are needed: signInPending() is also false before the attempt has begun, and the
    // logged request alone does not mean that its answer was handled.
    ASSERT_TRUE(waitFor([&] { return signInRequests() == 1 && !screen->signInPending(); }));
    drainNetwork();
    // The limit of three taps ends the loop even if each closed alert led to a new attempt; the
    // counts below would then fail instead of the test hanging.
    for (int tap = 0; tap < 3 && AlertCenter::shared().top(); ++tap) {
        AlertCenter::shared().tapButton("OK");
        drainNetwork();
    }
    EXPECT_EQ(platform::Biometrics::shared().promptCount(), 1u);
    EXPECT_EQ(signInRequests(), 1u);
    EXPECT_FALSE(AlertCenter::shared().top());
}

TEST_F(SignInScreenTest, RoutingBySourceLinkIdiomAndReturnUrl) {
    enum Where { Home, Web, Stay, ChangePassword, ChangeEmail };
    // The return URL goes before the source link: "checkout/bag" wins over "Checkout". A path
    // without a leading slash gets one, and a full address is accepted when it lies on the
    // server's own base. Routing uses up the link and leaves it empty, except on the tablet with
    // "ChangePassword", where the screen stays and keeps it. With no page to open, the tablet also
    // posts "SelectItem"; the phone does not.
    struct Case {
        bool pad;
        std::optional<std::string> source;
        std::optional<std::string> returnUrl;
        Where where;
        std::string webPath;
        bool selectItem;
        std::optional<std::string> sourceAfter;
    } cases[] = {
        {false, std::string(), std::string("/a/bc"), Home, "", false, std::string()},
        {false, std::string(), std::string("account/orders"), Web, "/account/orders", false, std::string()},
        {false, std::nullopt, std::nullopt, Home, "", false, std::nullopt},
        {false, std::string("ChangePassword"), std::nullopt, ChangePassword, "", false, std::string()},
        {false, std::string("ChangeEmail"), std::nullopt, ChangeEmail, "", false, std::string()},
        {false, std::string("account/favorites"), std::nullopt, Web, "/account/favorites", false, std::string()},
        {false, std::string("Checkout"), std::nullopt, Web, "/Checkout", false, std::string()},
        {true, std::string(), std::nullopt, Home, "", true, std::string()},
        {true, std::string("ChangePassword"), std::nullopt, Stay, "", true, std::string("ChangePassword")},
        {true, std::string("Checkout"), std::string("checkout/bag"), Web, "/checkout/bag", false, std::string()},
        // Only the site's own pages open; anything else goes home.
        {false, std::string(), std::string("https://elsewhere.test/x"), Home, "", false, std::string()},
        {true, std::string(), std::string(sampleServer().apiBase() + "/account/orders"), Web, "/account/orders", false,
         std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pad ? "pad " : "phone ") + c.source.value_or("(none)") + " " +
                     c.returnUrl.value_or("(none)"));
        platform::Device::current().setIdiom(c.pad ? platform::Idiom::Tablet : platform::Idiom::Phone);
        // The row before may have ended on the shop tab or left screens on the stack. The tab is
        // selected first because selected() refers to the current one.
        tabs().setSelectedIndex(AppDelegate::kAccountTab);
        selected()->popToRootViewController(false);
        auto screen = open(c.source);
        // Zeroed after the screen is open, so that the count belongs to the routing alone.
        selectItems = 0;
        screen->routeAfterSignIn(c.returnUrl);
        loop().runUntilIdle();
        EXPECT_EQ(selectItems, c.selectItem ? 1 : 0);
        EXPECT_EQ(screen->sourceLink(), c.sourceAfter);
        switch (c.where) {
        case Home:
            EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab);
            // A depth of one means that the shop tab shows its root, with nothing pushed on it.
            EXPECT_EQ(depth(AppDelegate::kShopTab), 1u);
            break;
        case Web:
            EXPECT_EQ(topWebURL(), sampleServer().apiBase() + c.webPath);
            break;
        case Stay: EXPECT_EQ(selected()->topViewController(), screen); break;
        case ChangePassword: EXPECT_TRUE(top<KVTChangePasswordViewController>(AppDelegate::kAccountTab)); break;
        case ChangeEmail: EXPECT_TRUE(top<KVTChangeEmailViewController>(AppDelegate::kAccountTab)); break;
        }
    }
}

TEST_F(SignInScreenTest, AppearanceShowsTheRowsForTheDeviceAndSource) {
    // Two independent rules: the guest button follows the source, shown for "Checkout", and the
    // call row follows the device, shown on the phone.
    struct Case {
        bool pad;
        std::string source;
        bool guest, callToOrder;
    } cases[] = {
        {true, "Checkout", true, false},
        {true, "", false, false},
        {false, "Checkout", true, true},
        {false, "", false, true},
    };
    for (const auto& c : cases) {
        platform::Device::current().setIdiom(c.pad ? platform::Idiom::Tablet : platform::Idiom::Phone);
        auto screen = open(c.source);
        EXPECT_EQ(!screen->guestButton()->isHidden(), c.guest) << c.pad << c.source;
        EXPECT_EQ(!screen->callToOrderButton()->isHidden(), c.callToOrder) << c.pad << c.source;
        EXPECT_EQ(!screen->callToOrderUILabel()->isHidden(), c.callToOrder);
    }
}

TEST_F(SignInScreenTest, SavedCredentialFillsThePasswordUnlessFingerprintSignInIsOn) {
    // The save row is hidden when fingerprint sign-in is in force, which takes both a reader and
    // the preference, or when the visit comes from "SecuritySetting". The password is filled in
    // just where the row is visible. In the third row the preference is on but there is no reader,
    // so the screen falls back to filling the field.
    struct Case {
        bool reader, preference;
        std::string source;
        bool rowHidden, filled;
    } cases[] = {
        {false, false, "", false, true},
        {true, true, "", true, false},
        {false, true, "", false, true},
        {true, false, "SecuritySetting", true, false},
    };
    KVTFacadeUser::setUserEmailWithEmail(kShopper);
    KVTFacadeUser::saveUserCredentialsWithEmail(kShopper, "saved-password");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + (c.reader ? " reader" : "") + (c.preference ? " on" : ""));
        // No automatic answer is set, so a prompt raised by a row stays open while the fields are
        // checked.
        fingerprintReader(c.reader);
        KVTFacadeUser::setUserPreferenceTouchIDWithResponse(c.preference);
        auto screen = open(c.source);
        EXPECT_EQ(screen->emailTextField()->text(), kShopper);
        EXPECT_EQ(screen->savePasswordSwitch()->isHidden(), c.rowHidden);
        EXPECT_EQ(screen->savePasswordLabel()->isHidden(), c.rowHidden);
        EXPECT_EQ(screen->passwordTextField()->text(), c.filled ? "saved-password" : "");
        EXPECT_EQ(screen->savePasswordSwitch()->isOn(), c.filled);
        selected()->popViewController(false);
        // Closes a prompt the row may have left open, so that the next screen starts without one.
        // The screen has been popped by then and has nothing left to do with the answer.
        platform::Biometrics::shared().answer(platform::Biometrics::Answer::Cancel);
    }
}

TEST_F(SignInScreenTest, ShowingThePasswordNeverRevealsTheSavedOne) {
    KVTFacadeUser::setUserEmailWithEmail(kShopper);
    KVTFacadeUser::saveUserCredentialsWithEmail(kShopper, "saved-password");
    auto screen = open();
    // Establishes that the field was filled from the saved password; otherwise the empty text
    // below would be no evidence.
    ASSERT_EQ(screen->passwordTextField()->text(), "saved-password");
    screen->showPasswordSwitch()->simulateToggle();
    EXPECT_FALSE(screen->passwordTextField()->isSecureTextEntry());
    EXPECT_EQ(screen->passwordTextField()->text(), "") << "the saved password is cleared, not shown";

    screen->passwordTextField()->simulateTyping("typed");
    // The field is readable at this point, so the first toggle hides it and the second shows it
    // again. Text the shopper typed survives both, unlike the filled one above.
    screen->showPasswordSwitch()->simulateToggle();
    screen->showPasswordSwitch()->simulateToggle();
    EXPECT_EQ(screen->passwordTextField()->text(), "typed") << "typed text can be shown";
}

TEST_F(SignInScreenTest, SuccessSavesWhatWasSentAndSwitchOffForgetsTheTypedAddress) {
    auto screen = open();
    // The screen starts with the switch off as nothing is saved yet, so it is turned on for the
    // password to be stored.
    screen->savePasswordSwitch()->setOn(true);
    type(screen, kShopper, kPassword);
    signIn(screen);
    EXPECT_TRUE(CookieHelper::signedIn());
    EXPECT_EQ(KVTFacadeUser::userEmail(), kShopper);
    EXPECT_EQ(KVTFacadeUser::userCredentials(), kPassword);
    // On the tablet, a sign-in with no source link and no page to return to ends in one
    // "SelectItem".
    EXPECT_EQ(selectItems, 1);

    KVTFacadeUser::saveUserCredentialsWithEmail("other@kvt.test", "other-pass");
    // Three entries now exist, and the field names one of them. Switching off deletes the entry
    // under the text in the field, even though that is no valid address, and leaves the other two.
    // The current user's entry stays as well, so the field decides and not the stored email.
    screen->emailTextField()->setText("not an address");
    KVTFacadeUser::saveUserCredentialsWithEmail("not an address", "x-pass");
    screen->savePasswordSwitch()->simulateToggle();
    auto& keychain = platform::Keychain::shared();
    EXPECT_FALSE(keychain.get(KVTFacadeUser::kCredentialService, "not an address"));
    EXPECT_TRUE(keychain.get(KVTFacadeUser::kCredentialService, "other@kvt.test"));
    EXPECT_TRUE(keychain.get(KVTFacadeUser::kCredentialService, kShopper));
}

TEST_F(SignInScreenTest, OneSignInAtATime) {
    auto screen = open();
    type(screen, kShopper, kPassword);
    screen->loginButtonTapped();
    // The loop has not run since the first tap, so its answer cannot have arrived and the second
    // tap meets a pending sign-in.
    screen->loginButtonTapped();
    ASSERT_TRUE(waitFor([&] { return !screen->signInPending(); }));
    // Gives a second request time to reach the log before the count is read.
    drainNetwork();
    EXPECT_EQ(signInRequests(), 1u);
}

TEST_F(SignInScreenTest, FingerprintOfferIsMadeOnceAndOnlyWithAReader) {
    auto screen = open();
    type(screen, kShopper, kPassword);
    signIn(screen);
    EXPECT_TRUE(alertTitles().empty()) << "no reader, no offer";
    // The flag stays unset when there is no reader, which leaves the offer open for a later
    // sign-in.
    EXPECT_FALSE(platform::UserDefaults::standard().boolValue("DidPromptForTouch"));
    EXPECT_FALSE(KVTFacadeUser::userCredentials()) << "the switch was off";

    fingerprintReader(true);
    // The first sign-in has routed to the shop tab, so the account tab is selected again before a
    // new screen is pushed.
    tabs().setSelectedIndex(AppDelegate::kAccountTab);
    screen = open();
    type(screen, kShopper, kPassword);
    signIn(screen);
    ASSERT_EQ(alertTitles(), std::vector<std::string>{"Secure Account Sign In"});
    EXPECT_EQ(lastAlertMessage(), KVTConstants::AlertMessages::touchIDPrompt());
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kAccountTab) << "routing waits for the answer";
    // Declining stores neither the preference nor the password, and the routing that was held back
    // goes on to the shop tab.
    AlertCenter::shared().tapButton("NO");
    EXPECT_FALSE(KVTFacadeUser::getUserPreferenceToTouchID());
    EXPECT_FALSE(KVTFacadeUser::userCredentials());
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab);

    AlertCenter::shared().clear();
    // The screen now opens on the shop tab, where routing ended, since open() pushes on the
    // selected tab. The offer depends on having been made before, not on the answer or the tab.
    screen = open();
    type(screen, kShopper, kPassword);
    signIn(screen);
    EXPECT_TRUE(alertTitles().empty()) << "offered once";
}

TEST_F(SignInScreenTest, FingerprintSignInSendsTheSavedCredentialAndResavesNothing) {
    fingerprintReader(true);
    auto screen = open();
    type(screen, kShopper, kPassword);
    signIn(screen);
    // Accepting stores the password along with the preference, although the save switch was not
    // turned on.
    AlertCenter::shared().tapButton("YES");
    EXPECT_TRUE(KVTFacadeUser::getUserPreferenceToTouchID());
    EXPECT_EQ(KVTFacadeUser::userCredentials(), kPassword);

    // Signed out, the sign-in screen asks for the finger at once.
    NativeAccountHelper::signOut();
    // Lets the traffic of signing out finish before the log is cleared, so that it cannot blur the
    // counts below.
    drainNetwork();
    // If the session were still there, the signedIn() check at the end would hold without a new
    // sign-in.
    ASSERT_FALSE(CookieHelper::signedIn());
    sampleServer().clearRequestLog();
    tabs().setSelectedIndex(AppDelegate::kAccountTab);
    screen = open();
    EXPECT_TRUE(screen->savePasswordSwitch()->isHidden());
    EXPECT_EQ(screen->passwordTextField()->text(), "") << "not filled";
    // Sets up the risky case: the hidden switch is on while the password field is empty. Had the
    // screen saved the field after success, the good password would have been replaced by an empty
    // one.
    screen->savePasswordSwitch()->setOn(true);
    ASSERT_TRUE(platform::Biometrics::shared().isPrompting());
    EXPECT_EQ(platform::Biometrics::shared().promptReason(), "Sign in using your fingerprint");
    platform::Biometrics::shared().answer(platform::Biometrics::Answer::Success);
    // Waits for the logged request as well, because the pending flag alone could be read before
    // the attempt has started.
    ASSERT_TRUE(waitFor([&] { return signInRequests() == 1 && !screen->signInPending(); }));
    drainNetwork();
    EXPECT_TRUE(CookieHelper::signedIn());
    EXPECT_EQ(KVTFacadeUser::userCredentials(), kPassword) << "the empty field saved nothing";
}

TEST_F(SignInScreenTest, CancelledFingerprintLeavesTheScreenForTyping) {
    fingerprintReader(true, platform::Biometrics::Answer::Cancel);
    KVTFacadeUser::setUserEmailWithEmail(kShopper);
    KVTFacadeUser::saveUserCredentialsWithEmail(kShopper, kPassword);
    KVTFacadeUser::setUserPreferenceTouchIDWithResponse(true);
    auto screen = open();
    // Runs the network dry first, so that a request sent in spite of the cancel would be in the
    // log.
    drainNetwork();
    EXPECT_EQ(platform::Biometrics::shared().promptCount(), 1u);
    EXPECT_EQ(signInRequests(), 0u);
    EXPECT_EQ(selected()->topViewController(), screen);
}

TEST_F(SignInScreenTest, ForgottenPasswordRoads) {
    auto screen = open("account/orders");
    // Builds the server's record; errors is optional because, as with sign-in, a missing list and
    // an empty one are told apart.
    auto forgot = [](bool success, std::optional<std::string> hint, bool redirect,
                     std::optional<std::vector<std::string>> errors) {
        KVTForgotPassword f;
        f.success = success;
        f.hint = std::move(hint);
        f.redirectToEmail = redirect;
        f.errors = std::move(errors);
        return f;
    };
    // Without a record or an error list the alert carries the sign-in title. Once a list is
    // present the title is "Forgot Password", with the help desk text for an empty list and the
    // first error otherwise.
    struct Case {
        std::optional<KVTForgotPassword> record;
        std::string title, message;
    } alerts[] = {
        {std::nullopt, "Secure Account Sign In", "Sign In API Error"},
        {forgot(false, {}, false, std::nullopt), "Secure Account Sign In", KVTLocalizedString("Forget Password Error")},
        {forgot(false, {}, false, std::vector<std::string>{}), "Forgot Password", KVTConstants::ErrorMessages::helpDesk()},
        {forgot(false, {}, false, std::vector<std::string>{"No account"}), "Forgot Password", "No account"},
    };
    for (const auto& c : alerts) {
        AlertCenter::shared().clear();
        screen->handleForgotPasswordAnswer(c.record, "a@kvt.test");
        EXPECT_EQ(alertTitles(), std::vector<std::string>{c.title});
        EXPECT_EQ(lastAlertMessage(), c.message);
        dismissAlerts();
    }

    // Success without a hint and without the redirect still opens the hint screen, with an empty
    // hint. It hands on the source link, so the way back to "account/orders" is not lost.
    screen->handleForgotPasswordAnswer(forgot(true, std::nullopt, false, std::nullopt), "a@kvt.test");
    auto hint = top<HintForgetPasswordViewController>(AppDelegate::kAccountTab);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->hintUILabel()->text(), "");
    EXPECT_EQ(hint->sourceLink, "account/orders");
    EXPECT_EQ(hint->emailVerbiageUILabel()->text(), "We'll email you at a@kvt.test  so you can make a new password");

    // Through the server: an account without a hint gets the reset e-mail at once.
    selected()->popViewController(false);
    screen->emailTextField()->setText("nohint@kvt.test");
    screen->forgotPasswordButtonTapped();
    // The answer comes from the server, so the test waits for the new screen itself; top() gives
    // null while a screen of another type is on top.
    ASSERT_TRUE(waitFor([&] { return top<NoHintForgetPasswordViewController>(AppDelegate::kAccountTab) != nullptr; }));
    EXPECT_EQ(top<NoHintForgetPasswordViewController>(AppDelegate::kAccountTab)->emailMessageLabel()->text(),
              "Go back and check your nohint@kvt.test  inbox and follow the instructions to reset your password");
}

TEST_F(SignInScreenTest, OtherButtons) {
    auto screen = open("Checkout");
    // From "Checkout" the account is created on the site's own checkout page; with an empty link
    // the app's own screen opens instead.
    screen->createAccountButtonTapped();
    EXPECT_EQ(topWebURL(), sampleServer().apiBase() + "/checkout/account/create");

    screen = open();
    screen->createAccountButtonTapped();
    EXPECT_TRUE(top<KVTCreateAccountViewController>(AppDelegate::kAccountTab));

    screen = open();
    screen->privacypolicyButtonTapped();
    EXPECT_EQ(topWebURL(), KVTConstants::ArticleConstants::privacyPolicyURL());

    screen = open();
    // The list of opened addresses only grows here, so Cancel is checked by comparing its size.
    const auto openedBefore = platform::Application::shared().openedURLs().size();
    screen->callToOrderButtonTapped();
    // The alert shows the number in its display form, while the dialled address uses the bare dial
    // form. Nothing is opened until "Call" is tapped.
    ASSERT_EQ(alertTitles().back(), KVTConstants::PhoneNumber::callToOrderDisplay());
    AlertCenter::shared().tapButton("Cancel");
    EXPECT_EQ(platform::Application::shared().openedURLs().size(), openedBefore);
    screen->callToOrderButtonTapped();
    AlertCenter::shared().tapButton("Call");
    EXPECT_EQ(platform::Application::shared().openedURLs().back(),
              "tel://" + KVTConstants::PhoneNumber::callToOrderDial());
}

} // namespace
