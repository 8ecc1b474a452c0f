/*
 * Builds and runs the older account forms: password hint, e-mail notice, Touch ID setting,
 * registration, password change and e-mail change. loadView lays out the controls, viewDidLoad
 * fills and wires them, and the button handlers check the entries before posting them. The form
 * requests keep their screen alive, clear pending_ on completion and pass the answer to a handler
 * that shows an alert or changes the navigation stack. Tagged alerts return through
 * clickedButtonAtIndex, or through showAlertThen when the screen leaves before the answer.
 */
#include "Account/OlderAccountScreens.h"

#include <algorithm>
#include <cctype>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "Account/LoginViewController.h"
#include "Analytics/CoreMetrics.h"
#include "Features/Account/KVTConstants.h"
#include "Features/Account/KVTFacadeUser.h"
#include "Features/Account/KVTViews.h"
#include "Features/Account/PasswordStrength.h"
#include "Foundation/CookieHelper.h"
#include "Foundation/Helpers.h"
#include "Foundation/UIColor+HexString.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Localization.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TabBarController.h"
#include "Shell/AppDelegate.h"
#include "Shell/KVTFacadeAppDelegate.h"
#include "Shell/PushController.h"
#include "Shell/WebViewController.h"

using platform::Value;
namespace oa = olderaccount;

// ---- Shared pieces -----------------------------------------------------------------------

namespace kvtolder {

// The name, fraction and tint tables share one index, so a new level has to be added to all three.
// Out-of-range levels are clamped: -1 reads as 0 and 7 as 4.
const char* strengthName(int level) {
    static const char* names[] = {"Very Weak Password", "Weak Password", "Reasonable Password", "Strong Password",
                                  "Very Strong Password"};
    return names[std::clamp(level, 0, 4)];
}

// The lowest level still fills a twentieth of the bar, which sets a weak password apart from an
// empty field at 0.
double strengthFraction(int level) {
    static const double fractions[] = {0.05, 0.25, 0.5, 0.75, 1.0};
    return fractions[std::clamp(level, 0, 4)];
}

platform::Color strengthTint(int level) {
    static const platform::Color tints[] = {
        platform::Color::rgba(1, 0, 0), platform::Color::rgba(1, 0.5, 0), platform::Color::rgba(1, 1, 0),
        platform::Color::rgba(0, 1, 0), platform::Color::rgba(0, 1, 1)};
    return tints[std::clamp(level, 0, 4)];
}

// Counts graphemes, not bytes, so an accented letter counts as one. Both ends are included: 6 and
// 69 pass, 5 and 70 do not.
bool passesLengthRule(const std::string& password) {
    const std::size_t n = kvtGraphemeCount(password);
    return n >= 6 && n <= 69;
}

// Strips everything but digits and formats from scratch, so the result can be fed back in after
// the next keystroke. "5551234567" becomes "(555)123-4567", "555123" becomes "(555)123" and "555"
// stays as it is.
std::string formatPhone(const std::string& typed) {
    std::string digits;
    for (char c : typed)
        if (c >= '0' && c <= '9') digits += c;
    const std::size_t n = digits.size();
    if (n == 0) return "";
    // Up to ten digits, or eleven starting with 1, are formatted; longer input comes back as bare
    // digits.
    if (!(n < 11 || (n == 11 && digits[0] == '1'))) return digits;
    std::string out;
    std::size_t at = 0;
    if (n >= 4) {
        out += "(" + digits.substr(0, 3) + ")";
        at = 3;
        // The dash waits for a seventh digit: with six digits n - at is 3, so the last three
        // follow the bracket directly.
        if (n - at > 3) {
            out += digits.substr(3, 3) + "-";
            at = 6;
        }
    }
    return out + digits.substr(at);
}

bool validateEmail(const std::string& text, int maxTop) {
    const std::string pattern = "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2," + std::to_string(maxTop) + "}";
    UErrorCode status = U_ZERO_ERROR;
    icu::RegexMatcher matcher(icu::UnicodeString::fromUTF8(pattern), icu::UnicodeString::fromUTF8(text), 0, status);
    // A pattern or matcher that could not be set up counts as an invalid address.
    if (U_FAILURE(status)) return false;
    // matches() must cover the whole text, so a valid address with a space before or after it
    // fails; trim first where that should be allowed.
    const bool matched = matcher.matches(status);
    return U_SUCCESS(status) && matched;
}

std::string trimmed(const std::string& text) {
    const char* space = " \t\r\n\f\v";
    const auto first = text.find_first_not_of(space);
    // Text made of white space alone ends here; otherwise first would be npos and substr would
    // throw. Inner spaces are kept: " a b " gives "a b".
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

} // namespace kvtolder

namespace {

void selectShop() {
    if (auto app = AppDelegate::sharedInstance())
        if (auto tabs = app->mTabBarController()) tabs->setSelectedIndex(AppDelegate::kShopTab);
}

std::string deviceScreenName(const char* cls) {
    return std::string(platform::Device::current().isTablet() ? "iPad:" : "iPhone:") + cls;
}

// Leaving by the back action takes the stack to its root.
void popToRootWhenLeaving(platform::ViewController& screen) {
    // Meant for viewWillDisappear, which also runs when another screen is pushed on top. A screen
    // still in the stack is merely covered and nothing happens; one that is missing from it has
    // been popped, and the rest of the stack follows.
    auto nav = screen.navigationController();
    if (!nav) return;
    const auto& stack = nav->viewControllers();
    if (std::find(stack.begin(), stack.end(), screen.shared_from_this()) == stack.end())
        nav->popToRootViewController(false);
}

void styleOlder(platform::View& view) { view.setBackgroundColor(UIColor::colorFromHexString("#d3d3d3")); }

void pageView(const char* pageId, const char* pv_a7, const std::optional<std::string>& viewStyle) {
    CoreMetrics::throwPageViewTagForPageIDWithUL(std::string(pageId), std::string("Account"), std::string(pv_a7),
                                                 viewStyle, std::nullopt);
}

} // namespace

// ---- Hint screens ------------------------------------------------------------------------

void ShowHintViewController::loadView() {
    RootViewController::loadView();
    setTitle("Password Hint");
    using Self = ShowHintViewController;
    using kvtviews::Column;
    // The fill callback runs inside addPanel, so capturing locals by reference is fine and the
    // member controls are set when the call returns.
    signInView_ = oa::addPanel(*view(), 80, [&](Column& column) {
        column.label("Your Password Hint");
        // Created empty and filled in viewDidLoad from the hint the opener supplied.
        hintLabel_ = column.label("");
        passwordField_ = column.textField("Password", 1, true);
        showPasswordSwitch_ = column.switchRow("Show Password", kvtviews::action(*this, &Self::switchTapped), &switchLabel_);
        column.button("Sign In", kvtviews::action(*this, &Self::signInButtonTapped));
    });
    // Placed from the first panel's final frame, so it has to be built after signInView_.
    resetPasswordView_ = oa::addPanel(*view(), oa::below(*signInView_), [&](Column& column) {
        column.label("Hint not helping?");
        emailPasswordLabel_ = column.label("");
        column.button("Create New Password", kvtviews::action(*this, &Self::createPasswordButtonTapped));
    });
}

void ShowHintViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    setScreenName(deviceScreenName("ShowHintViewController"));
    styleOlder(*view());
    oa::roundPanel(*signInView_);
    passwordField_->setDelegate(self<platform::TextFieldDelegate>());
    // The observer keeps this callback, so a strong pointer here would hold on to the screen; with
    // the weak one a tap after it has gone does nothing.
    tapRecognizer_ = oa::endEditingOnTapBeside(observerToken(), view(), [weak = weakSelf<ShowHintViewController>()] {
        if (auto self = weak.lock()) self->passwordField_->resignFirstResponder();
    });
    hintLabel_->setFont(platform::Font::boldSystemFont(16));
    hintLabel_->setTextAlignment(platform::TextAlignment::Center);
    // hint and accountName come from the opener and must be set before the view loads. If one is
    // unset, its label stays empty.
    if (hint) hintLabel_->setText(*hint);
    if (accountName) {
        platform::AttributedString text("We'll email you at ");
        platform::TextAttributes link;
        link.foregroundColor = platform::Color::rgba(0, 0, 1);
        text.append(*accountName, link);
        text.append(" so you can make a new password");
        emailPasswordLabel_->setAttributedText(text);
    }
}

