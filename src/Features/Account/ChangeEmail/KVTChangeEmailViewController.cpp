/*
 * Builds a form with two address fields, sends both to KVTFacadeUser and brings the device's
 * stored data in line with the answer. A tap on save goes through saveChangesButton to
 * changeEmailWithNewEmail, whose callback passes the record to handleChangeEmailAnswer; that shows
 * an error or goes on to changeEmailSuccessWithNewEmail. pending_ lets one request run at a time.
 * loadView has to run before viewDidLoad, which uses the fields it creates.
 */
#include "Features/Account/ChangeEmail/KVTChangeEmailViewController.h"

#include "Features/Account/KVTScreenKit.h"
#include "Features/Account/KVTViews.h"
#include "Platform/UI/NavigationController.h"
#include "Shell/PushController.h"

namespace {
constexpr const char* kEmailAlertTitle = "Change Email";
} // namespace

void KVTChangeEmailViewController::loadView() {
    RootViewController::loadView();
    setTitle("Change Email");
    using Self = KVTChangeEmailViewController;
    kvtviews::Column column(*view());
    column.label("Change Email");
    newEmailTextField_ = column.textField("New Email Address", 1, false, platform::KeyboardType::EmailAddress);
    repeatEmailTextField_ = column.textField("Repeat New Email Address", 2, false, platform::KeyboardType::EmailAddress);
    column.button("Save Changes", kvtviews::action(*this, &Self::saveChangesButton));
    column.button("Cancel", kvtviews::action(*this, &Self::cancelButton));
}

void KVTChangeEmailViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    setScreenName(std::string("ChangeEmail"));
    newEmailTextField_->setDelegate(self<platform::TextFieldDelegate>());
    repeatEmailTextField_->setDelegate(self<platform::TextFieldDelegate>());
    kvtscreen::hideKeyboard(*this);
}

bool KVTChangeEmailViewController::textFieldShouldReturn(platform::TextField& field) {
    return kvtviews::moveToNextField(field);
}

void KVTChangeEmailViewController::saveChangesButton() {
    kvtscreen::dismissKeyboard(*this);
    changeEmailWithNewEmail(newEmailTextField_->text(), repeatEmailTextField_->text());
}

void KVTChangeEmailViewController::changeEmailWithNewEmail(const std::string& newEmail, const std::string& confirmEmail) {
    // A second tap while a request is open does nothing.
    if (pending_) return;
    pending_ = true;
    auto self = this->self<KVTChangeEmailViewController>();
    KVTFacadeUser::updateEmail(newEmail, confirmEmail, [self, newEmail](std::optional<KVTChangePassword> record,
                                                                        std::optional<KVTNetworkingError>) {
        // Cleared before the answer is handled, so a refused change can be sent again from the
        // same screen.
        self->pending_ = false;
        self->handleChangeEmailAnswer(record, newEmail);
    });
}

void KVTChangeEmailViewController::handleChangeEmailAnswer(const std::optional<KVTChangePassword>& record,
                                                           const std::string& newEmail) {
    // The callback ignores the error object; a missing record alone stands for a failed request,
    // and record->success decides the rest.
    if (!record) kvtscreen::displayErrorAlert(*this, kEmailAlertTitle, "Sign In API Error");
    else if (record->success) changeEmailSuccessWithNewEmail(newEmail);
    else kvtscreen::displayErrorAlert(*this, kEmailAlertTitle, record->errorMessage().value_or("Unknown Error"));
}

void KVTChangeEmailViewController::changeEmailSuccessWithNewEmail(const std::string& newEmail) {
    std::optional<std::string> saved;
    // The old address and the saved password are read before the new address is set, because after
    // that userEmail no longer tells which entry to delete.
    const auto oldEmail = KVTFacadeUser::userEmail();
    if (KVTFacadeUser::isCredentialsSaved()) saved = KVTFacadeUser::userCredentials();
    KVTFacadeUser::setUserEmailWithEmail(newEmail);
    if (saved) {
        // The password follows the address: no copy is left under the old one.
        KVTFacadeUser::saveUserCredentialsWithEmail(newEmail, *saved);
        // When the address is unchanged, deleting would remove the entry just saved.
        if (oldEmail && *oldEmail != newEmail) KVTFacadeUser::deleteUserCredentialsWithEmail(*oldEmail);
    }
    kvtscreen::displayCustomAlert(*this, "", "Your Email has been updated!", "CONTINUE",
                                  [](bool) { PushController::homePage(); });
}

void KVTChangeEmailViewController::cancelButton() {
    kvtscreen::dismissKeyboard(*this);
    if (auto nav = navigationController()) nav->popToRootViewController(false);
}
