/*
 * Signs a customer in by typed password or by fingerprint, then chooses the screen that follows.
 * The form and the fingerprint prompt both fill accountName_ and password_ and meet in logIn,
 * whose answer goes to handleLoginAnswer and, on success, to completeLoginProcess. Stored flags
 * for Touch ID and for saving the password, together with resetPassword, changeEmail,
 * securitySettings and dict on the screen itself, decide which of these steps run and where the
 * customer ends up. Several steps pause on a tagged alert and resume in clickedButtonAtIndex, so
 * tags and button order have to agree between alert and that method.
 */
#include "Account/LoginViewController.h"

#include "Account/AccountStatus.h"
#include "Account/OlderAccountScreens.h"
#include "Analytics/CoreMetrics.h"
#include "Analytics/LocalyticsTagging.h"
#include "Features/Account/KVTConstants.h"
#include "Features/Account/KVTFacadeUser.h"
#include "Features/Account/KVTViews.h"
#include "Foundation/CookieHelper.h"
#include "Foundation/Helpers.h"
#include "Foundation/UIColor+HexString.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Security/Biometrics.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/TabBarController.h"
#include "Shell/AppDelegate.h"
#include "Shell/PushController.h"
#include "Shell/WebViewController.h"

using platform::Value;
namespace oa = olderaccount;

namespace {

// Shown under tag 6 after a successful sign-in; completeLoginProcess waits until it is answered.
const char* kTouchOffer =
    "Would you like to use your fingerprint to make shopping easier with one touch? \n\nTap Yes to enable Touch Id. "
    "\n\nYou can change this option at any time in the \"Security Settings\" menu.";
// Shown under tag 7 when account and password are both found but kLoginKey does not hold text.
const char* kReenter = "Please reenter your user account and password to continue using Touch ID?.\nIf you select no, "
                       "Touch ID will be turned off and you will need to type in your account name and password "
                       "manually.";
// Shared by tags 10 and 11, for a missing account and a missing password. The two differ in what
// clickedButtonAtIndex does with the password field.
const char* kSetUp = "Tap \"YES\" to enable Touch ID for easy sign-in by fingerprint.\n\nTap \"NO\" to always sign-in "
                     "with email address and password.\n\nYou can enable/disable Touch ID from Account/Security "
                     "Settings at any time.";
// Shown under tag 13, with the title "Touch", when loginFailed turns Touch ID off.
const char* kTooMany = "There have been to many attempts using Touch ID. Touch ID is now disabled. You will need to "
                       "activate Touch ID again in \"Security Settings\"";

std::string apiServer() { return URLManager::sharedInstance().apiserver().value_or(""); }

// Keeps a screen for a reply that may end on another thread; the screen is
// let go on the main thread only.
struct HeldOnMain {
    std::shared_ptr<LoginViewController> screen;
    HeldOnMain(std::shared_ptr<LoginViewController> s) : screen(std::move(s)) {}
    // Each copy of a callback that captures this holds its own reference, so each copy's
    // destructor makes its own check of the thread.
    HeldOnMain(const HeldOnMain&) = default;
    // Assignment would drop the old reference on whatever thread it ran on, bypassing the
    // destructor's check.
    HeldOnMain& operator=(const HeldOnMain&) = delete;
    ~HeldOnMain() {
        // Moving the pointer into the posted closure leaves this object empty, so the reference
        // goes when the main loop discards the closure. On the main thread nothing is posted and
        // the member is released in place.
        if (screen && !platform::isMainThread()) platform::RunLoop::main().post([s = std::move(screen)] {});
    }
};

// Where the older saved account is kept.
constexpr const char* kLoginKey = "KVTLogin";

// Gives text for the console log only; the customer does not see it. The default also covers None
// and any value without a case of its own.
const char* touchFailureLine(platform::BiometricError error) {
    using E = platform::BiometricError;
    switch (error) {
    case E::NotEnrolled: return "Touch ID not enrolled";
    case E::NotAvailable: return "Touch ID not available";
    case E::PasscodeNotSet: return "Passcode not set";
    case E::SystemCancel: return "Authentication cancelled by the system";
    case E::UserFallback: return "User wants to use a password";
    case E::UserCancel: return "Authentication cancelled by the user";
    case E::AuthenticationFailed: return "Authentication failed";
    default: return "Touch ID not configured";
    }
}

} // namespace

