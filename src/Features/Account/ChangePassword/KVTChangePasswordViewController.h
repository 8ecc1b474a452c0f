/*
 * Declares the password form. Its private members are the views that loadView creates, the
 * strength bars among them, and a flag for an open request. Text field callbacks feed the strength
 * rating, while the button and switch handlers save, cancel or show the passwords.
 */
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "Features/Account/KVTFacadeUser.h"
#include "Platform/UI/View.h"
#include "Shell/RootViewController.h"

// The signed-in shopper's password change: old, new (with the strength
// meter), repeated, and a hint. The server judges the form.
class KVTChangePasswordViewController : public RootViewController, public platform::TextFieldDelegate {
public:
    void loadView() override;
    void viewDidLoad() override;

    std::shared_ptr<platform::TextField> oldPasswordTextField() const { return oldPasswordTextField_; }
    std::shared_ptr<platform::TextField> newPasswordTextField() const { return newPasswordTextField_; }
    std::shared_ptr<platform::TextField> repeatPasswordTextField() const { return repeatPasswordTextField_; }
    std::shared_ptr<platform::TextField> passwordHintTextField() const { return passwordHintTextField_; }
    std::shared_ptr<platform::Label> passwordStrengthLabel() const { return passwordStrengthLabel_; }
    std::shared_ptr<platform::Switch> showPasswordSwitch() const { return showPasswordSwitch_; }

    // Returns true for each edit, so it observes the text and blocks nothing.
    bool shouldChangeCharacters(platform::TextField& field, std::size_t location, std::size_t length,
                                const std::string& replacement) override;
    // Takes the text as it will be after the edit, not the field's present text.
    void scorePasswordWithPassword(const std::string& password);
    bool textFieldShouldReturn(platform::TextField& field) override;
    void changePasswordWithOldPassword(const std::string& oldPassword, const std::string& newPassword,
                                       const std::string& confirmPassword, const std::string& passwordHint);
    // The record is empty when the request failed to bring one; newPassword is the value that was
    // sent.
    void handleChangePasswordAnswer(const std::optional<KVTChangePassword>& record, const std::string& newPassword);
    void changePasswordSuccessWithNewPassword(const std::string& newPassword);
    void cancelButton();
    void saveChangesButton();
    void showPasswordValueChanged();

    bool requestPending() const { return pending_; }

private:
    std::shared_ptr<platform::TextField> oldPasswordTextField_, newPasswordTextField_, repeatPasswordTextField_,
        passwordHintTextField_;
    std::shared_ptr<platform::Label> passwordStrengthLabel_;
    // Filled by loadView and empty pointers before that, so scoring has to wait until the view is
    // loaded.
    std::array<std::shared_ptr<platform::View>, 3> bars_;
    std::shared_ptr<platform::Switch> showPasswordSwitch_;
    // Set while a request is out; both success and failure clear it.
    bool pending_ = false;
};
