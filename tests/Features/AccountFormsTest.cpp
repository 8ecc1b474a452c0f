/*
 * Drives the account screens as a shopper would and checks the alerts, the selected tab, the
 * stored e-mail and password, and the requests that reached the sample server. A test pushes a
 * screen on the selected tab, fills its fields, taps a button, waits until the screen's request is
 * over and then reads the outcome. Others hand a ready-made answer to a screen's handler, so each
 * kind of answer can be checked without a request. Alerts, tabs, stored credentials and the device
 * idiom are shared state, so table cases clear or reset what the case before them left.
 */
#include <gtest/gtest.h>

#include "Features/Account/ChangeEmail/KVTChangeEmailViewController.h"
#include "Features/Account/ChangePassword/KVTChangePasswordViewController.h"
#include "Features/Account/CreateAccount/KVTCreateAccountViewController.h"
#include "Features/Account/ForgotPassword/Hint/HintForgetPasswordViewController.h"
#include "Features/Account/KVTAccountRouting.h"
#include "Features/Account/KVTConstants.h"
#include "Features/Account/KVTScreenKit.h"
#include "Foundation/CookieHelper.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Security/Keychain.h"
#include "SignInFixture.h"

using platform::AlertCenter;

namespace {

// Works on whatever tab is selected at the moment of the call, so a test that has been sent to the
// shop tab must select the account tab again before it pushes another screen.
class AccountFormsTest : public accounttest::SignInTest {
protected:
    // Pushes without animation and lets the loop run dry, so work the push has queued is done
    // before the test touches the screen. The returned pointer keeps the screen alive even after
    // navigation drops it.
    template <class Screen>
    std::shared_ptr<Screen> push() {
        auto screen = std::make_shared<Screen>();
        selected()->pushViewController(screen, false);
        loop().runUntilIdle();
        return screen;
    }

