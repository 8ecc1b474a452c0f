/*
 * Collects the current password, a new one typed twice and a hint, and sends them to KVTFacadeUser
 * for the decision. Edits of the new password pass through shouldChangeCharacters to the strength
 * meter, which only informs: saving does not look at the rating. Saving runs from
 * saveChangesButton through changePasswordWithOldPassword to the callback, and from there to
 * handleChangePasswordAnswer. On success a password already saved on the device is replaced.
 * loadView creates the fields that viewDidLoad and the handlers use.
 */
#include "Features/Account/ChangePassword/KVTChangePasswordViewController.h"

#include "Features/Account/KVTScreenKit.h"
#include "Features/Account/KVTViews.h"
#include "Features/Account/PasswordStrength.h"
#include "Platform/UI/NavigationController.h"
#include "Shell/PushController.h"

namespace {
constexpr const char* kPasswordAlertTitle = "Secure Account Sign In";
} // namespace

void KVTChangePasswordViewController::loadView() {
    RootViewController::loadView();
    setTitle("Change Password");
    using Self = KVTChangePasswordViewController;
    kvtviews::Column column(*view());
    column.label("Change Password");
    oldPasswordTextField_ = column.textField("Current Password", 1, true);
    newPasswordTextField_ = column.textField("New Password", 2, true);
    passwordStrengthLabel_ = column.label("Password Strength:");
    bars_ = column.bars();
    // The bars start out gray, since no edit has been rated yet.
    for (const auto& bar : bars_) bar->setBackgroundColor(KVTColors::kvtBackgroundGray());
    repeatPasswordTextField_ = column.textField("Repeat New Password", 3, true);
    // Created readable, unlike the three password fields, and left out of the show-passwords
    // switch.
    passwordHintTextField_ = column.textField("Password Hint", 4, false);
    showPasswordSwitch_ = column.switchRow("Show Passwords", kvtviews::action(*this, &Self::showPasswordValueChanged));
    column.button("Save Changes", kvtviews::action(*this, &Self::saveChangesButton));
    column.button("Cancel", kvtviews::action(*this, &Self::cancelButton));
}

void KVTChangePasswordViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    oldPasswordTextField_->becomeFirstResponder();
    for (const auto& field : {oldPasswordTextField_, newPasswordTextField_, repeatPasswordTextField_,
                              passwordHintTextField_})
        field->setDelegate(self<platform::TextFieldDelegate>());
    kvtscreen::hideKeyboard(*this);
}

bool KVTChangePasswordViewController::shouldChangeCharacters(platform::TextField& field, std::size_t location,
                                                             std::size_t length, const std::string& replacement) {
    // The field still holds its old text here, so the result of the edit is worked out first:
    // adding "d" at location 3 with length 0 to "abc" rates "abcd". Edits in the other fields pass
    // unrated.
    if (&field == newPasswordTextField_.get())
        scorePasswordWithPassword(textAfterEdit(field.text(), location, length, replacement));
    return true;
}

void KVTChangePasswordViewController::scorePasswordWithPassword(const std::string& password) {
    // The meter is built anew for each call and takes the complete text, so no rating has to be
    // carried from one edit to the next.
    PasswordStrengthMeter{passwordStrengthLabel_, bars_[0], bars_[1], bars_[2]}.update(password);
}

bool KVTChangePasswordViewController::textFieldShouldReturn(platform::TextField& field) {
    return kvtviews::moveToNextField(field);
}

void KVTChangePasswordViewController::saveChangesButton() {
    kvtscreen::dismissKeyboard(*this);
    changePasswordWithOldPassword(oldPasswordTextField_->text(), newPasswordTextField_->text(),
                                  repeatPasswordTextField_->text(), passwordHintTextField_->text());
}

void KVTChangePasswordViewController::changePasswordWithOldPassword(const std::string& oldPassword,
                                                                    const std::string& newPassword,
                                                                    const std::string& confirmPassword,
                                                                    const std::string& passwordHint) {
    // While a request is open, further calls return without sending.
    if (pending_) return;
    pending_ = true;
    auto self = this->self<KVTChangePasswordViewController>();
    KVTFacadeUser::updatePassword(oldPassword, newPassword, confirmPassword, passwordHint,
                                  [self, newPassword](std::optional<KVTChangePassword> record,
                                                      std::optional<KVTNetworkingError>) {
                                      self->pending_ = false;
                                      // newPassword was captured when sending, so typing during
                                      // the wait does not change what is saved.
                                      self->handleChangePasswordAnswer(record, newPassword);
                                  });
}

void KVTChangePasswordViewController::handleChangePasswordAnswer(const std::optional<KVTChangePassword>& record,
                                                                 const std::string& newPassword) {
    // Without a record the alert text is fixed; with a refusal it is the record's message, or
    // "Unknown Error" when there is none.
    if (!record) kvtscreen::displayErrorAlert(*this, kPasswordAlertTitle, "Sign In API Error");
    else if (record->success) changePasswordSuccessWithNewPassword(newPassword);
    else kvtscreen::displayErrorAlert(*this, kPasswordAlertTitle, record->errorMessage().value_or("Unknown Error"));
}

void KVTChangePasswordViewController::changePasswordSuccessWithNewPassword(const std::string& newPassword) {
    // The stored copy is renewed only if one was saved and the address is known; otherwise the
    // success alert is all that happens.
    if (KVTFacadeUser::isCredentialsSaved())
        if (auto email = KVTFacadeUser::userEmail()) KVTFacadeUser::saveUserCredentialsWithEmail(*email, newPassword);
    kvtscreen::displayCustomAlert(*this, "", "Your Password has been updated!", "CONTINUE",
                                  [](bool) { PushController::homePage(); });
}

void KVTChangePasswordViewController::cancelButton() {
    if (auto nav = navigationController()) nav->popToRootViewController(false);
}

void KVTChangePasswordViewController::showPasswordValueChanged() {
    // Switch on means readable, so the value is inverted.
    const bool secure = !showPasswordSwitch_->isOn();
    oldPasswordTextField_->setSecureTextEntry(secure);
    newPasswordTextField_->setSecureTextEntry(secure);
    repeatPasswordTextField_->setSecureTextEntry(secure);
}