// Builds the form from top to bottom. Each panel's position is worked out from the one above it,
// so the panels must be created in this order, and the fields and switches set here have to exist
// before viewDidLoad configures them.
void LoginViewController::loadView() {
    RootViewController::loadView();
    setTitle("Sign In");
    using Self = LoginViewController;
    using kvtviews::Column;
    secureAccountSigninView_ = oa::addPanel(*view(), 80, [&](Column& column) {
        column.label("Secure Account Sign In");
        emailField_ = column.textField("Email Address or Phone Number", 1, false, platform::KeyboardType::EmailAddress);
        passwordField_ = column.textField("Password", 2, true);
        showPasswordSwitch_ = column.switchRow("Show Password", kvtviews::action(*this, &Self::showPasswordSwitchTapped));
        // The title is kept as well as the switch because viewDidAppear hides the two together.
        savePasswordSwitch_ = column.switchRow("Save Password", kvtviews::action(*this, &Self::savePasswordSwitchTapped),
                                               &savePasswordTitle_);
        column.button("Sign In Now", kvtviews::action(*this, &Self::signInButtonTapped));
        column.button("Forgot Password?", kvtviews::action(*this, &Self::forgotPasswordButtonPressed));
    });
    createAccountView_ = oa::addPanel(*view(), oa::below(*secureAccountSigninView_), [&](Column& column) {
        column.button("New Customer? Create Account", kvtviews::action(*this, &Self::createAccountButtonTapped));
    });
    callToOrderView_ = oa::addPanel(*view(), oa::below(*createAccountView_), [&](Column& column) {
        column.button("Call to Order", kvtviews::action(*this, &Self::callToOrderButtonTapped));
    });
    // The legal buttons sit directly on the main view with no panel around them, so viewDidLoad
    // has to hide each one separately.
    Column legal(*view(), oa::below(*callToOrderView_));
    conditionsButton_ = legal.button("Conditions of Use", kvtviews::action(*this, &Self::conditionsOfUseButtonTapped));
    privacyButton_ = legal.button("Privacy Notice", kvtviews::action(*this, &Self::privacyNoticeButtonTapped));
}

void LoginViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    setScreenName(std::string("Login"));
    // While the first-time flag is still there, no earlier password is kept. This calls the helper
    // directly and so does not pass through the conditions in this class's own deletePassword.
    if (oa::present(oa::kFirstTimeTouch)) Helpers::deletePassword();
    // Asked once per load; callToOrderButtonTapped relies on the stored result.
    canPlacePhoneCall_ = Helpers::checkCellService();
    view()->setBackgroundColor(UIColor::colorFromHexString("#d3d3d3"));
    for (const auto& panel : {secureAccountSigninView_, createAccountView_, callToOrderView_}) oa::roundPanel(*panel);
    // The list mixes panels and buttons, so its element type is spelled out; a bare braced list
    // could not deduce a common one. With showAll false, only the sign-in panel remains visible.
    for (const auto& v : std::initializer_list<std::shared_ptr<platform::View>>{createAccountView_, callToOrderView_,
                                                                                conditionsButton_, privacyButton_})
        v->setHidden(!showAll);
    emailField_->setAutocorrection(false);
    passwordField_->setAutocorrection(false);
    emailField_->setDelegate(self<platform::TextFieldDelegate>());
    passwordField_->setDelegate(self<platform::TextFieldDelegate>());
    // A tap beside the keyboard puts it away.
    auto tap = std::make_shared<platform::TapGestureRecognizer>(
        [weak = weakSelf<LoginViewController>()](platform::GestureRecognizer&) {
            // The view owns the recognizer and this screen owns the view, so a strong capture
            // would form a cycle and keep the screen alive for good.
            if (auto self = weak.lock()) self->passwordField_->resignFirstResponder();
        });
    // Lets the touch still reach the control under it, so one tap can put the keyboard away and
    // press a button.
    tap->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(tap);
    // Saving is off until chosen. The false is stored as well as shown, so later readers find a
    // definite value instead of a missing key.
    if (!oa::present(oa::kSavePassword)) {
        savePasswordSwitch_->setOn(false);
        oa::setFlag(oa::kSavePassword, false);
    } else {
        savePasswordSwitch_->setOn(oa::flag(oa::kSavePassword));
    }
}

