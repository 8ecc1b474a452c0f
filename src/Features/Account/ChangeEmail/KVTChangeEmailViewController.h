/*
 * Declares the form's two text fields, the steps from tap to stored address, and the flag that
 * blocks a second request.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Features/Account/KVTFacadeUser.h"
#include "Platform/UI/View.h"
#include "Shell/RootViewController.h"

// The signed-in shopper's e-mail change: the new address twice. The server
// judges the form; on success the device follows the new address.
class KVTChangeEmailViewController : public RootViewController, public platform::TextFieldDelegate {
public:
    void loadView() override;
    void viewDidLoad() override;

    std::shared_ptr<platform::TextField> newEmailTextField() const { return newEmailTextField_; }
    std::shared_ptr<platform::TextField> repeatEmailTextField() const { return repeatEmailTextField_; }

    void changeEmailWithNewEmail(const std::string& newEmail, const std::string& confirmEmail);
    // An empty record means the request brought no usable answer; newEmail is the address that was
    // sent, not the field's present text.
    void handleChangeEmailAnswer(const std::optional<KVTChangePassword>& record, const std::string& newEmail);
    void changeEmailSuccessWithNewEmail(const std::string& newEmail);
    bool textFieldShouldReturn(platform::TextField& field) override;
    void cancelButton();
    void saveChangesButton();

    bool requestPending() const { return pending_; }

private:
    std::shared_ptr<platform::TextField> newEmailTextField_, repeatEmailTextField_;
    // True from sending until the answer arrives, and cleared on success and failure alike.
    bool pending_ = false;
};
