/*
 * Runs the sign-in screen: typed or fingerprint sign-in, saved passwords, forgotten passwords and
 * the way onward. Typed and fingerprint attempts meet in signUserInWithEmailWithEmail; the answer
 * then passes through saving and the one-time Touch ID offer to route, which picks the next page.
 * sourceLink_ says where the user came from or wants to go, and is cleared once used so that it
 * acts a single time. The pending flags hold back a second request while one is out, and
 * sentByFingerprint_ marks an attempt whose password came from the keychain.
 */
#include "Features/Account/Login/KVTLogInViewController.h"

#include "Analytics/KVTLocalyticsTagging.h"
#include "Features/Account/ChangeEmail/KVTChangeEmailViewController.h"
#include "Features/Account/ChangePassword/KVTChangePasswordViewController.h"
#include "Features/Account/CreateAccount/KVTCreateAccountViewController.h"
#include "Features/Account/ForgotPassword/Hint/HintForgetPasswordViewController.h"
#include "Features/Account/KVTAccountRouting.h"
#include "Features/Account/KVTConstants.h"
#include "Features/Account/KVTScreenKit.h"
#include "Features/Account/KVTTouchIDManager.h"
#include "Features/Account/KVTViews.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/NavigationController.h"
#include "Shell/PushController.h"

using kvtviews::action;

namespace {
constexpr const char* kSignInTitle = "Secure Account Sign In";
constexpr const char* kForgotTitle = "Forgot Password";
} // namespace

// The link is either a name this screen knows, such as "Checkout", "SecuritySetting",
// "ChangePassword" or "ChangeEmail", or a site path to open after sign-in. None or empty leads to
// the home page.
std::shared_ptr<KVTLogInViewController> KVTLogInViewController::initWithSourceLink(
    const std::optional<std::string>& sourceLink) {
    auto screen = std::make_shared<KVTLogInViewController>();
    screen->sourceLink_ = sourceLink;
    return screen;
}

void KVTLogInViewController::loadView() {
    RootViewController::loadView();
    setTitle("Sign In");
    using Self = KVTLogInViewController;
    // The column is needed only while the views are laid out. The views that later code reads,
    // hides or changes are kept in members; the rest belong to the root view alone.
    kvtviews::Column column(*view());
    titleLabel_ = column.label(kSignInTitle);
    column.label("Email Address");
    emailTextField_ = column.textField("Email Address", 1, false, platform::KeyboardType::EmailAddress);
    column.label("Password");
    passwordTextField_ = column.textField("Password", 2, true);
    showPasswordSwitch_ = column.switchRow("Show Password", action(*this, &Self::showPasswordValueChanged));
    // The caption is kept as well, because adjustConstraint has to hide it together with the
    // switch.
    savePasswordSwitch_ =
        column.switchRow("Save Password", action(*this, &Self::savePasswordValueChanged), &savePasswordLabel_);
    column.button("Secure Sign In", action(*this, &Self::loginButtonTapped));
    column.button("Forgot Your Password?", action(*this, &Self::forgotPasswordButtonTapped));
    createAccountButton_ = column.button("Create Account", action(*this, &Self::createAccountButtonTapped));
    guestButton_ = column.button("Check Out as a Guest", action(*this, &Self::guestButtonTapped));
    callToOrderUILabel_ = column.label("Prefer to order by phone?");
    callToOrderButton_ = column.button("Call to Order", action(*this, &Self::callToOrderButtonTapped));
    column.button("Conditions of Use", action(*this, &Self::conditionOfUseButtonTapped));
    privacyNoticeButton_ = column.button("Privacy Policy", action(*this, &Self::privacypolicyButtonTapped));
}

void KVTLogInViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    // As delegate, the screen gets the return key and each edit; the edits are what reset
    // passwordPrefilled_.
    emailTextField_->setDelegate(self<platform::TextFieldDelegate>());
    passwordTextField_->setDelegate(self<platform::TextFieldDelegate>());
    kvtscreen::hideKeyboard(*this);
}