void LoginViewController::viewWillAppear(bool animated) {
    RootViewController::viewWillAppear(animated);
    const std::string account = Helpers::retrieveAccount().value_or("");
    emailField_->setText(account);
    // With no stored account a saved password belongs to nobody, so it is removed from the field
    // and from storage.
    if (account.empty()) {
        passwordField_->setText("");
        Helpers::deletePassword();
    }
    CoreMetrics::throwPageViewTagForPageIDWithUL(std::string("Sign In"), std::string("Account"), std::nullopt,
                                                 std::string("0"), std::nullopt);
}

void LoginViewController::viewDidAppear(bool animated) {
    RootViewController::viewDidAppear(animated);
    setScreenName(std::string(platform::Device::current().isTablet() ? "iPad:" : "iPhone:") + "LoginViewController");
    // The save switch is pointless when Touch ID is on or being set up from the security settings,
    // since the password is then kept in any case.
    const bool hideSave = securitySettings || oa::touchIDOn();
    savePasswordSwitch_->setHidden(hideSave);
    savePasswordTitle_->setHidden(hideSave);
    emailField_->setText(Helpers::retrieveAccount().value_or(""));
    // The password is filled in only with Touch ID off and the save flag on. With Touch ID on, the
    // field stays as it was and the prompt below takes over.
    if (!oa::touchIDOn()) {
        const bool save = oa::flag(oa::kSavePassword);
        savePasswordSwitch_->setOn(save);
        if (save) passwordField_->setText(Helpers::retrievePassword().value_or(""));
    }
    // The prompt opens by itself on each appearance unless a password reset is under way or the
    // customer is already signed in.
    if (!resetPassword && oa::touchIDOn() && !CookieHelper::signedIn()) handleTouchOnStartUp();
}

// Clears both fields whenever the screen leaves, so code that runs after that point must use
// accountName_ and password_, not the field text.
void LoginViewController::viewWillDisappear(bool animated) {
    RootViewController::viewWillDisappear(animated);
    emailField_->setText("");
    passwordField_->setText("");
}

bool LoginViewController::textFieldShouldReturn(platform::TextField& field) { return kvtviews::moveToNextField(field); }

// The tag picks the buttons here and the reaction in clickedButtonAtIndex. The cancel button is
// index 0 and the single other button, "Yes" or "Call", is index 1; a new tag that asks a question
// needs an entry in both places.
void LoginViewController::alert(long tag, const std::string& message, const std::string& title) {
    std::vector<std::string> others;
    std::string cancel = "OK";
    if (tag == 6 || tag == 7 || tag == 10 || tag == 11) {
        cancel = "No";
        others = {"Yes"};
    } else if (tag == 1) {
        cancel = "Cancel";
        others = {"Call"};
    } else if (tag == 12 || tag == 13) {
        cancel = "Ok";
    }
    oa::showAlert(tag, title, message, weakSelf<platform::AlertViewDelegate>(), cancel, others);
}

// ---- Sign-in ---------------------------------------------------------------------------

void LoginViewController::signInButtonTapped() {
    // Sent before the length checks, so refused attempts are counted too, as are calls from
    // handleTouchOnStartUp.
    CoreMetrics::throwManualLinkClickTagForPageID(std::string("TouchID"), apiServer(), std::string("TouchID"),
                                                  std::string("TouchID"), std::string("Login"),
                                                  std::string("EnterPassword"));
    // An account of two characters is stopped here and one of three goes on. The password check
    // below needs at least five, so one of four is refused without a request.
    if (kvtGraphemeCount(emailField_->text()) < 3) {
        alert(4, "Please enter a valid email address or phone number.");
        return;
    }
    if (kvtGraphemeCount(passwordField_->text()) < 5) {
        alert(3, "Invalid Password\nPlease enter a valid password.");
        return;
    }
    // Copied out of the fields because they are emptied when the screen disappears, while the
    // request and the later password saving still need the values.
    accountName_ = emailField_->text();
    password_ = passwordField_->text();
    logIn();
}