    // Calls the facade directly, so no screen reacts to the answer. The callback ignores both
    // arguments and a refused sign-in also ends the wait; a caller that needs success must check
    // it. A failed ASSERT leaves only this helper, not the calling test.
    void signInThroughServer(const std::string& email = kShopper, const std::string& password = kPassword) {
        bool done = false;
        KVTFacadeUser::signIn(email, password, [&](auto, auto) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }

    // Overwrites all five fields on each call, so a row of a table never inherits text from the
    // row before it.
    void fill(KVTCreateAccountViewController& s, const std::string& first, const std::string& last,
              const std::string& email, const std::string& password, const std::string& confirm) {
        s.firstNameTextField()->setText(first);
        s.lastNameTextField()->setText(last);
        s.emailTextField()->setText(email);
        s.passwordTextField()->setText(password);
        s.confirmPasswordTextField()->setText(confirm);
    }

    // Call it after the tap that starts a request: a screen with nothing pending passes at once.
    // The drain afterwards lets the remaining traffic finish before the test looks at alerts and
    // tabs.
    template <class Screen>
    void waitIdle(const std::shared_ptr<Screen>& s) {
        ASSERT_TRUE(waitFor([&] { return !s->requestPending(); }));
        drainNetwork();
    }
};

// Each row passes the checks of the rows before it and fails a later one, which fixes the order:
// first name, last name, e-mail, password length, confirmation.
TEST_F(AccountFormsTest, CreateAccountChecksStopAtTheFirstFailure) {
    // With everything empty only the first name is reported. A single space counts as a first
    // name, so row two fails on the last name. An address fails with a one-letter ending or a
    // trailing space, "Short-7" is seven characters where eight are needed, and "long-Pass-1"
    // differs from the password only in case.
    struct Case {
        const char *first, *last, *email, *password, *confirm, *title, *message;
    } cases[] = {
        {"", "", "", "", "", "Please enter a First Name.", "You must enter your First Name."},
        {" ", "", "a@kvt.test", "Long-Pass-1", "Long-Pass-1", "Please enter a Last Name.", "You must enter your Last Name."},
        {"A", "B", "a@kvt.t", "Long-Pass-1", "Long-Pass-1", "Please enter an email address.", "You must enter a valid Email."},
        {"A", "B", "a@kvt.test ", "Long-Pass-1", "Long-Pass-1", "Please enter an email address.", "You must enter a valid Email."},
        {"A", "B", "a@kvt.test", "Short-7", "Short-7", "Please enter a password.", "Your password must contain at least 8 characters"},
        {"A", "B", "a@kvt.test", "Long-Pass-1", "", "Please confirm your password.", "Please confirm your password"},
        {"A", "B", "a@kvt.test", "Long-Pass-1", "long-Pass-1", "Please confirm your password.",
         "Password confirmation does not match password"},
    };
    auto screen = push<KVTCreateAccountViewController>();
    for (const auto& c : cases) {
        AlertCenter::shared().clear();
        fill(*screen, c.first, c.last, c.email, c.password, c.confirm);
        screen->createAccountButton();
        // Comparing the whole list proves that one alert was raised and no second check ran. It
        // has to be an ASSERT, since the message below means nothing without that alert.
        ASSERT_EQ(alertTitles(), std::vector<std::string>{c.title}) << c.message;
        EXPECT_EQ(lastAlertMessage(), c.message);
        dismissAlerts();
    }
    // One composition or the other: the same password.
    fill(*screen, "A", "B", "a@kvt.test", "Caf\xC3\xA9-pass", "Cafe\xCC\x81-pass");
    // The first text holds the accented letter as one code point, the second as a plain e followed
    // by a combining accent. The bytes differ, so a byte comparison would reject a password the
    // user typed correctly twice.
    EXPECT_TRUE(screen->validateConfirmPasswordTextField());
    // Refused forms never reach the server, and the last pair was only validated, not submitted.
    EXPECT_TRUE(sampleServer().requestsTo("/account/create").empty());
}

// Gives the handler each kind of failed answer directly and checks which text wins.
TEST_F(AccountFormsTest, CreateAccountAnswers) {
    auto screen = push<KVTCreateAccountViewController>();
    // Errors stay optional because an absent list and an empty one lead to different messages.
    auto record = [](bool success, std::optional<std::vector<std::string>> errors) {
        KVTCreateAccount a;
        a.success = success;
        a.errors = std::move(errors);
        return a;
    };
    // No record at all means the request gave nothing usable. A record without a list falls back
    // to the localized text, an empty list gives "Unknown Error", and of two errors only the first
    // is shown.
    struct Case {
        std::optional<KVTCreateAccount> record;
        std::string message;
    } cases[] = {
        {std::nullopt, "Sign In API Error"},
        {record(false, std::nullopt), KVTLocalizedString("Create Account")},
        {record(false, std::vector<std::string>{}), "Unknown Error"},
        {record(false, std::vector<std::string>{"Taken", "Other"}), "Taken"},
    };
    for (const auto& c : cases) {
        AlertCenter::shared().clear();
        screen->handleCreateAccountAnswer(c.record);
        EXPECT_EQ(alertTitles(), std::vector<std::string>{"Create Account"});
        EXPECT_EQ(lastAlertMessage(), c.message);
        dismissAlerts();
    }
}

TEST_F(AccountFormsTest, CreatedAccountSignsInAndIsSentOnce) {
    auto screen = push<KVTCreateAccountViewController>();
    fill(*screen, "Nia", "Park", "nia@kvt.test", "Fresh-Pass-77", "Fresh-Pass-77");
    // Only this switch is turned on, so the request body would show it if the two sign-up choices
    // were swapped.
    screen->signupEmailSwitchField()->setOn(true);
    screen->createAccountButton();
    // The loop does not run between the two taps, so the second one arrives while the first
    // request is still pending.
    screen->createAccountButton();
    waitIdle(screen);
    auto sent = sampleServer().requestsTo("/account/create");
    ASSERT_EQ(sent.size(), 1u) << "a second tap while the first is out sends nothing";
    EXPECT_NE(sent[0]["body"].get<std::string>().find("SignupForEmail=true&SignupForTsEmail=false"), std::string::npos);
    EXPECT_EQ(KVTFacadeUser::userEmail(), "nia@kvt.test");
    // No separate sign-in was made: creating the account is enough to leave the signed-in cookies
    // behind.
    EXPECT_TRUE(CookieHelper::signedIn());
    ASSERT_EQ(alertTitles(), std::vector<std::string>{"Create Account"});
    EXPECT_EQ(lastAlertMessage(), "Congratulations! You have successfully created your KVT account.\nHappy Shopping !");
    AlertCenter::shared().tapButton("OK");
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab);