void ShowHintViewController::viewDidAppear(bool animated) {
    RootViewController::viewDidAppear(animated);
    pageView("Show Hint", "ShowHint-_-TouchID-_-NA", std::string("0"));
}

bool ShowHintViewController::textFieldShouldReturn(platform::TextField& field) {
    field.resignFirstResponder();
    return true;
}

void ShowHintViewController::viewWillDisappear(bool animated) {
    RootViewController::viewWillDisappear(animated);
    // Going back from here skips the screens in between and ends at the root of the stack.
    popToRootWhenLeaving(*this);
}

void ShowHintViewController::switchTapped() {
    const bool show = showPasswordSwitch_->isOn();
    switchLabel_->setText(show ? "Hide Password" : "Show Password");
    passwordField_->setSecureTextEntry(!show);
    // Setting the same text again makes the field draw it in the new mode.
    if (!passwordField_->text().empty()) passwordField_->setText(passwordField_->text());
}

void ShowHintViewController::signInButtonTapped() {
    // An unset account name is handled like one that is too short. Nothing on this screen can edit
    // it, so the value from the opener decides.
    if (!accountName || kvtGraphemeCount(*accountName) < 3) {
        oa::showAlert(0, "Secure Account Sign In", "Please enter an email address or phone number.", {}, "OK");
        return;
    }
    if (kvtGraphemeCount(passwordField_->text()) < 8) {
        oa::showAlert(0, "Secure Account Sign In", "Invalid Password\nPlease enter a valid password.", {}, "OK");
        return;
    }
    // Checked after the entries, so faulty input still gets its alert while a second tap during a
    // request sends nothing.
    if (pending_) return;
    const std::string account = kvtolder::trimmed(*accountName);
    const std::string password = kvtolder::trimmed(passwordField_->text());
    // The password is copied out first. After a refused or failed sign-in it therefore has to be
    // typed again.
    passwordField_->setText("");
    pending_ = true;
    overlay_.show(*view());
    // The completion owns the screen until the answer arrives, so it can use members without
    // checking that the screen still exists.
    auto self = this->self<ShowHintViewController>();
    KVTNetworkingManager::request(std::string("signin"), "POST",
                                  Value::dictionary({{"emailAddress", account}, {"password", password}}), true, false,
                                  [self](const std::optional<KVTURLResponse>&, const Value& answer,
                                         const std::optional<KVTError>& error) {
                                      // Cleared before the handler runs, on success and on error
                                      // alike; otherwise the buttons would stay blocked.
                                      self->pending_ = false;
                                      self->handleSignInAnswer(answer, error);
                                  });
}

void ShowHintViewController::handleSignInAnswer(const Value& answer, const std::optional<KVTError>& error) {
    overlay_.hide();
    // A failed request is reported with its own text and the answer is not parsed; a refusal by
    // the site shows the first error field instead.
    if (error) {
        oa::showAlert(0, "Secure Account Sign In", error->localizedDescription, {}, "OK");
        return;
    }
    LoginData data = LoginData::initLoginDataWithDictonary(answer);
    if (!data.success) {
        oa::showAlert(0, "Secure Account Sign In", data.errorValue.value_or(""), {}, "OK");
        return;
    }
    // An unset returnUrl does not equal "/", so the selected tab then stays as it is.
    if (data.returnUrl == "/") selectShop();
    // This is the controller the screen sits on, so its own stack is cleared even when SHOP has
    // just been selected. The pop runs for every successful sign-in, whatever the returnUrl.
    if (auto nav = navigationController()) nav->popToRootViewController(false);
}

void ShowHintViewController::createPasswordButtonTapped() {
    // Shares pending_ with the sign-in button, so the two requests cannot run at the same time
    // from this screen.
    if (pending_) return;
    pending_ = true;
    overlay_.show(*view());
    auto self = this->self<ShowHintViewController>();
    KVTNetworkingManager::request(std::string("account/email-password"), "POST", Value(), true, false,
                                  [self](const std::optional<KVTURLResponse>&, const Value& answer,
                                         const std::optional<KVTError>& error) {
                                      self->pending_ = false;
                                      self->handleCreatePasswordAnswer(answer, error);
                                  });
}

void ShowHintViewController::handleCreatePasswordAnswer(const Value& answer, const std::optional<KVTError>& error) {
    overlay_.hide();
    // A refusal or a failed request never reads as a password on its way.
    const Value success = answer.isDictionary() ? answer.objectForKey("success") : Value();
    // Read apart from "success" because the confirmation names the address the site reports, not
    // accountName.
    const Value email = answer.isDictionary() ? answer.objectForKey("email") : Value();
    std::string message;
    // Stricter than the other answers: "success" must be a real boolean, so a number 1 or the text
    // "true" does not count, and without an e-mail string the message falls to the error branch.
    if (!error && success.isBool() && success.boolValue() && email.isString()) {
        message = "Your new password will be emailed to: " + email.asString();
    } else {
        const Value errors = answer.isDictionary() ? answer.objectForKey("errors") : Value();
        // Uses the first entry of "errors" if that is text, and the help desk message otherwise,
        // so the alert has something to say even after a failed request with no answer.
        message = oa::firstError(errors).value_or(KVTConstants::ErrorMessages::helpDesk());
    }
    // The technical description goes to the log, while the alert shows the message chosen above.
    if (error) platform::Console::log("Create password failed: " + error->description());
    oa::showAlert(0, "Create New Password", message, {}, "OK");
}

