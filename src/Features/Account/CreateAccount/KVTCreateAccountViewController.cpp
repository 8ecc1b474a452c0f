/*
 * Runs the sign-up form from typing to the home page. createAccountButton checks the fields in
 * order and stops at the first failure; otherwise createAccountWithFirstname sends one request,
 * and its callback stores the sent address and password before handleCreateAccountAnswer reads the
 * record. On success promptToEnableTouchWithCompletion may ask about Touch ID and save those sent
 * values, and its completion leads to the home page, with a congratulation in between if no
 * question was asked. While the form is open, edits drive the strength meter and keyboard
 * notifications update keyboardHeight_.
 */
#include "Features/Account/CreateAccount/KVTCreateAccountViewController.h"

#include <memory>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "Analytics/KVTLocalyticsTagging.h"
#include "Features/Account/KVTConstants.h"
#include "Features/Account/KVTScreenKit.h"
#include "Features/Account/KVTTouchIDManager.h"
#include "Features/Account/KVTViews.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Shell/PushController.h"

namespace {

constexpr const char* kCreateAlertTitle = "Create Account";

// Canonical composition, so "é" typed two ways is one text.
std::string nfc(const std::string& text) {
    // ICU functions do nothing when the status they are given already holds a failure, so it must
    // start as U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    // On failure the text is returned unchanged, and the comparison falls back to exact bytes.
    // With ICU, "e" plus U+0301 (3 bytes in UTF-8) and U+00E9 (2 bytes) give the same result.
    if (U_FAILURE(status) || !normalizer) return text;
    icu::UnicodeString out = normalizer->normalize(icu::UnicodeString::fromUTF8(text), status);
    if (U_FAILURE(status)) return text;
    std::string result;
    out.toUTF8String(result);
    return result;
}

} // namespace

KVTCreateAccountViewController::~KVTCreateAccountViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(observerToken(), "UIKeyboardWillChangeFrameNotification");
}

void KVTCreateAccountViewController::loadView() {
    RootViewController::loadView();
    setTitle("Create Account");
    using Self = KVTCreateAccountViewController;
    kvtviews::Column column(*view());
    column.label("Create Account");
    firstNameTextField_ = column.textField("First Name", 1, false);
    lastNameTextField_ = column.textField("Last Name", 2, false);
    emailTextField_ = column.textField("Email Address", 3, false, platform::KeyboardType::EmailAddress);
    passwordTextField_ = column.textField("Password", 4, true);
    passwordStrengthLabel_ = column.label("Password Strength:");
    bars_ = column.bars();
    for (const auto& bar : bars_) bar->setBackgroundColor(KVTColors::kvtBackgroundGray());
    confirmPasswordTextField_ = column.textField("Confirm Password", 5, true);
    showPasswordButton_ = column.button("SHOW", kvtviews::action(*this, &Self::showPasswordButtonTapped));
    // No action is attached: createAccountButton reads both switches when the form is sent.
    signupEmailSwitchField_ = column.switchRow("Email me offers and news", nullptr);
    signupTSEmailSwitchField_ = column.switchRow("Email me Today's Special", nullptr);
    column.button("Create My Account", kvtviews::action(*this, &Self::createAccountButton));
}

void KVTCreateAccountViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    firstNameTextField_->becomeFirstResponder();
    for (const auto& field : {firstNameTextField_, lastNameTextField_, emailTextField_, passwordTextField_,
                              confirmPasswordTextField_})
        field->setDelegate(self<platform::TextFieldDelegate>());
    kvtscreen::hideKeyboard(*this);
    // A strong pointer in the observer would keep the screen alive, and the destructor that
    // removes the observer would never run.
    std::weak_ptr<KVTCreateAccountViewController> weak = weakSelf<KVTCreateAccountViewController>();
    platform::NotificationCenter::defaultCenter().addObserver(
        observerToken(), "UIKeyboardWillChangeFrameNotification", [weak](const platform::Notification& n) {
            if (auto self = weak.lock()) self->keyboardNotificationWithNotification(n);
        });
}

bool KVTCreateAccountViewController::shouldChangeCharacters(platform::TextField& field, std::size_t location,
                                                            std::size_t length, const std::string& replacement) {
    // The meter rates what the field will hold once this edit is in.
    if (&field == passwordTextField_.get())
        scorepasswordWithPassword(textAfterEdit(field.text(), location, length, replacement));
    return true;
}

void KVTCreateAccountViewController::scorepasswordWithPassword(const std::string& password) {
    PasswordStrengthMeter{passwordStrengthLabel_, bars_[0], bars_[1], bars_[2]}.update(password);
}