    // The new account signs in.
    platform::CookieStore::shared().deleteAll();
    // The cookies were deleted just before, so being signed in afterwards can only come from this
    // new sign-in.
    signInThroughServer("nia@kvt.test", "Fresh-Pass-77");
    EXPECT_TRUE(CookieHelper::signedIn());
}

TEST_F(AccountFormsTest, CreateAccountOfferReplacesTheCongratulations) {
    // The reader must be present before the account is created, because the offer is made when the
    // answer is handled.
    fingerprintReader(true);
    auto screen = push<KVTCreateAccountViewController>();
    fill(*screen, "Oli", "Ross", "oli@kvt.test", "Fresh-Pass-88", "Fresh-Pass-88");
    screen->createAccountButton();
    waitIdle(screen);
    ASSERT_EQ(lastAlertMessage(), KVTConstants::AlertMessages::touchIDPrompt());
    AlertCenter::shared().tapButton("YES");
    // The one title is the offer itself; a congratulations alert would make it two.
    EXPECT_EQ(alertTitles().size(), 1u) << "no congratulations after the offer";
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab);
    // Accepting the offer stores the password typed in the form under the new account's e-mail.
    EXPECT_EQ(KVTFacadeUser::userCredentials(), "Fresh-Pass-88");
}

TEST_F(AccountFormsTest, MeterRatesTheTextAfterEachEdit) {
    std::vector<std::string> rated;
    // The estimator is shared by the whole process and this one writes to a local vector, so it
    // must be taken out again before the test ends.
    PasswordStrengthEstimator::setEstimator([&](const std::string& text) {
        rated.push_back(text);
        return 3;
    });
    auto screen = push<KVTCreateAccountViewController>();
    screen->passwordTextField()->simulateTyping("abc");
    screen->passwordTextField()->simulateDeleteBackward();
    screen->firstNameTextField()->simulateTyping("x");
    // Three typed letters give three ratings, the deletion gives the fourth, and the letter in the
    // first name field gives none. Each text already includes its edit: a meter reading the field
    // too early would start with an empty string.
    EXPECT_EQ(rated, (std::vector<std::string>{"a", "ab", "abc", "ab"}));
    // The estimator answers 3 whatever the text, so this checks only how that score is worded.
    EXPECT_EQ(screen->passwordStrengthLabel()->text(), "Password Strength: Strong");
    PasswordStrengthEstimator::setEstimator(nullptr);

    // One button governs both password fields, and its title names what the next tap will do.
    screen->showPasswordButtonTapped();
    EXPECT_EQ(screen->showPasswordButton()->title(), "HIDE");
    EXPECT_FALSE(screen->passwordTextField()->isSecureTextEntry());
    EXPECT_FALSE(screen->confirmPasswordTextField()->isSecureTextEntry());
    screen->showPasswordButtonTapped();
    EXPECT_TRUE(screen->confirmPasswordTextField()->isSecureTextEntry());
}

// Checks the refusal texts first, then what a successful change does to a password stored on the
// device.
TEST_F(AccountFormsTest, ChangePasswordAnswersAndTheSavedPassword) {
    auto screen = push<KVTChangePasswordViewController>();
    // Wraps each text in an error without a code, and leaves the list unset when none is given.
    auto change = [](bool success, std::optional<std::vector<std::string>> messages) {
        KVTChangePassword c;
        c.success = success;
        if (messages) {
            c.errors.emplace();
            for (auto& m : *messages) c.errors->push_back({std::nullopt, m});
        }
        return c;
    };
    // Unlike account creation, all messages are shown, each with a line break before it: "A" and
    // "B" become "\nA\nB". An empty list therefore gives an empty text, while an absent one gives
    // "Unknown Error".
    struct Case {
        std::optional<KVTChangePassword> record;
        std::string message;
    } cases[] = {
        {std::nullopt, "Sign In API Error"},
        {change(false, std::vector<std::string>{"A", "B"}), "\nA\nB"},
        {change(false, std::vector<std::string>{}), ""},
        {change(false, std::nullopt), "Unknown Error"},
    };
    for (const auto& c : cases) {
        AlertCenter::shared().clear();
        screen->handleChangePasswordAnswer(c.record, "x");
        EXPECT_EQ(alertTitles(), std::vector<std::string>{"Secure Account Sign In"});
        EXPECT_EQ(lastAlertMessage(), c.message);
        dismissAlerts();
    }

    // A change only refreshes a password that counts as saved, which takes six characters. Nothing
    // stored stays nothing, the five characters of "12345" are left as they are, and "saved-pass"
    // is replaced.
    struct Save {
        const char* saved;
        const char* after;
    } saves[] = {{nullptr, nullptr}, {"12345", "12345"}, {"saved-pass", "New-Pass-99"}};
    // The stored password is looked up under the stored e-mail, so without this line each case
    // would read back nothing.
    KVTFacadeUser::setUserEmailWithEmail(kShopper);
    for (const auto& s : saves) {
        KVTFacadeUser::deleteUserCredentialsWithEmail(kShopper);
        if (s.saved) KVTFacadeUser::saveUserCredentialsWithEmail(kShopper, s.saved);
        AlertCenter::shared().clear();
        screen->changePasswordSuccessWithNewPassword("New-Pass-99");
        EXPECT_EQ(KVTFacadeUser::userCredentials(), s.after ? std::optional<std::string>(s.after) : std::nullopt);
        EXPECT_EQ(lastAlertMessage(), "Your Password has been updated!");
        dismissAlerts();
    }
}