void NoHintViewController::loadView() {
    RootViewController::loadView();
    setTitle("Check Your Email");
    noHintView_ = oa::addPanel(*view(), 80, [&](kvtviews::Column& column) {
        column.label("We've sent you an email");
        header2_ = column.label("");
        column.button("Continue Shopping", kvtviews::action(*this, &NoHintViewController::continueShoppingButtonTapped));
    });
}

void NoHintViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    setScreenName(deviceScreenName("NoHintViewController"));
    styleOlder(*view());
    oa::roundPanel(*noHintView_);
    // Sent as soon as the view loads, without a tap. The completion captures nothing and only logs
    // an error, so the text below is set without waiting for the outcome.
    KVTNetworkingManager::request(std::string("account/email-password"), "POST", Value(), true, false,
                                  [](const std::optional<KVTURLResponse>&, const Value&, const std::optional<KVTError>& e) {
                                      if (e) platform::Console::log("Reset e-mail failed: " + e->description());
                                  });
    platform::AttributedString text("Go back and check your ");
    platform::TextAttributes link;
    link.foregroundColor = platform::Color::rgba(0, 0, 1);
    // A missing account name leaves the gap in the sentence empty.
    text.append(accountName.value_or(""), link);
    text.append(" inbox and follow the instructions to reset your password");
    header2_->setAttributedText(text);
}

void NoHintViewController::viewDidAppear(bool animated) {
    RootViewController::viewDidAppear(animated);
    pageView("No Hint", "NoHint-_-Account-_-TouchID-_-NA", std::string("0"));
}

void NoHintViewController::viewWillDisappear(bool animated) {
    RootViewController::viewWillDisappear(animated);
    popToRootWhenLeaving(*this);
}

void NoHintViewController::continueShoppingButtonTapped() {
    // Clears this screen's own stack before the tab changes, so returning to this tab later shows
    // its root.
    if (auto nav = navigationController()) nav->popToRootViewController(false);
    selectShop();
}

// ---- Security settings -------------------------------------------------------------------

void SecuritySettingsViewController::loadView() {
    RootViewController::loadView();
    setTitle("Security Settings");
    securitySettingsView_ = oa::addPanel(*view(), 80, [&](kvtviews::Column& column) {
        column.label("Security Settings");
        column.label("Enable Touch ID to make sign-in even easier.\nWith Touch ID enabled you can easily sign in to "
                     "your account with just your fingertip.");
        touchIDSwitch_ = column.switchRow("Enable Touch ID",
                                          kvtviews::action(*this, &SecuritySettingsViewController::touchIDSwitchTapped));
    });
}

void SecuritySettingsViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    setScreenName(std::string("Security Settings"));
    styleOlder(*view());
    oa::roundPanel(*securitySettingsView_);
    // The switch starts from both stored keys: with "TouchIDAvailable" off it shows off, even if
    // "TouchIDEnabled" is on.
    touchIDSwitch_->setOn(oa::touchIDOn(), true);
}

void SecuritySettingsViewController::viewWillAppear(bool animated) {
    RootViewController::viewWillAppear(animated);
    pageView("Security Setting", "", std::string("0"));
}

void SecuritySettingsViewController::viewWillDisappear(bool animated) {
    RootViewController::viewWillDisappear(animated);
    popToRootWhenLeaving(*this);
}

void SecuritySettingsViewController::touchIDSwitchTapped() {
    const bool on = touchIDSwitch_->isOn();
    CoreMetrics::throwManualLinkClickTagForPageID(std::string("TouchID"), URLManager::sharedInstance().apiserver(),
                                                  std::string("TouchID"), std::string("TouchID"),
                                                  std::string("SecuritySetting"),
                                                  std::string(on ? "Enabled" : "Disabled"));
    // Turning the switch on stores nothing here. It hands over to the sign-in screen, marked by
    // securitySettings; turning it off needs no sign-in and is written at once.
    if (on) {
        touchIDSwitch_->setOn(true, false);
        auto login = std::make_shared<LoginViewController>();
        login->securitySettings = true;
        // This screen stays in the stack under the sign-in screen, so its viewWillDisappear does
        // not pop to the root.
        if (auto nav = navigationController()) nav->pushViewController(login, false);
        return;
    }
    touchIDSwitch_->setOn(false, true);
    // Only "TouchIDEnabled" is cleared. "TouchIDAvailable" keeps its value, and touchIDOn() is
    // false because it needs both.
    oa::setFlag(oa::kTouchIDEnabled, false);
}

// ---- Create account ----------------------------------------------------------------------

void CreateAccountViewController::loadView() {
    RootViewController::loadView();
    setTitle("Create Account");
    using Self = CreateAccountViewController;
    // The form panel scrolls inside the phone's scroll view, which sits in the
    // one a tablet scrolls in landscape.
    const platform::Rect bounds = view()->bounds();
    const unsigned flexible = platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight;
    scrollViewPAD_ = std::make_shared<platform::ScrollView>(bounds);
    scrollViewPAD_->setAutoresizingMask(flexible);
    view()->addSubview(scrollViewPAD_);
    scrollView_ = std::make_shared<platform::ScrollView>(bounds);
    scrollView_->setAutoresizingMask(flexible);
    scrollViewPAD_->addSubview(scrollView_);
    // Starts with the full bounds so that the rows have a width; its real height is set once they
    // are laid.
    createAccountView_ = std::make_shared<platform::View>(bounds);
    createAccountView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    scrollView_->addSubview(createAccountView_);
    kvtviews::Column column(*createAccountView_);
    column.label("Create Account");
    const char* placeholders[] = {"First Name", "Last Name",        "Email Address", "Phone Number",
                                  "Password",   "Confirm Password", "Password Hint (optional)"};
    // The index fixes each field's meaning for the rest of the class: 0 and 1 names, 2 e-mail, 3
    // phone, 4 password, 5 confirmation, 6 hint. Validation, scrolling and alert tags rely on this
    // order, so change them together.
    for (int i = 0; i < 7; ++i) {
        fields_[i] = column.textField(placeholders[i], i + 1, i == 4 || i == 5,
                                      i == 2   ? platform::KeyboardType::EmailAddress
                                      : i == 3 ? platform::KeyboardType::PhonePad
                                               : platform::KeyboardType::Default);
        // Puts the strength text and meter between the password and its confirmation.
        if (i == 4) {
            strengthTitle_ = column.label("");
            meter_ = column.progressBar();
        }
    }
    showPasswordSwitch_ = column.switchRow("Show Password", kvtviews::action(*this, &Self::showPasswordSwitchTapped));
    specialSwitch_ = column.switchRow("Email me KVT special offers and exclusive coupons",
                                      kvtviews::action(*this, &Self::emailKVTSpecialSwitchTapped), &specialTitle_);
    todaySwitch_ = column.switchRow("Email me Today's Special - best daily value",
                                    kvtviews::action(*this, &Self::emailTodaysSpecialSwitchTapped), &todayTitle_);
    column.button("Create Account", kvtviews::action(*this, &Self::createAccountButtonTapped));
    createAccountView_->setFrame({0, 0, bounds.width, column.bottom()});
}

void CreateAccountViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto nav = navigationController();
    // The congratulation is skipped when the stack's root is a web page, and the flow then goes
    // straight to the Touch ID step. With no navigation controller or an empty stack it is shown.
    showMessage_ = !(nav && !nav->viewControllers().empty() &&
                     std::dynamic_pointer_cast<WebViewController>(nav->viewControllers().front()));
    setScreenName(deviceScreenName("CreateAccountViewController"));
    styleOlder(*view());
    for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>>{createAccountView_, scrollView_}) {
        v->setCornerRadius(5);
        v->setClipsToBounds(true);
    }
    meter_->setProgress(0);
    // The delegate drives three things here: the return-key chain, phone formatting with the
    // strength meter, and scrolling on focus.
    for (const auto& f : fields_) f->setDelegate(self<platform::TextFieldDelegate>());
    tapRecognizer_ = oa::endEditingOnTapBeside(observerToken(), view(), [weak = weakSelf<CreateAccountViewController>()] {
        if (auto self = weak.lock()) oa::endEditing(*self->view());
    });
    scrollView_->setScrollEnabled(true);
    // Half the visible width can never exceed it, so the form scrolls vertically and not sideways.
    scrollView_->setContentSize({scrollView_->bounds().width / 2, 620});
}

void CreateAccountViewController::viewDidAppear(bool animated) {
    RootViewController::viewDidAppear(animated);
    // Done on each appearance, because the sizes and the orientation it reads may have changed
    // since the view loaded.
    setupScrolling();
    pageView("Create Account", "CreateAccount-_-TouchID-_-NA", std::nullopt);
}

void CreateAccountViewController::setupScrolling() {
    const std::string model = platform::Device::current().modelName();
    const double width = view()->bounds().width;
    if (model == "iPhone 4") {
        scrollView_->addSubview(createAccountView_);
        scrollView_->setScrollEnabled(true);
        scrollView_->setContentSize({width, 640});
    }
    // Only a tablet in landscape gets this room in the outer scroll view: a form 600 high gives a
    // content height of 900.
    if (model.find("iPad") != std::string::npos &&
        platform::Device::isLandscape(platform::Application::shared().statusBarOrientation()))
        scrollViewPAD_->setContentSize({width, 1.5 * createAccountView_->frame().height});
}

// Works out the offset once and remembers it in the caller's member; a default point means not yet
// worked out. With the password field at y 260 the result is {0, 220}, which leaves 40 above that
// field. Later layout changes do not move a remembered point.
platform::Point CreateAccountViewController::scrollPoint(platform::Point& kept) const {
    if (kept == platform::Point{}) kept = {0, fields_[4]->frame().y - 40};
    return kept;
}

// Lower fields scroll up out of the keyboard's way: on a phone the passwords
// and the hint, on a tablet held any way but upright the phone field too.
void CreateAccountViewController::textFieldDidBeginEditing(platform::TextField& field) {
    // For a field that is not part of the form i ends at 7, outside both ranges below, so nothing
    // scrolls.
    int i = 0;
    while (i < 7 && fields_[i].get() != &field) ++i;
    if (!platform::Device::current().isTablet()) {
        if (i >= 4 && i <= 6) scrollView_->setContentOffset(scrollPoint(scrollPointForPhone_), true);
    } else if (platform::Application::shared().statusBarOrientation() != platform::Orientation::Portrait) {
        if (i >= 3 && i <= 6) scrollView_->setContentOffset(scrollPoint(scrollPointForPad_), true);
    }
}

// Returns to the top on a phone in any orientation, and on a tablet only in landscape.
void CreateAccountViewController::textFieldDidEndEditing(platform::TextField&) {
    if (!platform::Device::current().isTablet() ||
        platform::Device::isLandscape(platform::Application::shared().statusBarOrientation()))
        scrollView_->setContentOffset({0, 0}, true);
}

void CreateAccountViewController::viewWillDisappear(bool animated) {
    RootViewController::viewWillDisappear(animated);
    // The redirect's new stack wins over the pop of a screen that leaves.
    if (!redirecting_) popToRootWhenLeaving(*this);
}

void CreateAccountViewController::emailKVTSpecialSwitchTapped() {
    // The row's title doubles as the statement of consent, so it has to follow the switch.
    specialTitle_->setText(specialSwitch_->isOn() ? "Email me KVT special offers and exclusive coupons"
                                                  : "Do not Email me KVT special offers and exclusive coupons");
}

void CreateAccountViewController::emailTodaysSpecialSwitchTapped() {
    todayTitle_->setText(todaySwitch_->isOn() ? "Email me Today's Special - best daily value"
                                              : "Do not Email me KVT Today's Special");
}

void CreateAccountViewController::showPasswordSwitchTapped() {
    const bool show = showPasswordSwitch_->isOn();
    showPasswordSwitch_->setOn(show, true);
    // Password and confirmation change together; the hint is plain text throughout.
    fields_[4]->setSecureTextEntry(!show);
    fields_[5]->setSecureTextEntry(!show);
}

// The chain runs down the form: a filled field hands on, an empty one keeps
// the focus, the last one ends editing.
bool CreateAccountViewController::textFieldShouldReturn(platform::TextField& field) {
    for (int i = 0; i < 7; ++i) {
        if (&field != fields_[i].get()) continue;
        if (field.text().empty()) return true;
        if (i < 6) fields_[i + 1]->becomeFirstResponder();
        else field.resignFirstResponder();
        return true;
    }
    // Reached only for a field outside the form, since the loop returns for its own seven.
    field.resignFirstResponder();
    return true;
}

