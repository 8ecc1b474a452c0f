/*
 * Lets a shopper who has seen their hint sign in, or ask for a reset e-mail and land on a
 * confirmation screen. Each button handler checks its input, starts a KVTFacadeUser request behind
 * its own pending flag, and passes the answer to a handler that navigates or shows an alert. The
 * public fields of both screens have to be filled before their views load, because viewDidLoad
 * copies them into the labels once. The two free functions at the end of the reset path work on
 * any screen passed to them, not just the hint screen.
 */
#include "Features/Account/ForgotPassword/Hint/HintForgetPasswordViewController.h"

#include "Features/Account/KVTAccountRouting.h"
#include "Features/Account/KVTConstants.h"
#include "Features/Account/KVTScreenKit.h"
#include "Features/Account/KVTViews.h"
#include "Platform/Core/Console.h"
#include "Platform/UI/NavigationController.h"
#include "Shell/PushController.h"

using kvtviews::Column;

namespace {
constexpr const char* kSignInTitle = "Secure Account Sign In";
constexpr const char* kForgotTitle = "Forgot Password";
} // namespace

void HintForgetPasswordViewController::loadView() {
    RootViewController::loadView();
    setTitle("Forgot Password");
    Column column(*view());
    column.label("Your password hint");
    hintUILabel_ = column.label("");
    emailVerbiageUILabel_ = column.label("");
    column.label("Password");
    // Starts in secure entry, which matches the switch handler's rule that text is hidden while
    // the switch is off.
    passwordTextField_ = column.textField("Password", 1, true);
    showPasswordSwitch_ = column.switchRow("Show Password", kvtviews::action(*this, &HintForgetPasswordViewController::showPasswordValueChanged));
    column.button("Sign In", kvtviews::action(*this, &HintForgetPasswordViewController::loginButtonTapped));
    column.button("Create a New Password", kvtviews::action(*this, &HintForgetPasswordViewController::createNewPasswordTapped));
}

void HintForgetPasswordViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    // Runs after loadView has created the labels. A missing hint leaves the label blank under its
    // heading.
    hintUILabel_->setText(hint.value_or(""));
    emailVerbiageUILabel_->setAttributedText(emailVerbiage);
}

void HintForgetPasswordViewController::showPasswordValueChanged() {
    passwordTextField_->setSecureTextEntry(!showPasswordSwitch_->isOn());
}

bool HintForgetPasswordViewController::validatePasswordTextField() const {
    // Counts graphemes without trimming, so a single space passes and only an empty field is
    // refused.
    return kvtGraphemeCount(passwordTextField_->text()) >= 1;
}

void HintForgetPasswordViewController::loginButtonTapped() {
    // Without an address there is nothing to sign in with, so this case is only logged and the
    // shopper sees no alert.
    if (!email) {
        platform::Console::log("Invalid credentials");
        return;
    }
    if (!validatePasswordTextField()) {
        kvtscreen::displayErrorAlert(*this, kSignInTitle, "Please enter a valid password");
        return;
    }
    signUserInWithEmailWithEmail(*email, passwordTextField_->text());
}

void HintForgetPasswordViewController::signUserInWithEmailWithEmail(const std::string& address,
                                                                    const std::string& password) {
    // One request at a time; the answer keeps the screen alive until it is handled.
    if (signInPending_) return;
    // Raised before the request starts, so a second tap returns early instead of sending the
    // password twice.
    signInPending_ = true;
    auto self = this->self<HintForgetPasswordViewController>();
    KVTFacadeUser::signIn(address, password, [self](std::optional<KVTUser> user, std::optional<KVTNetworkingError> error) {
        // Cleared before the answer is handled, so whatever the handler does, including showing an
        // alert, the shopper can try again.
        self->signInPending_ = false;
        self->handleHintSignInResult(user, error);
    });
}

void HintForgetPasswordViewController::handleHintSignInResult(const std::optional<KVTUser>& user,
                                                              const std::optional<KVTNetworkingError>& error) {
    // With neither user nor error the screen stays as it is, without an alert.
    if (!user) {
        if (error) kvtscreen::displayErrorAlert(*this, kSignInTitle, "Sign In API Error");
        return;
    }
    // A refused sign-in picks its text by the state of the error list: absent gives the general
    // localized message, empty gives "Unknown Error", otherwise only the first entry is shown.
    // With errors "Locked" and "Try later" the alert says "Locked".
    if (user->success) handleHintSignInSuccess(user->returnUrl);
    else if (!user->errors) kvtscreen::displayErrorAlert(*this, kSignInTitle, user->errorMessage().value_or(""));
    else if (user->errors->empty()) kvtscreen::displayErrorAlert(*this, kSignInTitle, "Unknown Error");
    else kvtscreen::displayErrorAlert(*this, kSignInTitle, user->errors->front());
}