void KVTLogInViewController::viewDidAppear(bool animated) {
    RootViewController::viewDidAppear(animated);
    // Runs at each appearance, so an address typed earlier gives way to the stored one when the
    // user comes back to this screen.
    setEmail();
    // The fingerprint check starts by itself, but only for a user who isn't signed in yet.
    if (!PushController::isSignedIn()) fingerPrintAuthAlert();
    if (isDeviceSetup() && KVTFacadeUser::isCredentialsSaved() && KVTFacadeUser::getUserPreferenceToTouchID()) {
        // Fingerprint sign-in is ready to use, so the password isn't prefilled and the save row is
        // hidden.
        adjustConstraint();
    } else if (sourceIs("SecuritySetting")) {
        // Sign-in from this source saves the password whatever the switch says, so the row is
        // hidden here too.
        adjustConstraint();
    } else if (KVTFacadeUser::isCredentialsSaved()) {
        passwordTextField_->setText(KVTFacadeUser::userCredentials().value_or(""));
        // Tells showPasswordValueChanged that the text came from the keychain and was not typed.
        passwordPrefilled_ = true;
        // A saved password is never shown in clear.
        passwordTextField_->setSecureTextEntry(true);
        // Keeps the switch in step with the hidden text set just above.
        showPasswordSwitch_->setOn(false);
        savePasswordSwitch_->setOn(true, false);
    }
    if (sourceIs("Checkout")) {
        hideCallToOrder();
    } else {
        hideCheckoutAsGuest();
        hideCallToOrder();
    }
}

void KVTLogInViewController::setEmail() { emailTextField_->setText(KVTFacadeUser::userEmail().value_or("")); }

// Hides the save row but leaves its space. The switch keeps its state, and handleSignInSuccess
// still reads it.
void KVTLogInViewController::adjustConstraint() {
    savePasswordLabel_->setHidden(true);
    savePasswordSwitch_->setHidden(true);
}

void KVTLogInViewController::hideCheckoutAsGuest() { guestButton_->setHidden(true); }

void KVTLogInViewController::hideCallToOrder() {
    // On other devices the button stays, whatever the source is.
    if (!kvtaccount::isPad()) return;
    callToOrderUILabel_->setHidden(true);
    callToOrderButton_->setHidden(true);
}

// ---- Checks and keyboard -------------------------------------------------------------

bool KVTLogInViewController::validateEmailTextField() const { return isValidEmail(emailTextField_->text()); }

// One character is enough here; the limit of 6 elsewhere applies to saved passwords. Whether the
// password is right is for the server to say.
bool KVTLogInViewController::validatePasswordTextField() const {
    return kvtGraphemeCount(passwordTextField_->text()) >= 1;
}

bool KVTLogInViewController::textFieldShouldReturn(platform::TextField& field) {
    return kvtviews::moveToNextField(field);
}

bool KVTLogInViewController::shouldChangeCharacters(platform::TextField& field, std::size_t, std::size_t,
                                                    const std::string&) {
    // From the first edit on, the field counts as typed by the user, so Show Password no longer
    // empties it.
    if (&field == passwordTextField_.get()) passwordPrefilled_ = false;
    return true;
}

// ---- Actions -------------------------------------------------------------------------

void KVTLogInViewController::loginButtonTapped() {
    kvtscreen::dismissKeyboard(*this);
    // The checks stop at the first failure, so an empty form shows only the e-mail message and
    // sends no request.
    if (!validateEmailTextField()) {
        kvtscreen::displayErrorAlert(*this, kSignInTitle, "Please enter a valid email address");
        return;
    }
    if (!validatePasswordTextField()) {
        kvtscreen::displayErrorAlert(*this, kSignInTitle, "Please enter a valid password");
        return;
    }
    signUserInWithEmailWithEmail(emailTextField_->text(), passwordTextField_->text());
}

void KVTLogInViewController::savePasswordValueChanged() {
    // Switching off deletes at once, for the address now in the field, which may differ from the
    // stored one. Switching on saves nothing yet: that waits for a successful sign-in.
    if (!savePasswordSwitch_->isOn()) KVTFacadeUser::deleteUserCredentialsWithEmail(emailTextField_->text());
}

void KVTLogInViewController::showPasswordValueChanged() {
    const bool show = showPasswordSwitch_->isOn();
    // The saved password stays hidden: showing clears it for typing.
    if (show && passwordPrefilled_) {
        passwordTextField_->setText("");
        passwordPrefilled_ = false;
    }
    passwordTextField_->setSecureTextEntry(!show);
    // The same text is set again after the mode change, so that the field takes it up in the new
    // mode.
    passwordTextField_->setText(passwordTextField_->text());
}

void KVTLogInViewController::forgotPasswordButtonTapped() {
    kvtscreen::dismissKeyboard(*this);
    // Only the address is needed here; the password field may be empty.
    if (!validateEmailTextField()) {
        kvtscreen::displayErrorAlert(*this, kForgotTitle, "The Email Address field is required");
        return;
    }
    forgotPassWithEmailWithEmail(emailTextField_->text());
}