bool CreateAccountViewController::shouldChangeCharacters(platform::TextField& field, std::size_t location,
                                                         std::size_t length, const std::string& replacement) {
    // The field still holds the old text when it asks, so the text after the edit has to be worked
    // out here.
    const std::string after = textAfterEdit(field.text(), location, length, replacement);
    if (&field == fields_[3].get()) {
        // Writes the formatted number itself and returns false, as the field would otherwise apply
        // the edit a second time. Typing 1 after "555" makes "5551", shown as "(555)1"; deleting
        // it gives "555" again.
        field.setText(kvtolder::formatPhone(after));
        return false;
    }
    // The meter follows the text as it will be after this edit; the field then applies the change
    // itself.
    if (&field == fields_[4].get()) updatePasswordStrength(after);
    return true;
}

void CreateAccountViewController::updatePasswordStrength(const std::string& password) {
    // Handled first, so that an emptied field is not reported as an invalid password.
    if (password.empty()) {
        meter_->setProgress(0);
        return;
    }
    const int level = PasswordStrengthEstimator::level(password);
    // Length comes before strength: outside the accepted range the meter is empty and red whatever
    // level was estimated.
    if (!kvtolder::passesLengthRule(password)) {
        strengthTitle_->setText(platform::Localization::localizedString("Invalid Password", "Invalid Password"));
        meter_->setProgress(0);
        meter_->setProgressTintColor(kvtolder::strengthTint(0));
        return;
    }
    // Level 3, for example, shows "Strong Password", three quarters of the bar and green.
    strengthTitle_->setText(kvtolder::strengthName(level));
    meter_->setProgress(kvtolder::strengthFraction(level));
    meter_->setProgressTintColor(kvtolder::strengthTint(level));
}

void CreateAccountViewController::show(long tag, const std::string& title, const std::string& message) {
    // The keyboard goes away before the alert comes up; clickedButtonAtIndex then uses the tag to
    // give the focus to the right field.
    for (const auto& f : fields_) f->resignFirstResponder();
    oa::showAlert(tag, title, message, weakSelf<platform::AlertViewDelegate>(), "Ok");
}

void CreateAccountViewController::createAccountButtonTapped() {
    for (const auto& f : fields_) f->resignFirstResponder();
    validateEntries();
}

void CreateAccountViewController::validateEntries() {
    // Started afresh on each attempt, so values from an earlier, abandoned attempt cannot be sent.
    // The checks run down the form and stop at the first problem, which gives one alert at a time.
    params_ = Value::dictionary();
    const std::string first = fields_[0]->text(), last = fields_[1]->text(), email = fields_[2]->text(),
                      phone = fields_[3]->text(), password = fields_[4]->text(), confirm = fields_[5]->text(),
                      hint = fields_[6]->text();
    if (first.empty()) return show(1, "Please enter a First Name.", "You must enter your First Name.");
    params_.setObject("FirstName", first);
    if (last.empty()) return show(2, "Please enter a Last Name.", "You must enter your Last Name.");
    params_.setObject("LastName", last);
    if (email.empty()) return show(3, "Please enter an email address.", "You must enter your Email.");
    // The address is tested as typed, without trimming, so a space at either end is refused.
    if (!kvtolder::validateEmail(email, 4)) return show(3, "Please enter an email address.", "You must enter a valid Email.");
    params_.setObject("EmailAddress", email);
    if (phone.empty()) return show(4, "Please enter a phone number.", "You must enter your Phone Number.");
    params_.setObject("PhoneNumber", kvtolder::trimmed(phone));
    if (password.empty()) return show(5, "Please enter a password.", "You must enter a unique password");
    // Seven graphemes or fewer are refused, so eight is the shortest password that gets through.
    if (kvtGraphemeCount(password) <= 7)
        return show(6, "Please enter a password.", "Your password must contain at least 8 characters");
    if (password != confirm) return show(7, "Please confirm your password.", "Your must confirm your password");
    params_.setObject("Password", password);
    // The two entries are known to be equal at this point, so the password serves for both keys.
    params_.setObject("ConfirmPassword", password);
    // The hint is optional: an empty one skips this comparison and is sent as "".
    if (!hint.empty() && hint == password)
        return show(10, "Password Hint Error.", "The password hint cannot be the same as the password.");
    params_.setObject("PasswordHint", hint);
    // Both choices are sent as the words "true" and "false", not as booleans.
    params_.setObject("ChkNewsletter", specialSwitch_->isOn() ? "true" : "false");
    params_.setObject("ChkTs", todaySwitch_->isOn() ? "true" : "false");
    // Checked last, so a tap during a running request still validates the form but sends nothing.
    if (pending_) return;
    pending_ = true;
    // Kept for the registration tag, since the field's text may have changed by the time the
    // answer arrives.
    email_ = email;
    overlay_.show(*view());
    auto self = this->self<CreateAccountViewController>();
    KVTNetworkingManager::request(std::string("account/register"), "POST", params_, true, false,
                                  [self](const std::optional<KVTURLResponse>&, const Value& answer,
                                         const std::optional<KVTError>& error) {
                                      self->pending_ = false;
                                      self->handleAnswer(answer, error);
                                  });
}

void CreateAccountViewController::handleAnswer(const Value& answer, const std::optional<KVTError>& error) {
    overlay_.hide();
    if (error) return show(21, "Create Account", error->localizedDescription);
    // Parsing also sends the create-account analytics tag, for refused registrations too, so parse
    // each answer just once.
    registerData_ = RegisterAccountData::initLoginDataWithDictonary(answer);
    if (!registerData_->success) return show(20, "Create Account", registerData_->errorValue.value_or(""));
    // Sent only for an account that was really created, unlike the tag raised by parsing.
    CoreMetrics::throwRegistrationTagForEmailAddress(email_, registerData_->customerId);
    // A new account has Touch ID still to offer: the older sign-in offers it
    // unless the question below turns it on first.
    KVTFacadeAppDelegate::enableTouchId();
    if (showMessage_) {
        // The flow goes on when this alert is answered: tag 9 calls touchStep from
        // clickedButtonAtIndex.
        show(9, "Create Account", "Congratulations! You have successfully created your KVT account.\nHappy Shopping !");
        return;
    }
    touchStep();
}

