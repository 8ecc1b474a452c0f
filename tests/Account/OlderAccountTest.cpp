/*
 * Exercises the older account screens and the helpers beneath them: answer parsing, phone and
 * e-mail rules, sign-in, forgotten password, registration, changes of password and e-mail, and the
 * Touch ID settings. Plain tests cover the parsers and helpers; the others launch the app, put a
 * screen on the ACCOUNT tab with push, fill its fields and tap, or hand a parsed answer straight
 * to its handler. Results are read from the alerts, the top screen, the stored defaults and the
 * requests the sample server received. Alerts wait for a tap, so a test answers one before it
 * expects the step that follows. Defaults, device settings, the fingerprint reader and the
 * strength estimator are shared by the process, and tests that alter the device or the estimator
 * put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "Account/LoginViewController.h"
#include "Account/NativeAccountHelper.h"
#include "Account/OlderAccountAnswers.h"
#include "Account/OlderAccountScreens.h"
#include "Features/Account/KVTConstants.h"
#include "Foundation/CookieHelper.h"
#include "Foundation/Helpers.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/ValueJson.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Security/Biometrics.h"
#include "Features/Account/PasswordStrength.h"
#include "Platform/Core/Device.h"
#include "Platform/UI/FrontScreen.h"
#include "Platform/UI/ScreenDump.h"
#include "Shell/LaunchedAppFixture.h"
#include "Shell/WebViewController.h"

using platform::AlertCenter;
using platform::Value;

namespace {

// The JSON parser throws on malformed text, so a mistyped literal ends the test instead of passing
// as an empty answer.
Value parse(const char* text) { return platform::fromJson(nlohmann::json::parse(text)); }

// A missing "FirstName" leaves the field unset, while a JSON null gives an empty text, so a reader
// can tell the two apart. "errors" is unset for null too.
TEST(OlderAnswers, NullIsEmptyMissingIsUnset) {
    auto only = LoginData::initLoginDataWithDictonary(parse(R"({"success":true})"));
    EXPECT_TRUE(only.success);
    EXPECT_FALSE(only.firstName);
    EXPECT_EQ(only.errorKey, "");
    EXPECT_EQ(only.errorValue, "");

    auto nulls = LoginData::initLoginDataWithDictonary(parse(R"({"FirstName":null,"errors":null,"errorFields":null})"));
    EXPECT_FALSE(nulls.success);
    EXPECT_EQ(nulls.firstName, "");
    EXPECT_FALSE(nulls.errors);
    EXPECT_EQ(nulls.errorValue, "");

    // An empty error list leaves key and value unset here, unlike the empty texts the sign-in
    // answer gives when the list is missing.
    auto empty = ChangePasswordData::initChangePasswordDataWithDictonary(parse(R"({"errorFields":[]})"));
    EXPECT_FALSE(empty.errorKey);
    EXPECT_FALSE(empty.errorValue);

    // With several field errors the first one is taken: "A" and "first", not "B".
    auto two = ChangeEmailData::initChangeEmailDataWithDictonary(
        parse(R"({"success":false,"errorFields":[{"Key":"A","Value":"first"},{"Key":"B","Value":"second"}]})"));
    EXPECT_EQ(two.errorKey, "A");
    EXPECT_EQ(two.errorValue, "first");

    // A text, a list of numbers and a bare object in place of the list of error objects must all
    // read as no list, with an empty message.
    for (const char* odd : {R"({"errorFields":"text"})", R"({"errorFields":[1,2]})", R"({"errorFields":{"Key":"A"}})"}) {
        auto d = LoginData::initLoginDataWithDictonary(parse(odd));
        EXPECT_EQ(d.errorValue, "") << odd;
        EXPECT_FALSE(d.errorFields) << odd;
    }

    // The number 1 counts as success, a null hint stays a null value, and missing errors come back
    // as an empty array that can be counted without a check.
    auto hint = HintData::initHintDataWithDictonary(parse(R"({"success":1,"hint":null})"));
    EXPECT_TRUE(hint.success);
    EXPECT_TRUE(hint.hint.isNull());
    EXPECT_EQ(hint.errors().count(), 0u);
    EXPECT_TRUE(hint.errors().isArray());
    // A nil value in place of a dictionary reads as a refusal.
    EXPECT_FALSE(HintData::initHintDataWithDictonary(Value()).success);
}

TEST(OlderHelpers, PhoneFormatterStrengthAndEmail) {
    // Other characters are dropped first, so "(555) 010-0123" is grouped like 5550100123. Groups
    // are 3, 3 and the rest: "5550100" gives "(555)010-0". Eleven digits are grouped when they
    // start with 1, leaving a tail of five, but not when they start with 2; the twelve-digit
    // number stays as typed.
    struct Case {
        const char* typed;
        const char* shown;
    } phones[] = {
        {"", ""},
        {"55", "55"},
        {"5550", "(555)0"},
        {"5550100", "(555)010-0"},
        {"(555) 010-0123", "(555)010-0123"},
        {"15550100123", "(155)501-00123"},
        {"25550100123", "25550100123"},
        {"155501001234", "155501001234"},
    };
    for (const auto& p : phones) EXPECT_EQ(kvtolder::formatPhone(p.typed), p.shown) << p.typed;

    // STREQ compares the characters; plain equality on two C strings would compare their
    // addresses.
    EXPECT_STREQ(kvtolder::strengthName(0), "Very Weak Password");
    EXPECT_STREQ(kvtolder::strengthName(4), "Very Strong Password");
    // The lower bound is exact, five characters failing and six passing; the upper one lies
    // somewhere below 70.
    EXPECT_FALSE(kvtolder::passesLengthRule("12345"));
    EXPECT_TRUE(kvtolder::passesLengthRule("123456"));
    EXPECT_FALSE(kvtolder::passesLengthRule(std::string(70, 'a')));

    // The second argument is the longest ending allowed: "museu" has five letters and fits 6,
    // "museum" has six and exceeds 4, "abcdefg" has seven and exceeds 6.
    EXPECT_TRUE(kvtolder::validateEmail("a@b.museu", 6));
    EXPECT_FALSE(kvtolder::validateEmail("a@b.museum", 4));
    EXPECT_FALSE(kvtolder::validateEmail("a@b.abcdefg", 6));
    EXPECT_EQ(kvtolder::trimmed("  a b \n"), "a b");
}

// Adds pushing a screen, setting the collector's cookies and answering an alert to the launched
// app. It has no TearDown of its own, so tests undo their shared settings themselves where that
// matters.
class OlderScreensTest : public shelltest::LaunchedAppTest {
protected:
    void SetUp() override {
        LaunchedAppTest::SetUp();
        sampleServer().post("/test/accounts/reset");
    }

    // Builds the screen itself unless the caller hands one over, and returns it so that the test
    // can keep working with it.
    template <class Screen>
    std::shared_ptr<Screen> push(std::shared_ptr<Screen> screen = std::make_shared<Screen>()) {
        // The tab is chosen first because selected() follows the chosen tab; in the other order
        // the screen would land on whichever stack was showing.
        tabs().setSelectedIndex(AppDelegate::kAccountTab);
        selected()->pushViewController(screen, false);
        // Pushing is not animated, and running the loop lets the work of the screen's appearance
        // finish before the test touches it.
        loop().runUntilIdle();
        return screen;
    }
    // The collector's visitor and visit cookies, so that its tags go out.
    void collectorIds() {
        for (const char* cookie : {"CoreID6=abc; Path=/", "90410000|TABLETAPP_clogin=a=1&l=xyz; Path=/"})
            platform::CookieStore::shared().setCookieFromHeader(sampleServer().apiBase() + "/", cookie);
    }
    void tapAlert(long index = 0) {
        // A failure here leaves this helper and not the calling test, and it keeps tapButton from
        // being called with no alert up.
        ASSERT_TRUE(AlertCenter::shared().top());
        AlertCenter::shared().tapButton(index);
    }
};

TEST_F(OlderScreensTest, OpenerPushesTheSignInAndItSignsIn) {
    NativeAccountHelper::loginviewWithPop(true, false, false, true, Value());
    auto login = top<LoginViewController>(AppDelegate::kAccountTab);
    ASSERT_TRUE(login);
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kAccountTab);
    EXPECT_FALSE(login->createAccountView()->isHidden()) << "showAll";

    // Each row stops at a different check. In the second, the three-character account passes and
    // the password's message is the one shown.
    struct Check {
        const char* email;
        const char* password;
        const char* message;
    } checks[] = {
        {"ab", "12345", "Please enter a valid email address or phone number."},
        {"abc", "1234", "Invalid Password\nPlease enter a valid password."},
    };
    for (const auto& c : checks) {
        login->emailAddressOrPhoneNumberField()->setText(c.email);
        login->passwordField()->setText(c.password);
        login->signInButtonTapped();
        EXPECT_EQ(lastAlertMessage(), c.message);
        tapAlert();
    }
    // Both refusals came from checks on the screen, so no sign-in request may have reached the
    // server.
    EXPECT_TRUE(sampleServer().requestsTo("/signin").empty());

    login->emailAddressOrPhoneNumberField()->setText("shopper@kvt.test");
    login->passwordField()->setText("Sample-Pass-2024");
    login->signInButtonTapped();
    // busy() ends with the answer to the sign-in; the drain lets the steps after it, such as the
    // move to SHOP, run as well.
    ASSERT_TRUE(waitFor([&] { return !login->busy(); }));
    drainNetwork();
    EXPECT_TRUE(CookieHelper::signedIn());
    EXPECT_EQ(Helpers::retrieveAccount(), "shopper@kvt.test");
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab) << "return URL \"/\"";
}

// With the save switch off the password is still kept, for a later Touch ID;
// the switch only stops it from filling the field.
TEST_F(OlderScreensTest, PasswordIsKeptAfterEverySignIn) {
    // Set before the screen appears, as the screen takes its switch from the stored value.
    platform::UserDefaults::standard().set("SavePassword", Value(false));
    auto login = push<LoginViewController>();
    login->emailAddressOrPhoneNumberField()->setText("shopper@kvt.test");
    login->passwordField()->setText("Sample-Pass-2024");
    login->signInButtonTapped();
    ASSERT_TRUE(waitFor([&] { return !login->busy(); }));
    drainNetwork();
    EXPECT_EQ(Helpers::retrievePassword(), "Sample-Pass-2024");
    // Signing in must not turn the shopper's choice back on.
    EXPECT_EQ(platform::UserDefaults::standard().object("SavePassword"), Value(false));

    tabs().setSelectedIndex(AppDelegate::kAccountTab);
    // A fresh screen over a cleared stack is needed, since what is tested is how a new sign-in
    // screen fills itself from the stored values.
    selected()->popToRootViewController(false);
    auto again = push<LoginViewController>();
    EXPECT_FALSE(again->savePasswordSwitch()->isOn());
    EXPECT_EQ(again->passwordField()->text(), "");
}

TEST_F(OlderScreensTest, RefusalsCountTowardsTheTouchIdLimit) {
    auto& defaults = platform::UserDefaults::standard();
    // Both flags are set because the refusals below count towards Touch ID's limit.
    defaults.set("TouchIDAvailable", Value(true));
    defaults.set("TouchIDEnabled", Value(true));
    auto login = push<LoginViewController>();
    // The answers are handed to the handler directly, so three refusals need no server. The
    // counter goes 1, 2, 3 and Touch ID is still on.
    for (int expected : {1, 2, 3}) {
        login->handleLoginAnswer(parse(R"({"success":false,"errorFields":[{"Key":"Password","Value":"Wrong"}]})"),
                                 std::nullopt);
        EXPECT_EQ(lastAlertMessage(), "Wrong");
        tapAlert();
        EXPECT_EQ(defaults.integer("TouchIDAttempts"), expected);
    }
    // The fourth refusal exceeds the limit. Two alerts come one after the other: the refusal, then
    // the one titled "Touch".
    login->handleLoginAnswer(parse(R"({"success":false})"), std::nullopt);
    tapAlert();
    EXPECT_EQ(alertTitles().back(), "Touch");
    // The switch is removed here, not stored as false, and this holds while the "Touch" alert is
    // still up.
    EXPECT_TRUE(defaults.object("TouchIDEnabled").isNil());
    tapAlert();
    EXPECT_TRUE(defaults.object("TouchIDAttempts").isNil());
}

TEST_F(OlderScreensTest, UnusableSavedCredentialsAskInsteadOfSigningIn) {
    auto& defaults = platform::UserDefaults::standard();
    struct Case {
        Value account;        // stored as is; nil: none
        const char* password; // nullptr: none
        const char* opening;  // of the question asked
    } cases[] = {
        {Value(), "Sample-Pass-2024", "Tap \"YES\" to enable Touch ID"},
        {Value("c2hvcHBlckBrdnQudGVzdA=="), nullptr, "Tap \"YES\" to enable Touch ID"},
        // An account that cannot be read is no account.
        {Value("not base64!"), "Sample-Pass-2024", "Tap \"YES\" to enable Touch ID"},
        // A number, whose text happens to decode: there, but not text.
        {Value(std::int64_t{1400}), "Sample-Pass-2024", "Please reenter your user account and password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::toJson(c.account).dump());
        // Each case gets its own screen, so that no state of an earlier question is left in it.
        auto login = push<LoginViewController>();
        // Stored once the screen is up (its appearance drops a password without an account).
        defaults.set("TouchIDAvailable", Value(true));
        defaults.set("TouchIDEnabled", Value(true));
        if (!c.account.isNil()) defaults.set("KVTLogin", c.account);
        else defaults.remove("KVTLogin");
        if (c.password) Helpers::savePassword(c.password);
        else Helpers::deletePassword();
        login->loginWithTouchID();
        // rfind with position 0 finds a match at the very start or none, so this is a starts-with
        // check; the table holds just the opening of the question.
        EXPECT_EQ(lastAlertMessage().rfind(c.opening, 0), 0u) << lastAlertMessage();
        tapAlert(0); // "No" turns Touch ID off
        // Answering "No" stores an explicit false, where reaching the refusal limit removes the
        // key.
        EXPECT_EQ(defaults.object("TouchIDEnabled"), Value(false));
    }
    // After four attempts with unusable credentials, still nothing has been sent.
    EXPECT_TRUE(sampleServer().requestsTo("/signin").empty());
}

// A fingerprint check that cannot run or does not pass is only logged, by its
// kind; nothing is asked and nothing is sent.
TEST_F(OlderScreensTest, FingerprintFailuresAreLoggedByKind) {
    auto& defaults = platform::UserDefaults::standard();
    auto& reader = platform::Biometrics::shared();
    reader.reset();
    // Pushed before the flags are set, so that the screen does not start a fingerprint check of
    // its own as it appears.
    auto login = push<LoginViewController>();
    defaults.set("TouchIDAvailable", Value(true));
    defaults.set("TouchIDEnabled", Value(true));
    Helpers::saveAccount("shopper@kvt.test");
    using Answer = platform::Biometrics::Answer;
    // The first three rows take away one precondition each, so no prompt appears and there is
    // nothing to answer. The other three meet them all and differ in how the prompt is answered.
    struct Case {
        bool available, enrolled, passcode;
        std::optional<Answer> answer; // none: no prompt
        const char* line;
    } cases[] = {
        {false, true, true, std::nullopt, "Touch ID not available"},
        {true, false, true, std::nullopt, "Touch ID not enrolled"},
        {true, true, false, std::nullopt, "Passcode not set"},
        {true, true, true, Answer::Failure, "Authentication failed"},
        {true, true, true, Answer::Cancel, "Authentication cancelled by the user"},
        {true, true, true, Answer::Fallback, "User wants to use a password"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        reader.configure(c.available, c.enrolled, c.passcode);
        // A new capture each round, so that the expected count of 1 covers this round's lines
        // alone.
        platform::ConsoleCapture console;
        login->handleTouchOnStartUp();
        EXPECT_EQ(reader.isPrompting(), c.answer.has_value());
        if (c.answer) reader.answer(*c.answer);
        // Waited for because the line may be written after answer() has returned.
        EXPECT_TRUE(waitFor([&] { return console.countContaining(c.line) == 1; }));
    }
    // A second prompt: the system cancels the first.
    platform::ConsoleCapture console;
    login->handleTouchOnStartUp();
    login->handleTouchOnStartUp();
    EXPECT_TRUE(waitFor([&] { return console.countContaining("Authentication cancelled by the system") == 1; }));
    // Ends the second prompt, which nobody answers, before the check that no alert was left
    // behind.
    reader.reset();
    loop().runUntilIdle();
    EXPECT_FALSE(AlertCenter::shared().top()) << lastAlertMessage();
    EXPECT_TRUE(sampleServer().requestsTo("/signin").empty());
}

TEST_F(OlderScreensTest, ReturnUrlOpensOnlyTheSite) {
    // The site's own "account/orders" opens as a web page. "/ab/c" and an address on another host
    // both lead to SHOP, so an answer cannot send the shopper to a foreign page.
    struct Case {
        const char* answer;
        bool web;
    } cases[] = {
        {R"({"success":true,"ReturnUrl":"/ab/c"})", false},
        {R"({"success":true,"ReturnUrl":"account/orders"})", true},
        {R"({"success":true,"ReturnUrl":"https://elsewhere.test/phish"})", false},
    };
    for (const auto& c : cases) {
        // An earlier round may have ended on SHOP or left a web page on the stack, so both tab and
        // stack are put back.
        tabs().setSelectedIndex(AppDelegate::kAccountTab);
        selected()->popToRootViewController(false);
        auto login = push<LoginViewController>();
        login->handleLoginAnswer(parse(c.answer), std::nullopt);
        // Null when the top screen is not a web page, which is what the comparison with c.web
        // relies on.
        auto web = std::dynamic_pointer_cast<WebViewController>(selected()->topViewController());
        EXPECT_EQ(web != nullptr, c.web) << c.answer;
        if (!c.web) {
            EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab) << c.answer;
        }
        if (web) {
            EXPECT_EQ(web->mURL(), sampleServer().apiBase() + "/account/orders");
        }
    }
}

// Three outcomes: a failed request gives the help-desk alert, an answer with a hint opens the hint
// screen, and an empty hint opens the screen that points to the inbox.
TEST_F(OlderScreensTest, ForgottenPasswordRoads) {
    auto login = push<LoginViewController>();
    login->handleForgotPasswordAnswer(Value(), KVTError{"KVTNetworkingErrorDomain", -1011, "Request failed: (500)"});
    EXPECT_EQ(lastAlertMessage(), KVTConstants::ErrorMessages::helpDesk());
    tapAlert();
    login->handleForgotPasswordAnswer(parse(R"({"success":true,"hint":"sky"})"), std::nullopt);
    auto hint = top<ShowHintViewController>(AppDelegate::kAccountTab);
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->hintLabel()->text(), "sky");
    selected()->popViewController(false);
    login = push<LoginViewController>();
    // Filled in before the answer is handled, because the next screen quotes this address in its
    // header.
    login->emailAddressOrPhoneNumberField()->setText("nohint@kvt.test");
    login->handleForgotPasswordAnswer(parse(R"({"success":true,"hint":""})"), std::nullopt);
    auto noHint = top<NoHintViewController>(AppDelegate::kAccountTab);
    ASSERT_TRUE(noHint);
    EXPECT_EQ(noHint->header2()->text(),
              "Go back and check your nohint@kvt.test inbox and follow the instructions to reset your password");
}

TEST_F(OlderScreensTest, HintScreenResetAnswers) {
    auto hint = push<ShowHintViewController>();
    // The rows separate the cases: success names the address, a refusal with a list shows its
    // first text, and an answer without "success" or "errors" falls back to the help-desk text. So
    // does a transport error, whatever came with it.
    struct Case {
        const char* answer;
        bool transportError;
        std::string message;
    } cases[] = {
        {R"({"success":true,"email":"a@kvt.test"})", false, "Your new password will be emailed to: a@kvt.test"},
        {R"({"success":false,"email":"a@kvt.test","errors":["No such account"]})", false, "No such account"},
        {R"({"email":"a@kvt.test"})", false, KVTConstants::ErrorMessages::helpDesk()},
        {"{}", true, KVTConstants::ErrorMessages::helpDesk()},
    };
    for (const auto& c : cases) {
        std::optional<KVTError> error;
        if (c.transportError) error = KVTError{"NSURLErrorDomain", -1001, "timed out"};
        hint->handleCreatePasswordAnswer(parse(c.answer), error);
        EXPECT_EQ(lastAlertMessage(), c.message) << c.answer;
        tapAlert();
    }
    // Seven characters are refused on the screen although an account name is set.
    hint->passwordField()->setText("1234567");
    hint->accountName = std::string("shopper@kvt.test");
    hint->signInButtonTapped();
    EXPECT_EQ(lastAlertMessage(), "Invalid Password\nPlease enter a valid password.");
}

// Every reader of an older answer takes "errors" only as a list; any other
// shape reads as no list, and a refusal then shows the help-desk text.
TEST_F(OlderScreensTest, ErrorsOfEveryShape) {
    // "[7]" is the border case: it counts as a list, but its element is not a text, so the shopper
    // sees the help-desk message after all.
    struct Case {
        const char* errors;
        bool list;
        std::string message;
    } cases[] = {
        {R"(["No such account"])", true, "No such account"},
        {R"({"Email":"No such account"})", false, KVTConstants::ErrorMessages::helpDesk()},
        {R"("No such account")", false, KVTConstants::ErrorMessages::helpDesk()},
        {"7", false, KVTConstants::ErrorMessages::helpDesk()},
        {"null", false, KVTConstants::ErrorMessages::helpDesk()},
        {"[7]", true, KVTConstants::ErrorMessages::helpDesk()},
    };
    // Both screens stay on the stack and their handlers are called directly, so it does not matter
    // that the hint screen covers the sign-in.
    auto login = push<LoginViewController>();
    auto hint = push<ShowHintViewController>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.errors);
        // The shape under test is spliced into the answer: "7" gives {"success":false,"errors":7}.
        const Value answer = parse((std::string(R"({"success":false,"errors":)") + c.errors + "}").c_str());
        EXPECT_EQ(LoginData::initLoginDataWithDictonary(answer).errors.has_value(), c.list);
        EXPECT_EQ(RegisterAccountData::initLoginDataWithDictonary(answer).errors.has_value(), c.list);
        EXPECT_EQ(ChangePasswordData::initChangePasswordDataWithDictonary(answer).errors.has_value(), c.list);
        EXPECT_EQ(ChangeEmailData::initChangeEmailDataWithDictonary(answer).errors.has_value(), c.list);
        auto hintData = HintData::initHintDataWithDictonary(answer);
        // This type hands out a plain value instead of an optional, so an unusable shape has to
        // come back as an array or a null.
        EXPECT_TRUE(hintData.errors().isArray() || hintData.errors().isNull());

        // Waiting alerts are cleared so that the tap below answers the one this case raises.
        AlertCenter::shared().clear();
        login->handleForgotPasswordAnswer(answer, std::nullopt);
        EXPECT_EQ(lastAlertMessage(), c.message);
        tapAlert();
        hint->handleCreatePasswordAnswer(answer, std::nullopt);
        EXPECT_EQ(lastAlertMessage(), c.message);
        tapAlert();
    }
}

TEST_F(OlderScreensTest, CreateAccountChecksInOrder) {
    auto screen = push<CreateAccountViewController>();
    struct Case {
        std::vector<std::string> fields; // first, last, email, phone, password, confirm, hint
        long tag;
        const char* message;
    } cases[] = {
        {{"", "", "", "", "", "", ""}, 1, "You must enter your First Name."},
        {{" ", "", "", "", "", "", ""}, 2, "You must enter your Last Name."},
        {{"A", "B", "a@b.museum", "", "", "", ""}, 3, "You must enter a valid Email."},
        {{"A", "B", "a@kvt.test", "", "", "", ""}, 4, "You must enter your Phone Number."},
        {{"A", "B", "a@kvt.test", "5", "1234567", "1234567", ""}, 6, "Your password must contain at least 8 characters"},
        {{"A", "B", "a@kvt.test", "5", "Long-Pass-1", "Long-Pass-2", ""}, 7, "Your must confirm your password"},
        {{"A", "B", "a@kvt.test", "5", "Long-Pass-1", "Long-Pass-1", "Long-Pass-1"}, 10,
         "The password hint cannot be the same as the password."},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 7; ++i) screen->field(i)->setText(c.fields[static_cast<std::size_t>(i)]);
        screen->createAccountButtonTapped();
        ASSERT_TRUE(AlertCenter::shared().top());
        EXPECT_EQ(lastAlertMessage(), c.message);
        // The tag belongs to the alert view type, so the shown alert is cast to it. The tag tells
        // the handler which field or step the alert is about.
        auto shown = std::dynamic_pointer_cast<platform::AlertView>(AlertCenter::shared().top());
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->tag(), c.tag);
        tapAlert();
    }
    EXPECT_EQ(screen->field(4)->text(), "") << "tag 10 empties the passwords";
    // All seven refusals happen on the form, before any registration request.
    EXPECT_TRUE(sampleServer().requestsTo("/account/register").empty());
}

TEST_F(OlderScreensTest, ChangePasswordChecksAndErrorRouting) {
    auto screen = push<ChangePasswordViewController>();
    // The third row shows the order of two checks: the confirmation differs as well, yet the match
    // with the old password is what gets reported. In the last row the hint matches once the
    // blanks around it are dropped.
    struct Case {
        const char* fields[4]; // current, new, confirm, hint
        const char* message;
    } cases[] = {
        {{"1234567", "", "", ""}, "You password is incorrect, please reenter."},
        {{"Old-Pass-1", "short", "", ""}, "You must enter your new password, meeting KVT's security requirements."},
        {{"Old-Pass-1", "Old-Pass-1", "Different-1", ""}, "New password cannot match your old password."},
        {{"Old-Pass-1", "New-Pass-1", "New-Pass-2", ""}, "Passwords do not match."},
        {{"Old-Pass-1", "New-Pass-1", "New-Pass-1", " New-Pass-1 "}, "The hint cannot match your password."},
    };
    for (const auto& c : cases) {
        // All four fields are filled anew for each case, since the alert before it emptied the
        // form.
        for (int i = 0; i < 4; ++i) screen->field(i)->setText(c.fields[i]);
        screen->saveButtonTapped();
        EXPECT_EQ(lastAlertMessage(), c.message);
        tapAlert();
        EXPECT_EQ(screen->field(0)->text(), "") << "the form is emptied";
    }

    // Two failures, two ways: the error whose text carries the sign-in address leads to the
    // sign-in at once, while the server error below shows an alert first and goes there after the
    // tap.
    screen->handleAnswer(Value(), KVTError{"KVTNetworkingErrorDomain", -1016, "Request failed: ..., URL: https://x/signin?ReturnUrl=/y"});
    EXPECT_TRUE(top<LoginViewController>(AppDelegate::kAccountTab)) << "straight to the sign-in";
    auto again = push<ChangePasswordViewController>();
    // Makes sure the message read next comes from this failure.
    AlertCenter::shared().clear();
    again->handleAnswer(Value(), KVTError{"KVTNetworkingErrorDomain", -1011, "Request failed: internal server error (500)"});
    EXPECT_EQ(lastAlertMessage(), "There was a problem processing your request please log in.");
    tapAlert();
    EXPECT_TRUE(top<LoginViewController>(AppDelegate::kAccountTab));
}

TEST_F(OlderScreensTest, ChangeEmailNeedsASignInThenChecks) {
    auto screen = push<ChangeEmailViewController>();
    screen->saveButtonTapped();
    EXPECT_TRUE(top<LoginViewController>(AppDelegate::kAccountTab)) << "signed out: the sign-in takes over";

    // Requested directly, so the sign-in cookie arrives without going through the sign-in screen
    // that is now on top.
    platform::HTTPRequest request;
    request.url = sampleServer().apiBase() + "/test/signin";
    platform::HTTPTransport::perform(request);
    // The sign-in covers the first form, so a new one is pushed for the checks.
    screen = push<ChangeEmailViewController>();
    // An empty confirmation gives the message for an invalid address, not the one for a mismatch.
    // In the last row the blanks around the first address do not make it invalid, so the
    // comparison is reached.
    struct Case {
        const char *email, *again, *message;
    } cases[] = {
        {"", "", "Please enter a valid email address."},
        {"a@kvt.test", "", "Please enter a valid email address."},
        {"a@kvt.abcdefg", "a@kvt.test", "Please enter a valid email address."},
        {" a@kvt.test ", "b@kvt.test", "Your New Email Address and Confirm Email address do not match."},
    };
    for (const auto& c : cases) {
        screen->emailTextField()->setText(c.email);
        screen->reenterEmailTextField()->setText(c.again);
        screen->saveButtonTapped();
        EXPECT_EQ(lastAlertMessage(), c.message) << c.email;
        tapAlert();
    }
    // Read after the last row, whose address was entered with a blank on either side; what would
    // be sent has neither.
    EXPECT_EQ(screen->params().objectForKey("NewEmailAddress").asString(), "a@kvt.test") << "trimmed";
}

// Each older form reports its page view where it is shown: the forms, the
// hint screens and the security settings on every appearance.
TEST_F(OlderScreensTest, PageViewsOnEveryAppearance) {
    struct Case {
        // The last entry is matched in its percent-encoded form, where %7C is a vertical bar and
        // %20 a blank. Its closing "&" keeps a longer page name from matching.
        const char* pv_a7;
        // A factory and not a finished screen, so that a form is built when its turn comes.
        std::function<std::shared_ptr<platform::ViewController>()> make;
    } cases[] = {
        {"CreateAccount-_-TouchID-_-NA", [] { return std::make_shared<CreateAccountViewController>(); }},
        {"ChangePassword-_-TouchID-_-NA", [] { return std::make_shared<ChangePasswordViewController>(); }},
        {"ChangeEmail-_-TouchID-_-NA", [] { return std::make_shared<ChangeEmailViewController>(); }},
        {"ShowHint-_-TouchID-_-NA", [] { return std::make_shared<ShowHintViewController>(); }},
        {"NoHint-_-Account-_-TouchID-_-NA", [] { return std::make_shared<NoHintViewController>(); }},
        {"pi=TABLETAPP%7CSecurity%20Setting&", [] { return std::make_shared<SecuritySettingsViewController>(); }},
    };
    // Has to come before the loop: without these cookies no tags go out and the counts would stay
    // where they are.
    collectorIds();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pv_a7);
        // Tags still on their way from the screen before must arrive before the count is taken.
        drainNetwork();
        const std::size_t before = collectorTagsWith(c.pv_a7);
        auto screen = push(c.make());
        drainNetwork();
        EXPECT_EQ(collectorTagsWith(c.pv_a7), before + 1);
        // Covered and uncovered by another screen: reported again.
        selected()->pushViewController(std::make_shared<platform::ViewController>(), false);
        selected()->popViewController(false);
        loop().runUntilIdle();
        drainNetwork();
        // The first appearance makes before + 1, and coming back from under the plain screen makes
        // before + 2.
        EXPECT_EQ(collectorTagsWith(c.pv_a7), before + 2);
        selected()->popToRootViewController(false);
    }
}

// The return key walks each form as its rules say.
TEST_F(OlderScreensTest, ReturnKeys) {
    // Tells whether a field has the focus, which is where the return key should have led.
    auto focused = [](const std::shared_ptr<platform::TextField>& f) { return f->isFirstResponder(); };

    auto create = push<CreateAccountViewController>();
    create->field(0)->becomeFirstResponder();
    create->field(0)->simulateReturn();
    EXPECT_TRUE(focused(create->field(0))) << "an empty field keeps the focus";
    // Fields 0 to 5 hand the focus to the next one once they hold text. The last, the hint, ends
    // the editing instead, so no responder is left.
    for (int i = 0; i < 6; ++i) {
        create->field(i)->setText("x");
        create->field(i)->simulateReturn();
        EXPECT_TRUE(focused(create->field(i + 1))) << i;
    }
    create->field(6)->setText("hint");
    create->field(6)->simulateReturn();
    EXPECT_FALSE(platform::Responder::current());

    // The same rule with two fields: an empty one keeps the focus, a filled first one passes it
    // on, and a filled second one ends the editing.
    auto email = push<ChangeEmailViewController>();
    email->emailTextField()->becomeFirstResponder();
    email->emailTextField()->simulateReturn();
    EXPECT_TRUE(focused(email->emailTextField()));
    email->emailTextField()->setText("a@kvt.test");
    email->emailTextField()->simulateReturn();
    EXPECT_TRUE(focused(email->reenterEmailTextField()));
    email->reenterEmailTextField()->simulateReturn();
    EXPECT_TRUE(focused(email->reenterEmailTextField()));
    email->reenterEmailTextField()->setText("a@kvt.test");
    email->reenterEmailTextField()->simulateReturn();
    EXPECT_FALSE(platform::Responder::current());

    auto change = push<ChangePasswordViewController>();
    // In this form the return key ends the editing even from the second field with nothing typed,
    // where the two forms above would keep the focus.
    change->field(1)->becomeFirstResponder();
    change->field(1)->simulateReturn();
    EXPECT_FALSE(platform::Responder::current());

    auto hint = push<ShowHintViewController>();
    hint->passwordField()->becomeFirstResponder();
    hint->passwordField()->simulateReturn();
    EXPECT_FALSE(platform::Responder::current());

    auto login = push<LoginViewController>();
    login->passwordField()->becomeFirstResponder();
    ASSERT_FALSE(login->view()->gestureRecognizers().empty());
    std::dynamic_pointer_cast<platform::TapGestureRecognizer>(login->view()->gestureRecognizers().front())->simulateTap();
    EXPECT_FALSE(platform::Responder::current()) << "a tap on the sign-in screen puts the keyboard away";
}

TEST_F(OlderScreensTest, CreateAccountSwitchesAndTheRedirect) {
    auto screen = push<CreateAccountViewController>();
    struct Case {
        std::shared_ptr<platform::Switch> sw;
        std::shared_ptr<platform::Label> label;
        const char* off;
        const char* on;
    } cases[] = {
        {screen->emailKVTSpecialSwitch(), screen->emailKVTSpecialsTitleLabel(),
         "Do not Email me KVT special offers and exclusive coupons", "Email me KVT special offers and exclusive coupons"},
        {screen->emailTodaysSpecialSwitch(), screen->emailTodaysSpecialTitleLabel(), "Do not Email me KVT Today's Special",
         "Email me Today's Special - best daily value"},
    };
    // Toggled twice, so both texts are seen whichever way the switch starts.
    for (const auto& c : cases) {
        c.sw->simulateToggle();
        EXPECT_EQ(c.label->text(), c.sw->isOn() ? c.on : c.off);
        c.sw->simulateToggle();
        EXPECT_EQ(c.label->text(), c.sw->isOn() ? c.on : c.off);
    }
    EXPECT_TRUE(screen->field(4)->isSecureTextEntry());
    // One switch governs both the password and its confirmation: field 4 and field 5 turn readable
    // together and are hidden together.
    screen->showPasswordSwitch()->simulateToggle();
    EXPECT_FALSE(screen->field(4)->isSecureTextEntry());
    EXPECT_FALSE(screen->field(5)->isSecureTextEntry());
    screen->showPasswordSwitch()->simulateToggle();
    EXPECT_TRUE(screen->field(5)->isSecureTextEntry());

    // A return URL with a leading "/" meets the site at one "/"; no question without "TouchIDAvailable".
    platform::UserDefaults::standard().remove("TouchIDAvailable");
    screen->handleAnswer(parse(R"({"success":true,"CustomerId":"1","ReturnUrl":"/article/Terms/29"})"), std::nullopt);
    // The web page is expected once this alert has been answered.
    tapAlert(); // the congratulation
    auto web = top<WebViewController>(AppDelegate::kAccountTab);
    ASSERT_TRUE(web);
    EXPECT_EQ(web->mURL(), sampleServer().apiBase() + "/article/Terms/29");
    // The form itself is no longer on the stack: the first screen and the web page make 2.
    EXPECT_EQ(depth(AppDelegate::kAccountTab), 2u) << "the web page over the stack's first screen";
    EXPECT_TRUE(platform::UserDefaults::standard().boolValue("firstTimeTouch")) << "Touch ID still to offer";
}

TEST_F(OlderScreensTest, BackFromCreateAccountGoesToTheRoot) {
    auto login = push<LoginViewController>();
    login->createAccountButtonTapped();
    ASSERT_TRUE(top<CreateAccountViewController>(AppDelegate::kAccountTab));
    // One step back has to leave a depth of 1, so the sign-in screen that led to the form is not
    // met on the way.
    selected()->popViewController(false);
    EXPECT_EQ(depth(AppDelegate::kAccountTab), 1u);
}

TEST_F(OlderScreensTest, ChangePasswordSwitchAndPrivacyNote) {
    auto screen = push<ChangePasswordViewController>();
    // Fields 0 to 2 are the current, new and confirmed password. The hint in field 3 stays empty,
    // to show that the switch does not write into it.
    for (int i = 0; i < 3; ++i) screen->field(i)->setText("Some-Pass-1");
    screen->showPasswordSwitch()->simulateToggle();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(screen->field(i)->isSecureTextEntry()) << i;
    EXPECT_TRUE(screen->field(3)->text().empty());
    // Revealing the text must not empty the field.
    EXPECT_EQ(screen->field(0)->text(), "Some-Pass-1");
    screen->showPasswordSwitch()->simulateToggle();
    EXPECT_TRUE(screen->field(0)->isSecureTextEntry());

    EXPECT_EQ(screen->privacyTextView()->text().rfind("Your privacy and security are important to us.", 0), 0u);
    ASSERT_FALSE(screen->privacyTextView()->gestureRecognizers().empty());
    // The note opens the privacy page through a tap recognizer on the text itself.
    std::dynamic_pointer_cast<platform::TapGestureRecognizer>(screen->privacyTextView()->gestureRecognizers().front())
        ->simulateTap();
    auto web = top<WebViewController>(AppDelegate::kAccountTab);
    ASSERT_TRUE(web);
    EXPECT_EQ(web->mURL(), KVTConstants::ArticleConstants::privacyPolicyURL());
    EXPECT_EQ(web->title(), "Privacy and Security");
}

// The form leaves its stack as the success is shown; the answer still takes
// the shopper to SHOP.
TEST_F(OlderScreensTest, ChangeEmailSuccessGoesToShop) {
    signInOnSampleSite();
    // A weak reference together with the inner scope keeps the test from holding the form alive. A
    // strong one here would make the later check of expired() fail.
    std::weak_ptr<ChangeEmailViewController> weak;
    {
        auto screen = push<ChangeEmailViewController>();
        weak = screen;
        screen->emailTextField()->setText("renamed@kvt.test");
        screen->reenterEmailTextField()->setText("renamed@kvt.test");
        screen->saveButtonTapped();
    }
    // The form may already be gone, so the test waits for the alert and asks the form nothing.
    ASSERT_TRUE(waitFor([&] { return AlertCenter::shared().top() != nullptr; }));
    drainNetwork();
    EXPECT_EQ(lastAlertMessage(), "Email successfully updated.");
    EXPECT_EQ(depth(AppDelegate::kAccountTab), 1u);
    EXPECT_TRUE(weak.expired()) << "the form has gone";
    tapAlert();
    // The form had gone before the tap, so the step to SHOP must not depend on it still existing.
    EXPECT_EQ(tabs().selectedIndex(), AppDelegate::kShopTab);
    EXPECT_FALSE(AlertCenter::shared().top());
}

TEST_F(OlderScreensTest, SecuritySettingsSwitch) {
    auto& defaults = platform::UserDefaults::standard();
    collectorIds();
    // No Touch ID on the device: off whatever the older switch says.
    defaults.remove("TouchIDAvailable");
    defaults.set("TouchIDEnabled", Value(true));
    // The stored switch is on, but without the device flag the screen has to show it off.
    EXPECT_FALSE(push<SecuritySettingsViewController>()->touchIDSwitch()->isOn());
    selected()->popToRootViewController(false);

    defaults.set("TouchIDAvailable", Value(true));
    Helpers::savePassword("Sample-Pass-2024");
    auto screen = push<SecuritySettingsViewController>();
    EXPECT_TRUE(screen->touchIDSwitch()->isOn());
    drainNetwork();
    // Collector tags add up over the test, so later counts are compared with this one.
    const std::size_t disabledTags = collectorTagsWith("SecuritySetting-_-Disabled");
    screen->touchIDSwitch()->simulateToggle();
    drainNetwork();
    // Switching off stores false and keeps the saved password, so Touch ID can be turned on again
    // later.
    EXPECT_EQ(defaults.object("TouchIDEnabled"), Value(false));
    EXPECT_EQ(Helpers::retrievePassword(), "Sample-Pass-2024") << "the saved password stays";
    EXPECT_EQ(collectorTagsWith("SecuritySetting-_-Disabled"), disabledTags + 1);

    // On: the sign-in takes over; back without signing in changes nothing.
    screen->touchIDSwitch()->simulateToggle();
    auto login = top<LoginViewController>(AppDelegate::kAccountTab);
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->securitySettings);
    EXPECT_FALSE(login->showAll);
    selected()->popViewController(false);
    EXPECT_EQ(defaults.object("TouchIDEnabled"), Value(false));
    selected()->popToRootViewController(false);
    // The abandoned switch may have been left on in the old screen; a new one has to show what is
    // stored.
    EXPECT_FALSE(push<SecuritySettingsViewController>()->touchIDSwitch()->isOn()) << "the stored state";
}

// The answered Touch ID offer reports the security-setting click; the modal
// page view belongs to the fingerprint prompt, not to the offer.
TEST_F(OlderScreensTest, TouchIdOfferTags) {
    auto& defaults = platform::UserDefaults::standard();
    // With both flags set, a successful sign-in is followed by the Touch ID offer.
    defaults.set("TouchIDAvailable", Value(true));
    defaults.set("firstTimeTouch", Value(true));
    collectorIds();
    auto login = push<LoginViewController>();
    drainNetwork();
    // The starting counts of two kinds of tag; the checks below compare with them.
    const std::size_t modal = collectorTagsWith("SignIn-_-TouchID-_-NA"), abIds = collectorTagsWith("pv_a5=");
    login->emailAddressOrPhoneNumberField()->setText("shopper@kvt.test");
    login->handleLoginAnswer(parse(R"({"success":true,"ReturnUrl":"/"})"), std::nullopt);
    drainNetwork();
    EXPECT_EQ(collectorTagsWith("SignIn-_-TouchID-_-NA"), modal) << "no modal page view for the offer";
    // In these alerts button 0 is the "No" and button 1 the "Yes".
    tapAlert(1); // Yes
    drainNetwork();
    EXPECT_EQ(collectorTagsWith("SecuritySetting-_-cm_re%3DTouchID-_-SecureSignIn-_-Yes"), 1u);
    EXPECT_EQ(collectorTagsWith("pv_a5="), abIds) << "no A/B id";

    // The next visit, signed out with Touch ID on, asks for the finger: that
    // prompt has the modal page view. (The ACCOUNT pane's sign-in takes the
    // remembered account over as it appears, so it is remembered again after.)
    tabs().setSelectedIndex(AppDelegate::kAccountTab);
    loop().runUntilIdle();
    Helpers::saveAccount("shopper@kvt.test");
    // The reader has to be ready before the push, because the sign-in screen asks for the finger
    // as it appears.
    platform::Biometrics::shared().configure(true);
    push<LoginViewController>();
    drainNetwork();
    EXPECT_TRUE(platform::Biometrics::shared().isPrompting());
    EXPECT_EQ(collectorTagsWith("pi=TABLETAPP%7CModal%3A%20TouchID&"), 1u);
    EXPECT_EQ(collectorTagsWith("SignIn-_-TouchID-_-NA"), modal + 1);
    // Ends the open prompt, as this fixture does not reset the reader between tests.
    platform::Biometrics::shared().reset();
}

// While the keyboard is up each older form holds a recognizer on its view,
// and a tap on the empty space beside the fields ends the editing.
TEST_F(OlderScreensTest, ATapBesideTheFieldsPutsTheKeyboardAway) {
    // Runs the same steps on any form: no recognizer before editing, attached while the keyboard
    // is up, removed after the tap. An ASSERT in it leaves just this call, so the other forms are
    // still checked.
    auto check = [&](const char* form, const std::shared_ptr<platform::ViewController>& screen,
                     const std::shared_ptr<platform::TextField>& field,
                     const std::shared_ptr<platform::TapGestureRecognizer>& tap) {
        // Looks the recognizer up anew at each call, since the list changes as the keyboard comes
        // and goes.
        const auto attached = [&] {
            const auto& all = screen->view()->gestureRecognizers();
            return std::find(all.begin(), all.end(), tap) != all.end();
        };
        ASSERT_TRUE(tap) << form;
        EXPECT_FALSE(attached()) << form;
        ASSERT_TRUE(field->simulateBeginEditing()) << form;
        EXPECT_TRUE(attached()) << form;
        // The text dump of the screen has to agree with the responder about the keyboard, so both
        // are checked before and after the tap.
        EXPECT_NE(platform::describeScreen().find("Keyboard up"), std::string::npos) << form;
        EXPECT_TRUE(platform::touchEmptySpace(screen->view())) << form;
        EXPECT_FALSE(field->isFirstResponder()) << form;
        EXPECT_FALSE(platform::Responder::isKeyboardVisible()) << form;
        EXPECT_FALSE(attached()) << form << ": gone with the keyboard";
        EXPECT_EQ(platform::describeScreen().find("Keyboard up"), std::string::npos) << form;
    };
    auto hint = push<ShowHintViewController>();
    // The form's own recognizer is handed in, so the check is for this very object and not for
    // some recognizer on the view.
    check("hint", hint, hint->passwordField(), hint->tapRecognizer());
    auto create = push<CreateAccountViewController>();
    check("create account", create, create->field(5), create->tapRecognizer());
    auto password = push<ChangePasswordViewController>();
    check("change password", password, password->field(3), password->tapRecognizer());
    auto email = push<ChangeEmailViewController>();
    check("change e-mail", email, email->reenterEmailTextField(), email->tapRecognizer());
}

// The older forms' panels are rounded and clip to their corners, and each
// holds its form's rows.
TEST_F(OlderScreensTest, FormPanelsAreRounded) {
    auto login = push<LoginViewController>();
    auto hint = push<ShowHintViewController>();
    auto noHint = push<NoHintViewController>();
    auto security = push<SecuritySettingsViewController>();
    auto password = push<ChangePasswordViewController>();
    auto email = push<ChangeEmailViewController>();
    // Loading and layout settle here before the frames are measured.
    drainNetwork();
    struct Panel {
        const char* name;
        std::shared_ptr<platform::View> panel;
        // A view the panel must contain, or null where just the panel's own shape is checked.
        std::shared_ptr<platform::View> inside;
    } panels[] = {
        {"sign-in", login->secureAccountSigninView(), login->passwordField()},
        {"create account", login->createAccountView(), nullptr},
        {"call to order", login->callToOrderView(), nullptr},
        {"hint", hint->signInView(), hint->passwordField()},
        {"no hint", noHint->noHintView(), noHint->header2()},
        {"security", security->securitySettingsView(), security->touchIDSwitch()},
        {"change password", password->changePasswordView(), password->field(3)},
        {"change e-mail", email->changeEmailView(), email->reenterEmailTextField()},
    };
    for (const auto& p : panels) {
        ASSERT_TRUE(p.panel) << p.name;
        EXPECT_EQ(p.panel->cornerRadius(), 5) << p.name;
        EXPECT_TRUE(p.panel->clipsToBounds()) << p.name;
        if (p.inside) {
            EXPECT_TRUE(p.inside->isDescendantOf(*p.panel)) << p.name;
            const platform::Rect in = p.inside->frame(), bounds = p.panel->bounds();
            // The lower edge is the top plus the height: a row at 300 with a height of 30 needs a
            // panel of at least 330.
            EXPECT_LE(in.y + in.height, bounds.height) << p.name << ": within the panel";
        }
    }
}

// The create form's scroll views and the offsets that bring the lower fields
// above the keyboard, by device and the way it is held.
TEST_F(OlderScreensTest, CreateAccountScrollsLowerFieldsIntoSight) {
    using platform::Orientation;
    // The device object is shared by the process, so model name, idiom and orientation are put
    // back at the end of their part of the test.
    auto& device = platform::Device::current();
    auto screen = push<CreateAccountViewController>();
    const double width = screen->view()->bounds().width;
    // Upright, the inner scroll view's content is half the screen's width by a fixed 620, and the
    // outer one has no content size at all.
    EXPECT_EQ(screen->scrollView()->contentSize(), (platform::Size{width / 2, 620}));
    EXPECT_EQ(screen->scrollViewPAD()->contentSize(), platform::Size{}) << "upright: nothing to scroll";
    for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>>{screen->scrollView(), screen->createAccountView()}) {
        EXPECT_EQ(v->cornerRadius(), 5);
        EXPECT_TRUE(v->clipsToBounds());
    }
    EXPECT_EQ(screen->passwordStrengthMeterView()->progress(), 0);
    EXPECT_TRUE(screen->createAccountView()->isDescendantOf(*screen->scrollView()));
    EXPECT_NE(platform::describeScreen().find("progress 0\n"), std::string::npos);

    // Held sideways the tablet's scroll view takes half the panel again.
    device.setOrientation(Orientation::LandscapeLeft);
    // Called by hand because the content sizes are worked out in this method from how the device
    // is held at that moment.
    screen->setupScrolling();
    // With a panel 600 high, for example, the content becomes 900 high.
    EXPECT_EQ(screen->scrollViewPAD()->contentSize(),
              (platform::Size{screen->view()->bounds().width, 1.5 * screen->createAccountView()->frame().height}));
    // This model name gives the full width and a height of 640 instead.
    device.setModelName("iPhone 4");
    screen->setupScrolling();
    EXPECT_EQ(screen->scrollView()->contentSize(), (platform::Size{screen->view()->bounds().width, 640}));
    // Takes the model name away again, so that the cases below depend on idiom and orientation
    // alone.
    device.setModelName(std::nullopt);
    device.setOrientation(Orientation::Portrait);
    selected()->popToRootViewController(false);

    // The tablet leaves field 4 in place upright but moves for field 3 when held sideways. The
    // phone stays for field 3 and moves for field 5 even upright. The hint on an upside-down
    // tablet is the one case that moves and does not return.
    const struct {
        platform::Idiom idiom;
        Orientation held;
        int field; // 0 first name ... 6 hint
        bool scrolls, backAtZero;
    } cases[] = {
        {platform::Idiom::Tablet, Orientation::Portrait, 4, false, true},
        {platform::Idiom::Tablet, Orientation::LandscapeLeft, 3, true, true},
        {platform::Idiom::Tablet, Orientation::LandscapeRight, 0, false, true},
        {platform::Idiom::Tablet, Orientation::PortraitUpsideDown, 6, true, false},
        {platform::Idiom::Phone, Orientation::Portrait, 3, false, true},
        {platform::Idiom::Phone, Orientation::Portrait, 5, true, true},
    };
    for (const auto& c : cases) {
        // Idiom and orientation are set before the push, so that the new form is set up for them.
        device.setIdiom(c.idiom);
        device.setOrientation(c.held);
        auto form = push<CreateAccountViewController>();
        // The target is the same whichever lower field is edited: 40 above the top of field 4, so
        // a field at 300 gives an offset of 260.
        const double point = form->field(4)->frame().y - 40;
        // At 0 a form that scrolled could not be told from one that did not.
        ASSERT_GT(point, 0);
        form->field(c.field)->simulateBeginEditing();
        EXPECT_EQ(form->scrollView()->contentOffset(), (platform::Point{0, c.scrolls ? point : 0})) << c.field;
        form->field(c.field)->resignFirstResponder();
        // The "||" binds tighter than "?:", so this expects 0 unless the form scrolled and is one
        // that stays put.
        EXPECT_EQ(form->scrollView()->contentOffset().y, c.backAtZero || !c.scrolls ? 0 : point) << c.field;
        selected()->popToRootViewController(false);
    }
    device.setIdiom(platform::Idiom::Tablet);
    device.setOrientation(Orientation::Portrait);
}

// Both older meters are bars with a fraction and a tint; the strength text
// keeps its own colour.
TEST_F(OlderScreensTest, StrengthMetersFillAndTint) {
    // Replaces the estimator with one that takes the first digit as the score: "3abcdefg" scores
    // 3. The letters after it bring the password to the wanted length.
    PasswordStrengthEstimator::setEstimator([](const std::string& text) { return text[0] - '0'; });
    const platform::Color red = platform::Color::rgba(1, 0, 0);
    // Scores 0 to 4 fill the bar to 0.05, 0.25, 0.5, 0.75 and 1. Length overrides the score,
    // differently by form: "4abcd" gives an empty bar and "Invalid Password" on the create form,
    // while the seven characters of "4abcdef" give 0.05 and the minimum length on the other.
    const struct {
        bool create;
        const char* typed;
        double progress;
        platform::Color tint;
        const char* title;
    } cases[] = {
        {true, "0abcdefg", 0.05, red, "Very Weak Password"},
        {true, "1abcdefg", 0.25, platform::Color::rgba(1, 0.5, 0), "Weak Password"},
        {true, "2abcdefg", 0.5, platform::Color::rgba(1, 1, 0), "Reasonable Password"},
        {true, "4abcd", 0, red, "Invalid Password"},
        {false, "3abcdefg", 0.75, platform::Color::rgba(0, 1, 0), "Strong Password"},
        {false, "4abcdefg", 1.0, platform::Color::rgba(0, 1, 1), "Very Strong Password"},
        {false, "4abcdef", 0.05, red, "Minimum 8 characters"},
    };
    auto create = push<CreateAccountViewController>();
    auto change = std::make_shared<ChangePasswordViewController>();
    // This form's view is loaded but not pushed, so the create form stays on top for the screen
    // dump at the end.
    change->loadViewIfNeeded();
    for (const auto& c : cases) {
        auto field = c.create ? create->field(4) : change->field(1);
        auto meter = c.create ? create->passwordStrengthMeterView() : change->passwordStrengthMeterView();
        auto title = c.create ? create->passwordStrengthTitleLabel() : change->passwordStrengthTitleLabel();
        field->setText("");
        // Typed and not set, so that the meter is updated as it would be by editing.
        field->simulateTyping(c.typed);
        EXPECT_DOUBLE_EQ(meter->progress(), c.progress) << c.typed;
        EXPECT_EQ(meter->progressTintColor(), c.tint) << c.typed;
        EXPECT_EQ(title->text(), c.title) << c.typed;
        EXPECT_EQ(title->textColor(), platform::Color::black()) << c.typed;
    }
    // Emptied: the bar drops to nothing, the text stays.
    while (!change->field(1)->text().empty()) change->field(1)->simulateDeleteBackward();
    EXPECT_EQ(change->passwordStrengthMeterView()->progress(), 0);
    // The title still belongs to the last password typed into this form, "4abcdef".
    EXPECT_EQ(change->passwordStrengthTitleLabel()->text(), "Minimum 8 characters");

    create->field(4)->setText("");
    create->field(4)->simulateTyping("1abcdefg");
    create->field(4)->resignFirstResponder();
    // The dump names the tint: red 1, green 0.5, blue 0 appears as orange.
    EXPECT_NE(platform::describeScreen().find("progress 0.25 orange\n"), std::string::npos) << platform::describeScreen();
    PasswordStrengthEstimator::setEstimator(nullptr);
}

// A changed password is the saved one afterwards, also when none was saved;
// blanks around it are not part of it.
TEST_F(OlderScreensTest, ChangedPasswordIsSavedEvenWhenNoneWas) {
    signInOnSampleSite();
    Helpers::deletePassword();
    // Makes sure the password found at the end can have come just from the change.
    ASSERT_FALSE(Helpers::retrievePassword());
    auto screen = push<ChangePasswordViewController>();
    // In field order: current, new, confirmation and hint. The leading blank in the second and
    // third must be missing from the saved password.
    const char* typed[] = {"Sample-Pass-2024", " Fresh-Pass-2025", " Fresh-Pass-2025", ""};
    for (int i = 0; i < 4; ++i) screen->field(i)->setText(typed[i]);
    screen->saveButtonTapped();
    // The save goes to the server, so the test waits for its answer to raise the alert.
    ASSERT_TRUE(waitFor([&] { return AlertCenter::shared().top() != nullptr; }));
    EXPECT_EQ(lastAlertMessage(), "Your password has been successfully updated.");
    EXPECT_EQ(Helpers::retrievePassword(), "Fresh-Pass-2025");
    tapAlert();
}

} // namespace