void KVTLogInViewController::createAccountButtonTapped() {
    kvtscreen::dismissKeyboard(*this);
    if (sourceIs("Checkout")) {
        // During checkout the account is created on the site's own page; from other sources the
        // app's own screen is pushed.
        PushController::loadWebViewControllerWithEndpoint(KVTConstants::UserEndpointConstants::checkoutCreateAccount);
        return;
    }
    if (auto nav = navigationController()) nav->pushViewController(std::make_shared<KVTCreateAccountViewController>(), false);
}

void KVTLogInViewController::guestButtonTapped() {
    PushController::loadWebViewControllerWithEndpoint(KVTConstants::UserEndpointConstants::checkoutGuest);
}

void KVTLogInViewController::conditionOfUseButtonTapped() {
    kvtscreen::dismissKeyboard(*this);
    PushController::loadWebViewControllerWithNav(navigationController(),
                                                 KVTConstants::ArticleConstants::conditionsOfUseURL());
}

void KVTLogInViewController::privacypolicyButtonTapped() {
    kvtscreen::dismissKeyboard(*this);
    PushController::loadWebViewControllerWithNav(navigationController(),
                                                 KVTConstants::ArticleConstants::privacyPolicyURL());
}

void KVTLogInViewController::callToOrderButtonTapped() {
    kvtscreen::dismissKeyboard(*this);
    // Only "Call" leads to the call; "Cancel" just closes the alert. The block captures nothing,
    // so it doesn't depend on the screen still being there.
    kvtscreen::displayAlert(*this, KVTConstants::PhoneNumber::callToOrderDisplay(), "", "Call", "Cancel",
                            [](bool call) {
                                if (call) callToOrder();
                            });
}

// ---- Requests and answers ------------------------------------------------------------

void KVTLogInViewController::signUserInWithEmailWithEmail(const std::string& email, const std::string& password) {
    // One sign-in at a time; the answer keeps the screen alive until handled.
    if (signInPending_) {
        // The attempt is dropped, so its mark must go too; otherwise the next typed sign-in would
        // pass for a fingerprint one and its password would not be saved.
        sentByFingerprint_ = false;
        return;
    }
    signInPending_ = true;
    // The mark is taken into a local and cleared, so it belongs to this request alone.
    const bool byFingerprint = sentByFingerprint_;
    sentByFingerprint_ = false;
    auto self = this->self<KVTLogInViewController>();
    KVTFacadeUser::signIn(email, password, [self, email, password, byFingerprint](std::optional<KVTUser> user,
                                                                                  std::optional<KVTNetworkingError>) {
        // Released before the answer is handled, so that a sign-in started from there isn't turned
        // away.
        self->signInPending_ = false;
        // What was sent is kept, not what the fields hold now, since the user may have edited them
        // while waiting.
        self->sentEmail_ = email;
        self->sentPassword_ = password;
        // Set again only while the answer is handled, where saveCredentials and the Touch ID offer
        // read it.
        self->sentByFingerprint_ = byFingerprint;
        self->handleSignInAnswer(user);
        self->sentByFingerprint_ = false;
    });
}

void KVTLogInViewController::handleSignInAnswer(const std::optional<KVTUser>& user) {
    if (!user) {
        kvtscreen::displayErrorAlert(*this, kSignInTitle, "Sign In API Error");
        return;
    }
    if (user->success) {
        handleSignInSuccess(*user);
        return;
    }
    // Without an error list the record's own message is shown, or an empty one if it has none. An
    // empty list gives "Unknown Error", and a filled one shows its first entry only.
    if (!user->errors) kvtscreen::displayErrorAlert(*this, kSignInTitle, user->errorMessage().value_or(""));
    else if (user->errors->empty()) kvtscreen::displayErrorAlert(*this, kSignInTitle, "Unknown Error");
    else kvtscreen::displayErrorAlert(*this, kSignInTitle, user->errors->front());
}