void CreateAccountViewController::touchStep() {
    // Three cases: with the key absent there is no question and the redirect follows; stored as
    // true, the shopper is asked; stored as false, Touch ID is recorded as off before the
    // redirect.
    if (oa::present(oa::kTouchIDAvailable)) {
        if (oa::flag(oa::kTouchIDAvailable)) {
            oa::showAlert(12, "Secure Account Sign In",
                          "Would you like to use your fingerprint to make shopping easier with one touch?  \nTap Yes to "
                          "enable Touch Id.  \nYou can change this option at any time in the \"Security Settings\" menu.",
                          weakSelf<platform::AlertViewDelegate>(), "No", {"Yes"});
        } else {
            disableTouchId();
        }
        return;
    }
    redirectUser();
}

void CreateAccountViewController::enableTouchId() {
    oa::setFlag(oa::kTouchIDEnabled, true);
    Helpers::saveAccount(fields_[2]->text());
    // An empty field does not overwrite a password that is already stored.
    if (!fields_[4]->text().empty()) Helpers::savePassword(fields_[4]->text());
    // Removed before the redirect, which may take this screen off the stack.
    oa::remove(oa::kFirstTimeTouch);
    redirectUser();
}

void CreateAccountViewController::disableTouchId() {
    oa::setFlag(oa::kTouchIDEnabled, false);
    redirectUser();
}

void CreateAccountViewController::redirectUser() {
    overlay_.hide();
    auto nav = navigationController();
    const std::string returnUrl = registerData_ ? registerData_->returnUrl.value_or("/") : "/";
    // Page stays empty for "/" and for a path that sitePage rejects as leaving the site; a missing
    // returnUrl has already become "/". All of these end at SHOP.
    auto page = returnUrl == "/" ? std::nullopt : oa::sitePage(returnUrl);
    if (!page) {
        if (nav) nav->popToRootViewController(true);
        selectShop();
        return;
    }
    if (nav && !nav->viewControllers().empty()) {
        // Must be set before the stack is replaced: viewWillDisappear would otherwise find this
        // screen gone and pop the new page away.
        redirecting_ = true;
        // Keeps the root and puts the page in this form's place, so going back does not lead to
        // the finished registration.
        nav->setViewControllers({nav->viewControllers().front(), WebViewController::initWithURL(*page)}, false);
    }
}

void CreateAccountViewController::clickedButtonAtIndex(platform::AlertView& alert, long index) {
    switch (alert.tag()) {
    // The tag is the field's index plus one: tag 3, the e-mail alerts, gives the focus to
    // fields_[2].
    case 1: case 2: case 3: case 4: fields_[alert.tag() - 1]->becomeFirstResponder(); break;
    case 5: case 6: case 7: fields_[4]->becomeFirstResponder(); break;
    case 9: touchStep(); break;
    // The hint equalled the password, so both passwords and the hint are cleared and entry starts
    // again at the password.
    case 10:
        for (int i : {4, 5, 6}) fields_[i]->setText("");
        fields_[4]->becomeFirstResponder();
        break;
    case 12:
        // The cancel button "No" has index 0 and "Yes" has index 1. Any other index also records
        // Touch ID as off.
        if (index == 1) enableTouchId();
        else disableTouchId();
        break;
    // Tags 20 and 21, a refusal and a failed request, need no step of their own; the form keeps
    // its entries for another try.
    default: break;
    }
    overlay_.hide();
}

// ---- Change password ---------------------------------------------------------------------

void ChangePasswordViewController::loadView() {
    RootViewController::loadView();
    setTitle("Change Password");
    using Self = ChangePasswordViewController;
    // The order of fields_ is 0 current password, 1 new one, 2 confirmation and 3 hint; the loops
    // and checks below count on it.
    changePasswordView_ = oa::addPanel(*view(), 80, [&](kvtviews::Column& column) {
        column.label("Change Password");
        fields_[0] = column.textField("Current Password", 1, true);
        fields_[1] = column.textField("New Password", 2, true);
        strengthTitle_ = column.label("");
        meter_ = column.progressBar();
        fields_[2] = column.textField("Confirm New Password", 3, true);
        showPasswordSwitch_ = column.switchRow("Show Password", kvtviews::action(*this, &Self::showPasswordSwitchTapped));
        fields_[3] = column.textField("Password Hint (optional)", 4, false);
        privacyText_ = column.label("");
        column.button("Save", kvtviews::action(*this, &Self::saveButtonTapped));
        column.button("Cancel", kvtviews::action(*this, &Self::cancelButtonTapped));
    });
}

void ChangePasswordViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    setScreenName(deviceScreenName("ChangePasswordViewController"));
    styleOlder(*view());
    oa::roundPanel(*changePasswordView_);
    for (const auto& f : fields_) f->setDelegate(self<platform::TextFieldDelegate>());
    tapRecognizer_ = oa::endEditingOnTapBeside(observerToken(), view(), [weak = weakSelf<ChangePasswordViewController>()] {
        if (auto self = weak.lock()) oa::endEditing(*self->view());
    });
    const std::string note = "Your privacy and security are important to us. View KVT's statement on Your Privacy "
                             "Rights (updated), which applies to your account after you sign in.";
    const std::string linked = "privacy and security";
    // The result is used unchecked, so the linked words must stay in the note exactly as written.
    // If they were not found, the text could not be split into the part before, the link and the
    // part after.
    const std::size_t at = note.find(linked);
    platform::TextAttributes link;
    link.foregroundColor = platform::Color::rgba(0, 0, 1);
    platform::AttributedString text(note.substr(0, at));
    text.append(linked, link);
    text.append(note.substr(at + linked.size()));
    privacyText_->setAttributedText(text);
    // Labels do not take touches by default, so without this the tap recognizer below would not
    // fire.
    privacyText_->setUserInteractionEnabled(true);
    privacyText_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
        [weak = weakSelf<ChangePasswordViewController>()](platform::GestureRecognizer&) {
            if (auto self = weak.lock()) self->privacyTextTapped();
        }));
}

void ChangePasswordViewController::viewDidAppear(bool animated) {
    RootViewController::viewDidAppear(animated);
    pageView("Change Password", "ChangePassword-_-TouchID-_-NA", std::nullopt);
}

void ChangePasswordViewController::showPasswordSwitchTapped() {
    const bool show = showPasswordSwitch_->isOn();
    // Covers the three password fields and leaves out the hint at index 3, which is never hidden.
    for (int i = 0; i < 3; ++i) {
        fields_[i]->setSecureTextEntry(!show);
        // Set again so that the field redraws its text and caret.
        if (const std::string text = fields_[i]->text(); !text.empty()) {
            fields_[i]->setText("");
            fields_[i]->setText(text);
        }
    }
}

void ChangePasswordViewController::privacyTextTapped() {
    if (auto nav = navigationController())
        nav->pushViewController(WebViewController::initWithFrameAndTitle(view()->bounds(),
                                                                         KVTConstants::ArticleConstants::privacyPolicyURL(),
                                                                         std::string("Privacy and Security")),
                                true);
}

