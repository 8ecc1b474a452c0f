#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Features/Account/KVTFacadeUser.h"
#include "Platform/Core/AttributedString.h"
#include "Platform/UI/View.h"
#include "Shell/RootViewController.h"

// The password hint the shopper once chose, a sentence naming the address,
// a password field to sign in with, and the way to a reset e-mail.
class HintForgetPasswordViewController : public RootViewController, public platform::TextFieldDelegate {
public:
    std::optional<platform::AttributedString> emailVerbiage;
    std::optional<std::string> hint;
    std::optional<std::string> email;
    std::optional<std::string> sourceLink;

    void loadView() override;
    void viewDidLoad() override;

    std::shared_ptr<platform::TextField> passwordTextField() const { return passwordTextField_; }
    std::shared_ptr<platform::Label> hintUILabel() const { return hintUILabel_; }
    std::shared_ptr<platform::Label> emailVerbiageUILabel() const { return emailVerbiageUILabel_; }
    std::shared_ptr<platform::Switch> showPasswordSwitch() const { return showPasswordSwitch_; }

    void loginButtonTapped();
    void showPasswordValueChanged();
    void createNewPasswordTapped();
    bool validatePasswordTextField() const;
    void signUserInWithEmailWithEmail(const std::string& email, const std::string& password);
    void emailPasswordWithEmail(const std::string& email);

    void handleHintSignInResult(const std::optional<KVTUser>& user, const std::optional<KVTNetworkingError>& error);
    void handleHintSignInSuccess(const std::optional<std::string>& returnUrl);
    void handleHintEmailPasswordResult(const std::optional<KVTEmailPassword>& record,
                                       const std::optional<KVTNetworkingError>& error);

    std::string screenNameForDump() const override { return email.value_or(""); }

private:
    std::shared_ptr<platform::TextField> passwordTextField_;
    std::shared_ptr<platform::Label> hintUILabel_;
    std::shared_ptr<platform::Label> emailVerbiageUILabel_;
    std::shared_ptr<platform::Switch> showPasswordSwitch_;
    bool signInPending_ = false;
    bool emailPending_ = false;
};

// The reset e-mail went out: where to look, and back to shopping.
class NoHintForgetPasswordViewController : public RootViewController {
public:
    std::optional<platform::AttributedString> formattedEmailSentMessage;

    void loadView() override;
    void viewDidLoad() override;
    std::shared_ptr<platform::Label> emailMessageLabel() const { return emailMessageLabel_; }
    void continueShoppingButtonTapped();

private:
    std::shared_ptr<platform::Label> emailMessageLabel_;
};

// Opens the e-mail-sent screen over the opener; without an address the
// opener shows the help-desk alert instead.
void showEmailSentScreen(const std::optional<std::string>& address, platform::ViewController& opener);
// The reset e-mail's answer on the screen that asked: the e-mail-sent screen
// or the alert for the failure.
void handleResetEmailAnswer(const std::optional<KVTEmailPassword>& record, platform::ViewController& screen);