void KVTLogInViewController::handleSignInSuccess(const KVTUser& user) {
    KVTLocalyticsTagging::tagSignIn({user.success, user.email, user.id, user.firstname, user.lastname});
    if (sourceIs("SecuritySetting")) {
        // Cleared before the fingerprint check below. If that succeeds, it starts a second
        // sign-in, which then finds no source and takes the ordinary path instead of coming back
        // here.
        sourceLink_ = "";
        // Must come before the check, which reads the saved password and does nothing without one.
        saveCredentials();
        fingerPrintAuthAlert();
        return;
    }
    if (savePasswordSwitch_->isOn()) saveCredentials();
    // With fingerprint sign-in in use, the password just sent replaces the saved one even if the
    // switch is off, provided it has at least 8 characters: 7 fails the test, 8 passes.
    if (isDeviceSetup() && KVTFacadeUser::isCredentialsSaved() && KVTFacadeUser::getUserPreferenceToTouchID() &&
        kvtGraphemeCount(sentPassword_) > 7)
        saveCredentials();
    std::weak_ptr<KVTLogInViewController> weak = weakSelf<KVTLogInViewController>();
    auto returnUrl = user.returnUrl;
    // The link is copied because the screen may be gone when the offer closes. The block is
    // mutable so that route can clear that copy.
    promptToEnableTouchWithCompletion([weak, returnUrl, sourceLink = sourceLink_]() mutable {
        // The ACCOUNT pane puts its signed-in screen in this one's place as the offer closes.
        if (auto self = weak.lock()) self->routeAfterSignIn(returnUrl);
        else route(returnUrl, sourceLink, nullptr);
    });
}

void KVTLogInViewController::routeAfterSignIn(const std::optional<std::string>& returnUrl) {
    // Passed by reference, so clearing the link in route clears the member.
    route(returnUrl, sourceLink_, navigationController());
}

void KVTLogInViewController::route(const std::optional<std::string>& returnUrl, std::optional<std::string>& sourceLink,
                                   const std::shared_ptr<platform::NavigationController>& nav) {
    // The server's return address goes before the source link, but only from 6 characters up:
    // "/cart" has 5 and is ignored, "/order" has 6 and is opened.
    if (returnUrl && kvtGraphemeCount(*returnUrl) >= 6) {
        sourceLink = "";
        kvtaccount::openSitePathOrHome(*returnUrl);
        return;
    }
    if (kvtaccount::isPad()) {
        kvtaccount::postSelectItem();
        // On iPad the source link only decides whether the home page is opened; it is neither
        // followed nor cleared here.
        if (!sourceLink || sourceLink->empty()) PushController::homePage();
        return;
    }
    if (!sourceLink || sourceLink->empty()) {
        PushController::homePage();
    } else if (*sourceLink == "ChangePassword") {
        sourceLink = "";
        // Without a navigation controller, as when the screen has gone, the link is used up and no
        // screen is pushed.
        if (nav) nav->pushViewController(std::make_shared<KVTChangePasswordViewController>(), false);
    } else if (*sourceLink == "ChangeEmail") {
        sourceLink = "";
        if (nav) nav->pushViewController(std::make_shared<KVTChangeEmailViewController>(), false);
    } else {
        // A link that isn't one of the names above is opened as a site path. The clearing comes
        // afterwards, because this call still reads the text.
        kvtaccount::openSitePathOrHome(*sourceLink);
        sourceLink = "";
    }
}

void KVTLogInViewController::forgotPassWithEmailWithEmail(const std::string& email) {
    // Further taps are ignored until the answer to the first has come.
    if (forgotPending_) return;
    forgotPending_ = true;
    auto self = this->self<KVTLogInViewController>();
    // The address is carried along, so the later steps use the one that was sent even if the field
    // has changed.
    KVTFacadeUser::forgotPassword(email, [self, email](std::optional<KVTForgotPassword> record,
                                                       std::optional<KVTNetworkingError>) {
        self->forgotPending_ = false;
        self->handleForgotPasswordAnswer(record, email);
    });
}

void KVTLogInViewController::handleForgotPasswordAnswer(const std::optional<KVTForgotPassword>& record,
                                                        const std::string& email) {
    if (!record) {
        kvtscreen::displayErrorAlert(*this, kSignInTitle, "Sign In API Error");
        return;
    }
    if (record->success) {
        // The server chooses the next step: either a second request that has the password
        // e-mailed, or the screen that shows the stored hint.
        if (record->redirectToEmail) {
            emailPasswordWithEmail(email);
            return;
        }
        auto nav = navigationController();
        if (!nav) return;
        auto hint = std::make_shared<HintForgetPasswordViewController>();
        // Filled in before the push, so the values are in place when the screen loads.
        hint->hint = record->hint;
        hint->email = email;
        hint->sourceLink = sourceLink_;
        hint->emailVerbiage = kvtaccount::makeEmailVerbiage(email);
        nav->pushViewController(hint, false);
        return;
    }
    // Chosen as for sign-in, except that an empty list gives the help-desk text here.
    if (!record->errors) kvtscreen::displayErrorAlert(*this, kSignInTitle, record->errorMessage().value_or(""));
    else if (record->errors->empty())
        kvtscreen::displayErrorAlert(*this, kForgotTitle, KVTConstants::ErrorMessages::helpDesk());
    else kvtscreen::displayErrorAlert(*this, kForgotTitle, record->errors->front());
}