// Counts graphemes, the characters a user sees; one is enough, and no trimming is done here.
bool KVTCreateAccountViewController::validateFirstNameTextField() const {
    return kvtGraphemeCount(firstNameTextField_->text()) >= 1;
}
bool KVTCreateAccountViewController::validateLastNameTextField() const {
    return kvtGraphemeCount(lastNameTextField_->text()) >= 1;
}
bool KVTCreateAccountViewController::validateEmailTextField() const { return isValidEmail(emailTextField_->text()); }
// The minimum is eight visible characters, not bytes: four "é" take 8 bytes in composed UTF-8 but
// count as 4 and fail.
bool KVTCreateAccountViewController::validatePasswordTextField() const {
    return kvtGraphemeCount(passwordTextField_->text()) >= 8;
}
bool KVTCreateAccountViewController::validateConfirmPasswordEnteredTextField() const {
    return kvtGraphemeCount(confirmPasswordTextField_->text()) >= 1;
}
bool KVTCreateAccountViewController::validateConfirmPasswordTextField() const {
    const std::string& password = passwordTextField_->text();
    // Two empty fields would compare equal, so the count rejects them first.
    return kvtGraphemeCount(password) >= 1 && nfc(password) == nfc(confirmPasswordTextField_->text());
}

bool KVTCreateAccountViewController::textFieldShouldReturn(platform::TextField& field) {
    return kvtviews::moveToNextField(field);
}

void KVTCreateAccountViewController::createAccountButton() {
    kvtscreen::dismissKeyboard(*this);
    struct Check {
        bool (KVTCreateAccountViewController::*passes)() const;
        const char* title;
        const char* message;
    };
    // The order follows the form and decides which alert is shown, since only the first failure is
    // reported. The check for an entered confirmation stands before the comparison; otherwise an
    // empty confirmation would be reported as a mismatch.
    static const Check checks[] = {
        {&KVTCreateAccountViewController::validateFirstNameTextField, "Please enter a First Name.",
         "You must enter your First Name."},
        {&KVTCreateAccountViewController::validateLastNameTextField, "Please enter a Last Name.",
         "You must enter your Last Name."},
        {&KVTCreateAccountViewController::validateEmailTextField, "Please enter an email address.",
         "You must enter a valid Email."},
        {&KVTCreateAccountViewController::validatePasswordTextField, "Please enter a password.",
         "Your password must contain at least 8 characters"},
        {&KVTCreateAccountViewController::validateConfirmPasswordEnteredTextField, "Please confirm your password.",
         "Please confirm your password"},
        {&KVTCreateAccountViewController::validateConfirmPasswordTextField, "Please confirm your password.",
         "Password confirmation does not match password"},
    };
    for (const auto& check : checks) {
        if (!(this->*check.passes)()) {
            kvtscreen::displayErrorAlert(*this, check.title, check.message);
            return;
        }
    }
    createAccountWithFirstname(firstNameTextField_->text(), lastNameTextField_->text(), passwordTextField_->text(),
                               confirmPasswordTextField_->text(), emailTextField_->text(),
                               signupEmailSwitchField_->isOn(), signupTSEmailSwitchField_->isOn());
}

void KVTCreateAccountViewController::createAccountWithFirstname(const std::string& firstName,
                                                                const std::string& lastName,
                                                                const std::string& password,
                                                                const std::string& passwordConfirm,
                                                                const std::string& email, bool signupForEmail,
                                                                bool signupForTsEmail) {
    // One account request at a time, so a second tap never creates twice.
    if (pending_) return;
    pending_ = true;
    auto self = this->self<KVTCreateAccountViewController>();
    KVTFacadeUser::createAccount(firstName, lastName, password, passwordConfirm, email, signupForEmail,
                                 signupForTsEmail,
                                 [self, email, password](std::optional<KVTCreateAccount> record,
                                                         std::optional<KVTNetworkingError>) {
                                     // Cleared first, so that the form can be sent again once an
                                     // error has been shown.
                                     self->pending_ = false;
                                     // Stored before the answer is handled, because the Touch ID
                                     // prompt copies these two members into its callback. The
                                     // values are those captured at sending, even if the fields
                                     // have been edited since.
                                     self->sentEmail_ = email;
                                     self->sentPassword_ = password;
                                     self->handleCreateAccountAnswer(record);
                                 });
}

