/*
 * Declares the form screen for opening an account: it owns the controls, checks what was typed and
 * sends the request. The field checks take no arguments and give a verdict,
 * createAccountWithFirstname takes the entered values one by one, and handleCreateAccountAnswer
 * receives the outcome. A pending flag and a copy of the e-mail and password link the request to
 * its answer. The screen is also the delegate of text fields, so edits and the return key come
 * back to it.
 */
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Features/Account/KVTFacadeUser.h"
#include "Features/Account/PasswordStrength.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/View.h"
#include "Shell/RootViewController.h"

// The new-account form: names, e-mail, password with its strength meter,
// confirmation and two e-mail sign-ups.
class KVTCreateAccountViewController : public RootViewController, public platform::TextFieldDelegate {
public:
    ~KVTCreateAccountViewController() override;
    void loadView() override;
    void viewDidLoad() override;

    // The accessors share ownership: a caller that keeps the pointer keeps the control alive, even
    // after the screen is gone. They give null until the control has been assigned.
    std::shared_ptr<platform::TextField> firstNameTextField() const { return firstNameTextField_; }
    std::shared_ptr<platform::TextField> lastNameTextField() const { return lastNameTextField_; }
    std::shared_ptr<platform::TextField> emailTextField() const { return emailTextField_; }
    std::shared_ptr<platform::TextField> passwordTextField() const { return passwordTextField_; }
    std::shared_ptr<platform::TextField> confirmPasswordTextField() const { return confirmPasswordTextField_; }
    std::shared_ptr<platform::Label> passwordStrengthLabel() const { return passwordStrengthLabel_; }
    // The array index is not checked, so i must be 0, 1 or 2.
    std::shared_ptr<platform::View> strengthBar(int i) const { return bars_[i]; }
    std::shared_ptr<platform::Switch> signupEmailSwitchField() const { return signupEmailSwitchField_; }
    std::shared_ptr<platform::Switch> signupTSEmailSwitchField() const { return signupTSEmailSwitchField_; }
    std::shared_ptr<platform::Button> showPasswordButton() const { return showPasswordButton_; }
    double keyboardHeightConstant() const { return keyboardHeight_; }

    bool shouldChangeCharacters(platform::TextField& field, std::size_t location, std::size_t length,
                                const std::string& replacement) override;
    void scorepasswordWithPassword(const std::string& password);
    // These checks are const, so they cannot change the pending flag or the remembered account.
    bool validateEmailTextField() const;
    bool validateFirstNameTextField() const;
    bool validateLastNameTextField() const;
    bool validatePasswordTextField() const;
    bool validateConfirmPasswordEnteredTextField() const;
    bool validateConfirmPasswordTextField() const;
    bool textFieldShouldReturn(platform::TextField& field) override;
    // The five strings share one type, so the compiler cannot catch a swap: both passwords come
    // before the e-mail.
    void createAccountWithFirstname(const std::string& firstName, const std::string& lastName,
                                    const std::string& password, const std::string& passwordConfirm,
                                    const std::string& email, bool signupForEmail, bool signupForTsEmail);
    // No record and a record whose success is false are different outcomes, and both can arrive
    // here.
    void handleCreateAccountAnswer(const std::optional<KVTCreateAccount>& record);

    // Touch ID: the completion learns whether the offer was shown.
    void promptToEnableTouchWithCompletion(std::function<void(bool)> completion);
    bool shouldPromptToEnableTouch();
    void saveCredentials();
    // Being static, this overload needs no screen; the caller supplies the pair itself.
    static void saveCredentials(const std::string& email, const std::string& password);
    bool isDeviceSetup() const;

    void keyboardNotificationWithNotification(const platform::Notification& notification);
    void showPasswordButtonTapped();
    void createAccountButton();

    bool requestPending() const { return pending_; }

private:
    std::shared_ptr<platform::TextField> firstNameTextField_, lastNameTextField_, emailTextField_, passwordTextField_,
        confirmPasswordTextField_;
    std::shared_ptr<platform::Label> passwordStrengthLabel_;
    std::array<std::shared_ptr<platform::View>, 3> bars_;
    std::shared_ptr<platform::Switch> signupEmailSwitchField_, signupTSEmailSwitchField_;
    std::shared_ptr<platform::Button> showPasswordButton_;
    double keyboardHeight_ = 0;
    bool pending_ = false;
    // The account the request in flight asked for.
    std::string sentEmail_, sentPassword_;
};