void KVTLogInViewController::emailPasswordWithEmail(const std::string& email) {
    auto self = this->self<KVTLogInViewController>();
    KVTFacadeUser::emailPassword(email, [self](std::optional<KVTEmailPassword> record,
                                               std::optional<KVTNetworkingError>) {
        self->handleEmailPasswordAnswer(record);
    });
}

void KVTLogInViewController::handleEmailPasswordAnswer(const std::optional<KVTEmailPassword>& record) {
    handleResetEmailAnswer(record, *this);
}

// ---- Touch ID ------------------------------------------------------------------------

bool KVTLogInViewController::isDeviceSetup() const { return KVTTouchIDManager::isDeviceTouchIdSetup(); }

// Asking uses up the offer: the flag is read, then set, so a second call answers false.
bool KVTLogInViewController::shouldPromptToEnableTouch() {
    // Returns before the flag is touched, so a user who sets up fingerprints later still gets the
    // offer.
    if (!isDeviceSetup()) return false;
    const bool prompted = KVTFacadeUser::getUserPromptedForTouchID();
    KVTFacadeUser::setUserPromptedForTouchID();
    return !prompted;
}

void KVTLogInViewController::promptToEnableTouchWithCompletion(std::function<void()> completion) {
    if (!shouldPromptToEnableTouch()) {
        // With no offer to make, the caller goes on at once; otherwise it goes on after either
        // button.
        if (completion) completion();
        return;
    }
    // What was sent is saved even when this screen has gone by the time of the answer.
    const bool save = !sentByFingerprint_;
    kvtscreen::displayAlert(*this, kSignInTitle, KVTConstants::AlertMessages::touchIDPrompt(), "YES", "NO",
                            [completion, save, email = sentEmail_, password = sentPassword_](bool yes) {
                                // A "NO" is stored as well, and fingerPrintAuthAlert then stays
                                // silent.
                                KVTFacadeUser::setUserPreferenceTouchIDWithResponse(yes);
                                // Skipped after a fingerprint sign-in, because that password came
                                // from the keychain in the first place.
                                if (yes && save) saveCredentialsWith(email, password);
                                if (completion) completion();
                            });
}

void KVTLogInViewController::saveCredentials() {
    // A fingerprint sign-in sent the saved credential: there is nothing new to save.
    if (sentByFingerprint_) return;
    saveCredentialsWith(sentEmail_, sentPassword_);
}

void KVTLogInViewController::saveCredentialsWith(const std::string& email, const std::string& password) {
    // If either part is missing, neither is stored, so the stored e-mail can't end up without its
    // password.
    if (email.empty() || password.empty()) {
        platform::Console::log("Invalid credentials");
        return;
    }
    // The e-mail written here is the name userCredentials later searches by, so both calls must
    // use the same address.
    KVTFacadeUser::setUserEmailWithEmail(email);
    KVTFacadeUser::saveUserCredentialsWithEmail(email, password);
}

// Starts the check only with a saved password of at least 6 characters and a stored "YES" to the
// offer. Otherwise it returns quietly and the user signs in by typing.
void KVTLogInViewController::fingerPrintAuthAlert() {
    auto password = KVTFacadeUser::userCredentials();
    if (!password) return;
    if (kvtGraphemeCount(*password) < 6) return;
    if (!KVTFacadeUser::getUserPreferenceToTouchID()) return;
    authenticateUser();
}

void KVTLogInViewController::authenticateUser() {
    std::weak_ptr<KVTLogInViewController> weak = weakSelf<KVTLogInViewController>();
    // The manager may be a temporary, since the waiting reply holds the two blocks and not the
    // manager.
    KVTTouchIDManager().authenticateUserWithSuccess(
        [weak] {
            // Posted once more, so the sign-in starts in a later main-loop task, after the
            // manager's callback has returned. The screen is looked up only then, and if it has
            // gone nothing is sent.
            platform::RunLoop::main().post([weak] {
                if (auto self = weak.lock()) self->touchIDSuccess();
            });
        },
        [](platform::BiometricError error) { platform::Console::log(touchIDFailureLine(error)); });
}

void KVTLogInViewController::touchIDSuccess() {
    // Both values are read again after the check, and the stored address is used, not the one in
    // the field.
    auto password = KVTFacadeUser::userCredentials();
    auto email = KVTFacadeUser::userEmail();
    if (!password || !email) return;
    // Set directly before the call, which takes the mark and clears it.
    sentByFingerprint_ = true;
    signUserInWithEmailWithEmail(*email, *password);
}