bool ChangePasswordViewController::textFieldShouldReturn(platform::TextField& field) {
    field.resignFirstResponder();
    return true;
}

bool ChangePasswordViewController::shouldChangeCharacters(platform::TextField& field, std::size_t location,
                                                          std::size_t length, const std::string& replacement) {
    // Only the new password is rated; the edit itself is left to the field.
    if (&field == fields_[1].get()) updatePasswordStrength(textAfterEdit(field.text(), location, length, replacement));
    return true;
}

void ChangePasswordViewController::updatePasswordStrength(const std::string& password) {
    if (password.empty()) {
        meter_->setProgress(0);
        return;
    }
    // Shorter entries get the length message and a sliver of red, and their strength is not
    // estimated. Seven characters stop here; eight go on to the estimate.
    if (kvtGraphemeCount(password) < 8) {
        strengthTitle_->setText("Minimum 8 characters");
        meter_->setProgress(0.05);
        meter_->setProgressTintColor(kvtolder::strengthTint(0));
        return;
    }
    const int level = PasswordStrengthEstimator::level(password);
    strengthTitle_->setText(kvtolder::strengthName(level));
    meter_->setProgress(kvtolder::strengthFraction(level));
    meter_->setProgressTintColor(kvtolder::strengthTint(level));
}

void ChangePasswordViewController::show(long tag, const std::string& message) {
    oa::showAlert(tag, "Change Password", message, weakSelf<platform::AlertViewDelegate>(), "Ok");
}

void ChangePasswordViewController::saveButtonTapped() { validateInput(); }

void ChangePasswordViewController::cancelButtonTapped() {
    // Leaves no typed password behind in the fields before the screen goes.
    for (const auto& f : fields_) {
        f->resignFirstResponder();
        f->setText("");
    }
    if (auto nav = navigationController()) nav->popViewController(false);
    selectShop();
}

void ChangePasswordViewController::validateInput() {
    for (const auto& f : fields_) f->resignFirstResponder();
    // Filled while the checks run but posted only after the last one passes; the next attempt
    // starts with an empty dictionary.
    params_ = Value::dictionary();
    const std::string current = fields_[0]->text(), fresh = fields_[1]->text(), confirm = fields_[2]->text(),
                      hintText = fields_[3]->text();
    if (kvtGraphemeCount(current) < 8) return show(2, "You password is incorrect, please reenter.");
    // Lengths are counted on the text as typed, while the request carries the trimmed text.
    params_.setObject("OldPassword", kvtolder::trimmed(current));
    if (kvtGraphemeCount(fresh) < 8) return show(3, "You must enter your new password, meeting KVT's security requirements.");
    params_.setObject("NewPassword", kvtolder::trimmed(fresh));
    if (kvtGraphemeCount(confirm) < 8) return show(4, "You must reenter your new password.");
    const std::string confirmTaken = kvtolder::trimmed(confirm);
    params_.setObject("ConfirmPassword", confirmTaken);
    std::string hint;
    // A hint of fewer than two characters is left out of the request altogether, and hint stays
    // empty so the comparison below is skipped.
    if (kvtGraphemeCount(hintText) >= 2) {
        hint = kvtolder::trimmed(hintText);
        params_.setObject("PasswordHint", hint);
    }
    if (current == fresh) return show(7, "New password cannot match your old password.");
    // Compared as typed, so a trailing space in just one of the two counts as a mismatch.
    if (fresh != confirm) return show(8, "Passwords do not match.");
    // Compares the trimmed texts, so a hint that differs from the password only by spaces at its
    // ends is still refused.
    if (kvtGraphemeCount(hint) >= 2 && hint == confirmTaken) return show(5, "The hint cannot match your password.");
    if (pending_) return;
    pending_ = true;
    // This form shows only the network indicator and no veil, so handleAnswer has to turn the
    // indicator off itself; overlay_.hide() does nothing while no veil is up.
    platform::Application::shared().setNetworkActivityIndicatorVisible(true);
    auto self = this->self<ChangePasswordViewController>();
    KVTNetworkingManager::request(std::string("myaccount/update/update-password"), "POST", params_, true, false,
                                  [self](const std::optional<KVTURLResponse>&, const Value& answer,
                                         const std::optional<KVTError>& error) {
                                      self->pending_ = false;
                                      self->handleAnswer(answer, error);
                                  });
}

void ChangePasswordViewController::handleAnswer(const Value& answer, const std::optional<KVTError>& error) {
    overlay_.hide();
    platform::Application::shared().setNetworkActivityIndicatorVisible(false);
    if (error) {
        const std::string description = error->description();
        // A request sent on to the sign-in page is recognised by that path in the error's
        // description. It opens the older sign-in screen with resetPassword set, without an alert
        // first.
        if (description.find("/signin") != std::string::npos) {
            // Held in a local, because after the pop this screen may no longer have a navigation
            // controller to push on.
            auto nav = navigationController();
            auto login = std::make_shared<LoginViewController>();
            login->resetPassword = true;
            if (nav) {
                nav->popToRootViewController(false);
                nav->pushViewController(login, true);
            }
        } else if (description.find("Request failed") != std::string::npos) {
            // Tags 11 and 12 lead to reLog once the alert is answered; the two differ only in
            // their wording.
            show(12, "There was a problem processing your request please log in.");
        } else {
            show(11, "Your request failed, please login.");
        }
        return;
    }
    ChangePasswordData data = ChangePasswordData::initChangePasswordDataWithDictonary(answer);
    // A refusal by the site: answering tag 9 empties the form.
    if (!data.success) return show(9, data.errorValue.value_or(""));
    // Taken from the request and not from the field, so the password saved below is the trimmed
    // one the site accepted. The fields are cleared right after.
    const std::string fresh = params_.objectForKey("NewPassword").asString();
    for (const auto& f : fields_) f->setText("");
    // Opened over another screen, this one leaves with the pop below; the answer still routes.
    std::weak_ptr<platform::NavigationController> weakNav = navigationController();
    oa::showAlertThen(1, "Change Password", "Your password has been successfully updated.", "Ok", [weakNav](long) {
        if (auto nav = weakNav.lock()) nav->popToRootViewController(true);
        selectShop();
    });
    // Brings the stored password in line with the new one; the old one would no longer sign in.
    if (!fresh.empty()) Helpers::savePassword(fresh);
    if (auto nav = navigationController()) nav->popToRootViewController(false);
}

void ChangePasswordViewController::resetForm() {
    for (const auto& f : fields_) f->setText("");
    fields_[0]->resignFirstResponder();
}