void HintForgetPasswordViewController::handleHintSignInSuccess(const std::optional<std::string>& returnUrl) {
    // An absent link and an empty one are treated alike, so the dereferences further down only
    // happen when there is a real link.
    const bool noSource = !sourceLink || sourceLink->empty();
    // On a pad the link only decides between the home page and the "SelectItem" notification;
    // neither it nor returnUrl is opened there.
    if (kvtaccount::isPad()) {
        if (noSource) PushController::homePage();
        else kvtaccount::postSelectItem();
        return;
    }
    // The screen's own link wins over the server's returnUrl, which must be longer than five
    // graphemes to count: "/cart" has five and leads home, "/carts" has six and is tried. Either
    // one still goes home if it does not belong to the site.
    if (!noSource) kvtaccount::openSitePathOrHome(*sourceLink);
    else if (returnUrl && kvtGraphemeCount(*returnUrl) > 5) kvtaccount::openSitePathOrHome(*returnUrl);
    else PushController::homePage();
}

void HintForgetPasswordViewController::createNewPasswordTapped() {
    if (!email) {
        platform::Console::log("Invalid email");
        return;
    }
    emailPasswordWithEmail(*email);
}

void HintForgetPasswordViewController::emailPasswordWithEmail(const std::string& address) {
    // Separate from the sign-in flag, so a reset e-mail can be requested while a sign-in is still
    // waiting.
    if (emailPending_) return;
    emailPending_ = true;
    auto self = this->self<HintForgetPasswordViewController>();
    KVTFacadeUser::emailPassword(address, [self](std::optional<KVTEmailPassword> record,
                                                 std::optional<KVTNetworkingError> error) {
        self->emailPending_ = false;
        self->handleHintEmailPasswordResult(record, error);
    });
}

void HintForgetPasswordViewController::handleHintEmailPasswordResult(const std::optional<KVTEmailPassword>& record,
                                                                     const std::optional<KVTNetworkingError>& error) {
    // Must come before the shared handler, which reads a missing record as an API failure and
    // would show an alert here too.
    if (!record && !error) return;
    handleResetEmailAnswer(record, *this);
}

void handleResetEmailAnswer(const std::optional<KVTEmailPassword>& record, platform::ViewController& screen) {
    // The order matters: the record is tested before it is dereferenced, and the error list before
    // front() is called. An empty list falls back to the help-desk text, where the sign-in path
    // says "Unknown Error".
    if (!record) kvtscreen::displayErrorAlert(screen, kSignInTitle, "Sign In API Error");
    else if (record->success) showEmailSentScreen(record->email, screen);
    else if (!record->errors) kvtscreen::displayErrorAlert(screen, kForgotTitle, record->errorMessage().value_or(""));
    else if (record->errors->empty())
        kvtscreen::displayErrorAlert(screen, kForgotTitle, KVTConstants::ErrorMessages::helpDesk());
    else kvtscreen::displayErrorAlert(screen, kForgotTitle, record->errors->front());
}

void NoHintForgetPasswordViewController::loadView() {
    RootViewController::loadView();
    setTitle("Check Your Email");
    Column column(*view());
    column.label("We've sent you an email");
    emailMessageLabel_ = column.label("");
    column.button("Continue Shopping", kvtviews::action(*this, &NoHintForgetPasswordViewController::continueShoppingButtonTapped));
}

void NoHintForgetPasswordViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    emailMessageLabel_->setAttributedText(formattedEmailSentMessage);
}

void NoHintForgetPasswordViewController::continueShoppingButtonTapped() {
    // Takes this screen off its stack without animation before going home, so it is not left
    // behind there. Without a navigation controller only the move home happens.
    if (auto nav = navigationController()) nav->popViewController(false);
    PushController::homePage();
}

void showEmailSentScreen(const std::optional<std::string>& address, platform::ViewController& opener) {
    // A successful answer can still lack the address, and the confirmation sentence cannot be
    // built without it.
    if (!address) {
        kvtscreen::displayErrorAlert(opener, kForgotTitle, KVTConstants::ErrorMessages::helpDesk());
        return;
    }
    auto nav = opener.navigationController();
    if (!nav) return;
    auto sent = std::make_shared<NoHintForgetPasswordViewController>();
    // Has to precede the push: the new screen reads the message once in viewDidLoad, and a later
    // assignment would not reach its label.
    sent->formattedEmailSentMessage = kvtaccount::makeEmailSentMessage(*address);
    nav->pushViewController(sent, false);
}