// Changes the password, then the e-mail, and finally signs in with both new values, so each step
// depends on the one before.
TEST_F(AccountFormsTest, ChangeThenSignInWithTheNewValues) {
    // The site accepts changes only from a signed-in session.
    signInThroughServer();
    auto password = push<KVTChangePasswordViewController>();
    password->oldPasswordTextField()->setText(kPassword);
    password->newPasswordTextField()->setText("Changed-Pass-5");
    password->repeatPasswordTextField()->setText("Changed-Pass-5");
    password->saveChangesButton();
    // A second tap before the answer must not send the change twice.
    password->saveChangesButton();
    waitIdle(password);
    EXPECT_EQ(sampleServer().requestsTo("/myaccount/update/update-password").size(), 1u);
    ASSERT_EQ(lastAlertMessage(), "Your Password has been updated!");
    AlertCenter::shared().tapButton("CONTINUE");
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab);

    KVTFacadeUser::setUserEmailWithEmail(kShopper);
    // Puts the current pair on the device, so that the e-mail change has a saved password to move.
    KVTFacadeUser::saveUserCredentialsWithEmail(kShopper, "Changed-Pass-5");
    // The CONTINUE button led to the shop tab, and push uses the selected one.
    tabs().setSelectedIndex(AppDelegate::kAccountTab);
    auto email = push<KVTChangeEmailViewController>();
    email->newEmailTextField()->setText("alex@kvt.test");
    email->repeatEmailTextField()->setText("alex@kvt.test");
    email->saveChangesButton();
    waitIdle(email);
    ASSERT_EQ(lastAlertMessage(), "Your Email has been updated!");
    EXPECT_EQ(KVTFacadeUser::userEmail(), "alex@kvt.test");
    EXPECT_EQ(KVTFacadeUser::userCredentials(), "Changed-Pass-5") << "the password moved with the address";
    // The facade now looks only under the new address, so the old entry has to be asked for in the
    // keychain itself.
    EXPECT_FALSE(platform::Keychain::shared().get(KVTFacadeUser::kCredentialService, kShopper)) << "no copy stays";

    // Without the old session's cookies, the sign-in below rests on the changed values alone.
    platform::CookieStore::shared().deleteAll();
    bool ok = false, done = false;
    KVTFacadeUser::signIn("alex@kvt.test", "Changed-Pass-5", [&](std::optional<KVTUser> u, auto) {
        // A refused sign-in also arrives as a record, so its presence alone is not enough.
        ok = u && u->success;
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_TRUE(ok);
}

TEST_F(AccountFormsTest, ChangeEmailRefusalsLeaveTheDeviceAlone) {
    KVTFacadeUser::setUserEmailWithEmail(kShopper);
    auto screen = push<KVTChangeEmailViewController>();
    EXPECT_EQ(screen->screenName(), "ChangeEmail");
    // The errors are left unset, which is what leads to "Unknown Error" below.
    KVTChangePassword refused;
    refused.success = false;
    screen->handleChangeEmailAnswer(refused, "new@kvt.test");
    EXPECT_EQ(alertTitles(), std::vector<std::string>{"Change Email"});
    EXPECT_EQ(lastAlertMessage(), "Unknown Error");
    EXPECT_EQ(KVTFacadeUser::userEmail(), kShopper);
    dismissAlerts();

    // Not signed in: the site refuses with its sign-in page.
    screen->newEmailTextField()->setText("x@kvt.test");
    screen->repeatEmailTextField()->setText("x@kvt.test");
    screen->saveChangesButton();
    waitIdle(screen);
    // The sign-in page is not JSON, so the request ends in an error instead of a record and the
    // screen shows its text for a missing answer.
    EXPECT_EQ(lastAlertMessage(), "Sign In API Error");
}

TEST_F(AccountFormsTest, HintScreenSignsInAndAsksForTheResetEmail) {
    // On a tablet, a source link selects an item and a missing one leads home. On a phone, a
    // source link opens as a web page, while an empty one lets the return URL decide:
    // "checkout/bag" opens as a page and "/a/bc" leads home.
    struct Route {
        bool pad;
        std::optional<std::string> source;
        std::optional<std::string> returnUrl;
        bool home, selectItem;
        std::string web;
    } routes[] = {
        {true, std::nullopt, std::string("account/orders"), true, false, ""},
        {true, std::string("account/orders"), std::nullopt, false, true, ""},
        {false, std::string("account/orders"), std::nullopt, false, false, "/account/orders"},
        {false, std::string(), std::string("/a/bc"), true, false, ""},
        {false, std::string(), std::string("checkout/bag"), false, false, "/checkout/bag"},
    };
    for (const auto& r : routes) {
        platform::Device::current().setIdiom(r.pad ? platform::Idiom::Tablet : platform::Idiom::Phone);
        // An earlier route may have ended on the shop tab, and the screen belongs on the account
        // tab.
        tabs().setSelectedIndex(AppDelegate::kAccountTab);
        auto hint = push<HintForgetPasswordViewController>();
        hint->sourceLink = r.source;
        // The counter would otherwise carry the selection of an earlier route into this one.
        selectItems = 0;
        hint->handleHintSignInSuccess(r.returnUrl);
        loop().runUntilIdle();
        EXPECT_EQ(selectItems, r.selectItem ? 1 : 0);
        if (r.home) {
            EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab);
        }
        if (!r.web.empty()) {
            // The links in the table have no leading slash, so this also checks that exactly one
            // is put between the server and the path.
            EXPECT_EQ(topWebURL(), sampleServer().apiBase() + r.web);
        }
    }
    // The idiom is shared by the process and the last route left it on phone.
    platform::Device::current().setIdiom(platform::Idiom::Tablet);

    tabs().setSelectedIndex(AppDelegate::kAccountTab);
    auto hint = push<HintForgetPasswordViewController>();
    hint->email = kShopper;
    hint->loginButtonTapped();
    EXPECT_EQ(lastAlertMessage(), "Please enter a valid password");
    dismissAlerts();

    // Success without an address cannot say where the mail went, so the user is sent to the help
    // desk.
    KVTEmailPassword noAddress;
    noAddress.success = true;
    hint->handleHintEmailPasswordResult(noAddress, std::nullopt);
    EXPECT_EQ(lastAlertMessage(), KVTConstants::ErrorMessages::helpDesk());
    dismissAlerts();

    hint->createNewPasswordTapped();
    // The next screen appears only once the server has answered, so the wait is on the navigation
    // itself.
    ASSERT_TRUE(waitFor([&] { return top<NoHintForgetPasswordViewController>(AppDelegate::kAccountTab) != nullptr; }));
    auto sent = top<NoHintForgetPasswordViewController>(AppDelegate::kAccountTab);
    ASSERT_TRUE(sent->emailMessageLabel()->attributedText());
    const auto& runs = sent->emailMessageLabel()->attributedText()->runs();
    // The address is a run of its own so that it alone can be green. It ends with a space and the
    // next run begins with one, so the texts must be compared with both.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].text, "Go back and check your ");
    EXPECT_EQ(runs[1].text, std::string(kShopper) + " ");
    EXPECT_EQ(runs[1].attributes.foregroundColor, KVTColors::kvtGreen());
    EXPECT_EQ(runs[1].attributes.fontSize, 15.0);
    EXPECT_EQ(runs[2].text, " inbox and follow the instructions to reset your password");
    sent->continueShoppingButtonTapped();
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab);
    // A depth of one means the shop tab shows its root screen with nothing pushed above it.
    EXPECT_EQ(depth(AppDelegate::kShopTab), 1u);
}

} // namespace