void LoginViewController::logIn() {
    // One sign-in at a time: a second tap, or a fingerprint accepted while a request is running,
    // is dropped.
    if (pending_) return;
    pending_ = true;
    overlay_.show(*view());
    // The strong capture keeps the screen alive until the answer comes, even if it has left the
    // navigation stack by then.
    auto self = this->self<LoginViewController>();
    KVTNetworkingManager::request(std::string("signin"), "POST",
                                  Value::dictionary({{"emailAddress", accountName_}, {"password", password_}}), true,
                                  true, [self](const std::optional<KVTURLResponse>&, const Value& answer,
                                               const std::optional<KVTError>& error) {
                                      // Cleared before the answer is handled, because the handling
                                      // can lead to another sign-in, which logIn would otherwise
                                      // drop.
                                      self->pending_ = false;
                                      self->handleLoginAnswer(answer, error);
                                  });
    if (oa::touchIDOn()) overlay_.hide();
}

void LoginViewController::handleLoginAnswer(const Value& answer, const std::optional<KVTError>& error) {
    // An error here means the request itself failed. It gets tag 2, which has no follow-up, so it
    // does not count towards the Touch ID limit.
    if (error) {
        overlay_.hide();
        alert(2, error->localizedDescription);
        return;
    }
    loginData_ = LoginData::initLoginDataWithDictonary(answer);
    if (!loginData_->success) {
        overlay_.hide();
        // A refusal by the server gets tag 5; it is counted through loginFailed when the customer
        // closes the alert, not at this point.
        alert(5, loginData_->errorValue.value_or(""));
        return;
    }
    CoreMetrics::throwRegistrationTagForEmailAddress(emailField_->text(), loginData_->customerId);
    LocalyticsTagging::setSignIn({loginData_->success, loginData_->customerId, loginData_->customerEmail,
                                  loginData_->firstName, loginData_->lastName});
    AccountStatus::details();
    // The field is empty if the screen has disappeared in the meantime; the check keeps that blank
    // from replacing the stored account.
    if (!emailField_->text().empty()) Helpers::saveAccount(emailField_->text());
    // A missing flag counts as on here, unlike in viewDidLoad, which stores false for it. A flag
    // stored as false is left alone.
    if (!oa::present(oa::kSavePassword) || oa::flag(oa::kSavePassword)) {
        oa::setFlag(oa::kSavePassword, true);
        savePasswordSwitch_->setOn(true);
    }
    // The password is kept after every successful sign-in (the keychain seals
    // it), so that Touch ID turned on later finds it; the save switch only
    // decides whether the field is filled from it next time.
    if (kvtGraphemeCount(password_) >= 3) savePassword(password_);
    overlay_.hide();
    // Both keys must be present for the offer. Returning here does not lose the routing: either
    // answer to tag 6 goes on to completeLoginProcess.
    if (oa::present(oa::kFirstTimeTouch) && oa::present(oa::kTouchIDAvailable)) {
        alert(6, kTouchOffer);
        return;
    }
    completeLoginProcess();
}