void KVTCreateAccountViewController::handleCreateAccountAnswer(const std::optional<KVTCreateAccount>& record) {
    if (!record) {
        kvtscreen::displayErrorAlert(*this, kCreateAlertTitle, "Sign In API Error");
        return;
    }
    if (!record->success) {
        // Three refusals are told apart: no error list shows the record's message or an empty
        // text, an empty list shows "Unknown Error", and a filled list shows its first entry, so
        // of two errors the second is not shown.
        if (!record->errors) kvtscreen::displayErrorAlert(*this, kCreateAlertTitle, record->errorMessage().value_or(""));
        else if (record->errors->empty()) kvtscreen::displayErrorAlert(*this, kCreateAlertTitle, "Unknown Error");
        else kvtscreen::displayErrorAlert(*this, kCreateAlertTitle, record->errors->front());
        return;
    }
    KVTLocalyticsTagging::tagCreateAccount({record->success, record->customerEmail, record->customerId,
                                            record->firstName},
                                           lastNameTextField_->text());
    // The address from the answer is used when there is one; a yes to the prompt later sets the
    // sent address instead.
    if (record->customerEmail) KVTFacadeUser::setUserEmailWithEmail(*record->customerEmail);
    std::weak_ptr<KVTCreateAccountViewController> weak = weakSelf<KVTCreateAccountViewController>();
    // offered tells whether the question was put, not how it was answered: after a yes or a no the
    // home page follows at once, without the congratulation.
    promptToEnableTouchWithCompletion([weak](bool offered) {
        if (offered) {
            PushController::homePage();
            return;
        }
        // The congratulation needs a screen to be shown on; without one the home page opens
        // directly.
        auto self = weak.lock();
        if (!self) {
            PushController::homePage();
            return;
        }
        kvtscreen::displayCustomAlert(*self, kCreateAlertTitle,
                                      "Congratulations! You have successfully created your KVT account.\nHappy Shopping !",
                                      "OK", [](bool) { PushController::homePage(); });
    });
}

bool KVTCreateAccountViewController::isDeviceSetup() const { return KVTTouchIDManager::isDeviceTouchIdSetup(); }

bool KVTCreateAccountViewController::shouldPromptToEnableTouch() {
    // Returning here leaves the prompted mark unset, so the question can still come up once the
    // device has been set up.
    if (!isDeviceSetup()) return false;
    // Read before the mark is set, or the result would reflect this very call. Calling this method
    // uses up the one prompt, so it is not a plain query.
    const bool prompted = KVTFacadeUser::getUserPromptedForTouchID();
    KVTFacadeUser::setUserPromptedForTouchID();
    return !prompted;
}

// completion gets false at once when no question is due, and true after the alert is answered; an
// empty completion is allowed.
void KVTCreateAccountViewController::promptToEnableTouchWithCompletion(std::function<void(bool)> completion) {
    if (!shouldPromptToEnableTouch()) {
        if (completion) completion(false);
        return;
    }
    // What was sent is saved even when this screen has gone by the time of the answer.
    kvtscreen::displayAlert(*this, "Secure Account Sign In", KVTConstants::AlertMessages::touchIDPrompt(), "YES", "NO",
                            [completion, email = sentEmail_, password = sentPassword_](bool yes) {
                                // Both answers are recorded; only a yes saves the credentials.
                                KVTFacadeUser::setUserPreferenceTouchIDWithResponse(yes);
                                if (yes) saveCredentials(email, password);
                                if (completion) completion(true);
                            });
}

void KVTCreateAccountViewController::saveCredentials() { saveCredentials(sentEmail_, sentPassword_); }

// Static, because the prompt's callback calls it without capturing the screen.
void KVTCreateAccountViewController::saveCredentials(const std::string& email, const std::string& password) {
    // The account the successful request created, not what the fields hold now.
    if (email.empty() || password.empty()) {
        platform::Console::log("Invalid credentials");
        return;
    }
    KVTFacadeUser::setUserEmailWithEmail(email);
    KVTFacadeUser::saveUserCredentialsWithEmail(email, password);
}

void KVTCreateAccountViewController::keyboardNotificationWithNotification(const platform::Notification& notification) {
    const platform::Value& info = notification.userInfo;
    if (!info.isDictionary()) return;
    platform::Value frame = info.objectOrNilForKey("UIKeyboardFrameEndUserInfoKey");
    const double top = frame.objectOrNilForKey("y").doubleValue();
    const double height = frame.objectOrNilForKey("height").doubleValue();
    const double screenHeight = platform::Device::current().screenBounds().height;
    // A keyboard whose top edge lies at or below the screen's bottom is hidden and counts as 0. On
    // a screen 800 high, a frame at y 500 with height 300 gives 300, and the same frame at y 800
    // gives 0.
    keyboardHeight_ = top >= screenHeight ? 0 : height;
    view()->setNeedsLayout();
}

void KVTCreateAccountViewController::showPasswordButtonTapped() {
    const std::string title = showPasswordButton_->title();
    if (title.empty()) return;
    // The button's title is the only record of the state: "SHOW" means the text is hidden now, and
    // any other non-empty title counts as visible. Both fields switch together, so they cannot
    // differ.
    const bool show = title == "SHOW";
    showPasswordButton_->setTitle(show ? "HIDE" : "SHOW");
    passwordTextField_->setSecureTextEntry(!show);
    confirmPasswordTextField_->setSecureTextEntry(!show);
}