// Starts a new sign-in above the root, so the password form is gone from the stack when the
// shopper signs in.
void ChangePasswordViewController::reLog() {
    auto login = std::make_shared<LoginViewController>();
    login->resetPassword = true;
    login->setMShouldShowRightBarButton(false);
    // One local pointer serves both steps, since the pop takes this screen off the stack.
    if (auto nav = navigationController()) {
        nav->popToRootViewController(false);
        nav->pushViewController(login, true);
    }
}

void ChangePasswordViewController::clickedButtonAtIndex(platform::AlertView& alert, long) {
    const long tag = alert.tag();
    // After these alerts the whole form is emptied, not just the field at fault. Tag 1, the
    // success message, is answered by its own handler and does not come here.
    if (tag >= 2 && tag <= 10) {
        resetForm();
    } else if (tag == 11 || tag == 12) {
        resetForm();
        reLog();
    }
}

// ---- Change e-mail -----------------------------------------------------------------------

void ChangeEmailViewController::loadView() {
    RootViewController::loadView();
    setTitle("Change Email");
    using Self = ChangeEmailViewController;
    changeEmailView_ = oa::addPanel(*view(), 80, [&](kvtviews::Column& column) {
        column.label("Change Email");
        email_ = column.textField("New Email Address", 1, false, platform::KeyboardType::EmailAddress);
        reenter_ = column.textField("Confirm New Email Address", 2, false, platform::KeyboardType::EmailAddress);
        column.button("Save", kvtviews::action(*this, &Self::saveButtonTapped));
        column.button("Cancel", kvtviews::action(*this, &Self::cancelButtonTapped));
    });
}

void ChangeEmailViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    setScreenName(deviceScreenName("ChangeEmailViewController"));
    styleOlder(*view());
    oa::roundPanel(*changeEmailView_);
    email_->setDelegate(self<platform::TextFieldDelegate>());
    reenter_->setDelegate(self<platform::TextFieldDelegate>());
    tapRecognizer_ = oa::endEditingOnTapBeside(observerToken(), view(), [weak = weakSelf<ChangeEmailViewController>()] {
        if (auto self = weak.lock()) oa::endEditing(*self->view());
    });
}

void ChangeEmailViewController::viewDidAppear(bool animated) {
    RootViewController::viewDidAppear(animated);
    pageView("Change Email", "ChangeEmail-_-TouchID-_-NA", std::nullopt);
}

// An empty field keeps the focus; the first hands on to the second, which ends editing.
bool ChangeEmailViewController::textFieldShouldReturn(platform::TextField& field) {
    if ((&field == email_.get() || &field == reenter_.get()) && field.text().empty()) return true;
    if (&field == email_.get()) reenter_->becomeFirstResponder();
    else field.resignFirstResponder();
    return true;
}

void ChangeEmailViewController::saveButtonTapped() { validateInput(); }

void ChangeEmailViewController::cancelButtonTapped() {
    email_->setText("");
    reenter_->setText("");
    // Both fields give up the focus before the pop, so the keyboard does not stay up over SHOP.
    email_->resignFirstResponder();
    reenter_->resignFirstResponder();
    if (auto nav = navigationController()) nav->popViewController(false);
    selectShop();
}

void ChangeEmailViewController::validateInput() {
    email_->resignFirstResponder();
    reenter_->resignFirstResponder();
    auto nav = navigationController();
    // Checked when saving, as the sign-in cookie may have gone while the form was open. The
    // sign-in screen then takes this form's place above the root, and the typed addresses are not
    // carried over.
    if (!CookieHelper::signedIn()) {
        auto login = std::make_shared<LoginViewController>();
        login->changeEmail = true;
        if (nav && !nav->viewControllers().empty()) nav->setViewControllers({nav->viewControllers().front(), login}, false);
        return;
    }
    params_ = Value::dictionary();
    // Shown without a delegate, since nothing follows but closing the alert.
    auto invalid = [] { oa::showAlert(1, "Error", "Please enter a valid email address.", {}, "Ok"); };
    if (email_->text().empty()) return invalid();
    const std::string fresh = kvtolder::trimmed(email_->text());
    // Trimmed first, so spaces around a pasted address do no harm; the trimmed text is also what
    // is sent.
    if (!kvtolder::validateEmail(fresh, 6)) {
        // Puts the cursor back in the field at fault before the alert appears.
        email_->becomeFirstResponder();
        return invalid();
    }
    params_.setObject("NewEmailAddress", fresh);
    if (reenter_->text().empty()) return invalid();
    const std::string again = kvtolder::trimmed(reenter_->text());
    if (!kvtolder::validateEmail(again, 6)) {
        reenter_->becomeFirstResponder();
        return invalid();
    }
    params_.setObject("ConfirmEmailAddress", again);
    if (again != fresh) {
        oa::showAlert(1, "Error", "Your New Email Address and Confirm Email address do not match.", {}, "Ok");
        return;
    }
    // Stops a second tap from posting the change twice while the first request is running.
    if (pending_) return;
    pending_ = true;
    overlay_.show(*view());
    auto self = this->self<ChangeEmailViewController>();
    KVTNetworkingManager::request(std::string("myaccount/update/update-email"), "POST", params_, true, false,
                                  [self](const std::optional<KVTURLResponse>&, const Value& answer,
                                         const std::optional<KVTError>& error) {
                                      self->pending_ = false;
                                      self->handleAnswer(answer, error);
                                  });
}

void ChangeEmailViewController::handleAnswer(const Value& answer, const std::optional<KVTError>& error) {
    overlay_.hide();
    // On an error or a refusal the form stays open with its entries, so the shopper can correct
    // them and save again.
    if (error) {
        oa::showAlert(2, "Error", error->localizedDescription, weakSelf<platform::AlertViewDelegate>(), "OK");
        return;
    }
    ChangeEmailData data = ChangeEmailData::initChangeEmailDataWithDictonary(answer);
    if (!data.success) {
        oa::showAlert(5, "Change Email", data.errorValue.value_or(""), weakSelf<platform::AlertViewDelegate>(), "OK");
        return;
    }
    // This screen leaves the stack at once; the answer still takes the shopper to SHOP.
    std::weak_ptr<platform::NavigationController> weakNav = navigationController();
    oa::showAlertThen(6, "Change Email", "Email successfully updated.", "OK", [weakNav](long) {
        if (auto nav = weakNav.lock()) nav->popToRootViewController(true);
        selectShop();
    });
    if (auto nav = navigationController()) nav->popToRootViewController(false);
}

// Tag 6 is answered by its own handler; the other alerts only close.
void ChangeEmailViewController::clickedButtonAtIndex(platform::AlertView&, long) {}