// Runs after a successful sign-in and after any Touch ID offer has been answered. It settles the
// Touch ID flags first, then takes exactly one route: password reset, email change, the link in
// dict, or the server's return address, in that order of priority.
void LoginViewController::completeLoginProcess() {
    auto nav = navigationController();
    if (oa::touchIDOn()) {
        oa::setFlag(oa::kTouchIDEnabled, true);
        savePassword(password_);
        oa::remove(oa::kFirstTimeTouch);
    }
    // The switch and the enabled flag are set before handleTouchOnStartUp so that it picks the
    // fingerprint; otherwise it would press the sign-in button again. Clearing securitySettings
    // first keeps the sign-in that follows the fingerprint from entering this block a second time.
    if (securitySettings) {
        savePasswordSwitch_->setOn(true);
        oa::setFlag(oa::kTouchIDEnabled, true);
        oa::remove(oa::kFirstTimeTouch);
        securitySettings = false;
        handleTouchOnStartUp();
    }
    // The request is cleared as it is used, so a later sign-in on the same screen takes the
    // ordinary route. The change screen becomes the whole stack, leaving nothing to go back to.
    if (resetPassword) {
        resetPassword = false;
        auto change = std::make_shared<ChangePasswordViewController>();
        change->customerId = loginData_ ? loginData_->customerId : std::nullopt;
        change->setMShouldShowRightBarButton(false);
        if (nav) nav->setViewControllers({change}, false);
    } else if (changeEmail) {
        changeEmail = false;
        auto change = std::make_shared<ChangeEmailViewController>();
        change->setMShouldShowRightBarButton(false);
        // Keeps the root and drops everything above it: a stack of root, menu and sign-in becomes
        // root and change screen.
        if (nav && !nav->viewControllers().empty()) nav->setViewControllers({nav->viewControllers().front(), change}, false);
    } else if (dict.isDictionary()) {
        if (nav) nav->popToRootViewController(false);
        // A link that gives no site page falls back to the home page.
        if (auto page = oa::sitePage(dict.objectOrNilForKey("Link").asString())) loadWebViewForURL(*page);
        else PushController::homePage();
    } else {
        const std::string returnUrl = loginData_ && loginData_->returnUrl ? *loginData_->returnUrl : "/";
        // The bare "/" and anything under six characters count as no destination: "/cart" has five
        // and leads to the shop tab, while "/orders" has seven and is passed to sitePage, which
        // may still give nothing.
        auto page = returnUrl == "/" || kvtGraphemeCount(returnUrl) < 6 ? std::nullopt : oa::sitePage(returnUrl);
        if (!page) {
            if (nav) nav->popToRootViewController(true);
            if (auto app = AppDelegate::sharedInstance())
                if (auto tabs = app->mTabBarController()) tabs->setSelectedIndex(AppDelegate::kShopTab);
            platform::NotificationCenter::defaultCenter().post("refreshViewOnUpdate");
        } else if (nav) {
            auto web = WebViewController::initWithURL(*page);
            auto stack = nav->viewControllers();
            // With at least two screens the web page replaces the top one, so going back skips the
            // sign-in form: root and sign-in become root and web page. A lone screen is kept and
            // the page is put on top, since the stack needs a root.
            if (stack.size() >= 2) stack.back() = web;
            else stack.push_back(web);
            nav->setViewControllers(stack, true);
        }
    }
    // Sent on every route, after the stack has been changed.
    if (platform::Device::current().isTablet()) platform::NotificationCenter::defaultCenter().post("RefreshView");
    overlay_.hide();
}

// ---- Touch ID ----------------------------------------------------------------------------

void LoginViewController::handleTouchOnStartUp() {
    useTouch_ = false;
    if ((savePasswordSwitch_->isOn() || oa::flag(oa::kTouchIDAvailable)) && oa::flag(oa::kTouchIDEnabled)) {
        emailField_->setText(Helpers::retrieveAccount().value_or(""));
        // Stricter than the form, which accepts three characters. A stored account of five leaves
        // the form on screen with neither a prompt nor a request.
        if (kvtGraphemeCount(emailField_->text()) < 6) return;
        useTouch_ = true;
    }
    if (useTouch_) showTouch();
    else signInButtonTapped();
}

void LoginViewController::showTouch() {
    CoreMetrics::throwPageViewTagForPageIDWithUL(std::string("Modal: TouchID"), std::string("Account"),
                                                 std::string("SignIn-_-TouchID-_-NA"), std::string("0"), std::nullopt);
    auto& reader = platform::Biometrics::shared();
    platform::BiometricError error = platform::BiometricError::None;
    // When the reader cannot be used, the reason is only logged and the form stays ready for
    // typing.
    if (!reader.canEvaluatePolicy(&error)) {
        platform::Console::log(touchFailureLine(error));
        return;
    }
    // The screen waits for the finger even when its routing has already taken it
    // off the stack (turning Touch ID on routes on while the prompt is up).
    HeldOnMain held{self<LoginViewController>()};
    reader.evaluatePolicy("Sign in using your fingerprint", [held](bool ok, platform::BiometricError e) {
        // The reader's reply is moved to the main loop because it starts a sign-in and touches
        // views. The closure carries its own reference to the screen.
        platform::RunLoop::main().post([self = held.screen, ok, e] {
            if (ok) {
                self->loginWithTouchID();
                return;
            }
            // A failed or cancelled prompt leaves the customer on the form and is not counted by
            // loginFailed.
            platform::Console::log(touchFailureLine(e));
            if (e == platform::BiometricError::UserCancel) self->overlay_.hide();
        });
    });
}

// Turns an accepted fingerprint into an ordinary sign-in with the stored account and password.
// Whatever is missing is reported by its own alert, and nothing is sent until all three checks
// pass.
void LoginViewController::loginWithTouchID() {
    // A stored account that does not decode is no account; one stored as
    // something other than text is there but unusable.
    auto account = Helpers::retrieveAccount();
    auto password = Helpers::retrievePassword();
    if (!account || account->empty()) {
        alert(10, kSetUp);
        return;
    }
    if (!password || password->empty()) {
        alert(11, kSetUp);
        return;
    }
    if (!platform::UserDefaults::standard().object(kLoginKey).isString()) {
        alert(7, kReenter);
        return;
    }
    // These go straight to logIn, past the form's length checks, so only emptiness has been ruled
    // out.
    accountName_ = *account;
    password_ = *password;
    logIn();
}

// Applies the answer to the Touch ID offer. Both branches remove the first-time key, which is what
// stops handleLoginAnswer from making the offer after the next sign-in.
void LoginViewController::updateTouch(bool on) {
    CoreMetrics::throwManualLinkClickTagForPageID(
        std::string("TouchID"), apiServer(), std::string("TouchID"), std::string("SecuritySetting"),
        std::string(on ? "cm_re=TouchID-_-SecureSignIn-_-Yes&cm_sp=TouchID-_-SecureSignIn-_-Yes"
                       : "cm_re=TouchID-_-SecureSignIn-_-No&cm_sp=TouchID-_-SecureSignIn-_-No"),
        std::string("NA"));
    if (on) {
        oa::setFlag(oa::kTouchIDEnabled, true);
        // password_ still holds the password that has just been accepted, since the offer appears
        // only after a successful sign-in.
        savePassword(password_);
        oa::remove(oa::kFirstTimeTouch);
    } else {
        oa::setFlag(oa::kTouchIDEnabled, false);
        deletePassword();
        oa::remove(oa::kTouchIDEnabled);
        oa::remove(oa::kFirstTimeTouch);
    }
}

void LoginViewController::disableTouchID() {
    oa::setFlag(oa::kTouchIDEnabled, false);
    deletePassword();
}

void LoginViewController::deletePassword() {
    if (oa::present(oa::kTouchIDAvailable) && oa::present(oa::kTouchIDEnabled)) return;
    Helpers::deletePassword();
    passwordField_->setText("");
}

void LoginViewController::savePassword(const std::string& password) {
    // An empty password_, as before any sign-in on this screen, must not overwrite a stored
    // password.
    if (!password.empty()) Helpers::savePassword(password);
}

// Counts sign-ins refused by the server while both Touch ID keys are present. The first three
// refusals store 1, 2 and 3; the fourth finds 3, turns Touch ID off and tells the customer.
void LoginViewController::loginFailed() {
    if (!(oa::present(oa::kTouchIDAvailable) && oa::present(oa::kTouchIDEnabled))) return;
    const long attempts = static_cast<long>(platform::UserDefaults::standard().integer(oa::kTouchIDAttempts));
    if (attempts < 3) {
        auto& defaults = platform::UserDefaults::standard();
        defaults.set(oa::kTouchIDAttempts, Value(attempts + 1));
        // Written out at once so that the count is not left waiting for a later save.
        defaults.synchronize();
        return;
    }
    disableTouchID();
    oa::remove(oa::kTouchIDEnabled);
    oa::remove(oa::kTouchIDAttempts);
    alert(13, kTooMany, "Touch");
}

// Continues whatever was waiting on an alert. Alerts shown with tag 0 are given no delegate, so
// they do not arrive here.
void LoginViewController::clickedButtonAtIndex(platform::AlertView& alertView, long index) {
    overlay_.hide();
    // Index 1 is the only button besides cancel in the alerts that ask a question; in those with a
    // single button this stays false.
    const bool yes = index == 1;
    switch (alertView.tag()) {
    case 1:
        if (yes) platform::Application::shared().openURL("tel://" + KVTConstants::PhoneNumber::callToOrderDial());
        break;
    case 5: loginFailed(); break;
    // The flags have to be updated first, because completeLoginProcess reads them to decide
    // whether to store the password.
    case 6:
        updateTouch(yes);
        completeLoginProcess();
        break;
    case 7:
    case 10:
        // "Yes" needs no action: the form is still there, and signing in through it stores the
        // account and password again.
        if (!yes) disableTouchID();
        break;
    case 11:
        if (!yes) disableTouchID();
        // Cleared for either answer, so the password has to be typed afresh.
        passwordField_->setText("");
        passwordField_->resignFirstResponder();
        break;
    case 12:
        passwordField_->setText("");
        passwordField_->resignFirstResponder();
        break;
    case 13: oa::remove(oa::kTouchIDAttempts); break;
    default: break;
    }
}

// ---- Other actions -----------------------------------------------------------------------

void LoginViewController::showPasswordSwitchTapped() {
    // The switch says "show" while the field property says "hide", hence the negation.
    passwordField_->setSecureTextEntry(!showPasswordSwitch_->isOn());
    passwordField_->setText(passwordField_->text());
}

void LoginViewController::savePasswordSwitchTapped() { oa::setFlag(oa::kSavePassword, savePasswordSwitch_->isOn()); }

void LoginViewController::forgotPasswordButtonPressed() {
    // The request identifies the customer by this field alone, so an empty one is refused before
    // anything is sent.
    if (emailField_->text().empty()) {
        oa::showAlert(0, "Forgot Password", "The Email Address field is required", {}, "OK");
        return;
    }
    overlay_.show(*view());
    // Holds the screen until the answer comes, as in logIn.
    auto self = this->self<LoginViewController>();
    KVTNetworkingManager::request(std::string("account/forgot-password"), "POST",
                                  Value::dictionary({{"emailAddress", emailField_->text()}}), true, false,
                                  [self](const std::optional<KVTURLResponse>&, const Value& answer,
                                         const std::optional<KVTError>& error) {
                                      self->handleForgotPasswordAnswer(answer, error);
                                  });
}

void LoginViewController::handleForgotPasswordAnswer(const Value& answer, const std::optional<KVTError>& error) {
    overlay_.hide();
    if (error) {
        std::string message = error->localizedDescription;
        // Replaces the general network failure text with the help desk message; other error texts
        // are shown unchanged.
        if (message.find("Request failed") != std::string::npos) message = KVTConstants::ErrorMessages::helpDesk();
        oa::showAlert(0, "Forgot Password", message, {}, "Ok");
        return;
    }
    HintData hint = HintData::initHintDataWithDictonary(answer);
    auto nav = navigationController();
    if (!hint.success) {
        // The server's first error is preferred, with the help desk text as the fallback. Tag 12
        // also empties the password field when the alert is closed.
        alert(12, oa::firstError(hint.errors()).value_or(KVTConstants::ErrorMessages::helpDesk()), "Forgot Password");
        return;
    }
    if (!nav) return;
    // Only a non-empty text counts as a hint. A successful answer with a blank hint, or one of
    // another type, leads to the screen for customers without one.
    if (hint.hint.isString() && !hint.hint.asString().empty()) {
        auto screen = std::make_shared<ShowHintViewController>();
        screen->accountName = emailField_->text();
        screen->hint = hint.hint.asString();
        screen->setMShouldShowRightBarButton(false);
        nav->pushViewController(screen, false);
    } else {
        auto screen = std::make_shared<NoHintViewController>();
        screen->accountName = emailField_->text();
        screen->setMShouldShowRightBarButton(false);
        nav->pushViewController(screen, false);
    }
}

void LoginViewController::createAccountButtonTapped() {
    if (auto nav = navigationController()) nav->pushViewController(std::make_shared<CreateAccountViewController>(), false);
}

void LoginViewController::callToOrderButtonTapped() {
    emailField_->resignFirstResponder();
    passwordField_->resignFirstResponder();
    if (canPlacePhoneCall_) {
        // Nothing is dialled yet: the alert shows the number in its display form, and tag 1 dials
        // the separate dialling form once "Call" is tapped.
        alert(1, KVTConstants::PhoneNumber::callToOrderDisplay(), "Call to Order");
        return;
    }
    oa::showAlert(0, "Call to Order", "Cannot Call to Order, this device does not support placing phone calls.", {},
                  "Cancel");
}

void LoginViewController::conditionsOfUseButtonTapped() {
    // The page opens on this screen's own navigation stack, so without a navigation controller the
    // tap does nothing.
    if (auto nav = navigationController())
        nav->pushViewController(WebViewController::initWithFrameAndTitle(
                                    view()->bounds(), KVTConstants::ArticleConstants::conditionsOfUseURL(),
                                    std::string("Conditions of Use")),
                                false);
}

void LoginViewController::privacyNoticeButtonTapped() {
    if (auto nav = navigationController())
        nav->pushViewController(WebViewController::initWithFrameAndTitle(
                                    view()->bounds(), KVTConstants::ArticleConstants::privacyPolicyURL(),
                                    std::string("Privacy Policy")),
                                false);
}
