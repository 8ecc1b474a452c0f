/*
 * Declares a sign-in screen that other account screens configure and push. The opener creates it,
 * sets the public flags or the menu row, and only then pushes it, so the values are in place
 * before the view loads. Buttons and switches have their own handlers, while the sign-in and
 * forgotten-password answers arrive as a value plus an optional error. Alerts come back through
 * clickedButtonAtIndex, and the busy overlay shares its state with callers through busy().
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Account/OlderAccountAnswers.h"
#include "Account/OlderAccountKit.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/View.h"
#include "Shell/RootViewController.h"

// The older sign-in screen: e-mail or phone and password against "signin",
// the older saved account and password, its own Touch ID offer, attempt limit
// and questions, the forgotten-password road to the older hint screens, and
// routing to the screen its opener asked for.
class LoginViewController : public RootViewController,
                            public platform::TextFieldDelegate,
                            public platform::AlertViewDelegate {
public:
    // ChangeEmailViewController sets changeEmail, ChangePasswordViewController sets resetPassword
    // and SecuritySettingsViewController sets securitySettings;
    // NativeAccountHelper::loginviewWithPop fills in the first three flags together.
    bool changeEmail = false;
    bool resetPassword = false;
    bool showAll = false;
    bool securitySettings = false;
    // loginviewWithPop assigns this only from a dictionary, so it keeps its default nil value
    // otherwise; test isDictionary() before reading a key.
    platform::Value dict; // an account menu row whose "Link" opens after sign-in

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    std::shared_ptr<platform::TextField> emailAddressOrPhoneNumberField() const { return emailField_; }
    std::shared_ptr<platform::TextField> passwordField() const { return passwordField_; }
    std::shared_ptr<platform::Switch> savePasswordSwitch() const { return savePasswordSwitch_; }
    std::shared_ptr<platform::Switch> showPasswordSwitch() const { return showPasswordSwitch_; }
    std::shared_ptr<platform::View> secureAccountSigninView() const { return secureAccountSigninView_; }
    std::shared_ptr<platform::View> createAccountView() const { return createAccountView_; }
    std::shared_ptr<platform::View> callToOrderView() const { return callToOrderView_; }
    // True from overlay_.show() to overlay_.hide(), because the overlay holds a view only in
    // between.
    bool busy() const { return overlay_.isShown(); }
    // Unset until a value has been stored. The reference points into this screen, so copy the data
    // to keep it longer than the screen.
    const std::optional<LoginData>& loginData() const { return loginData_; }

    void signInButtonTapped();
    void showPasswordSwitchTapped();
    void savePasswordSwitchTapped();
    void forgotPasswordButtonPressed();
    void createAccountButtonTapped();
    void callToOrderButtonTapped();
    void conditionsOfUseButtonTapped();
    void privacyNoticeButtonTapped();

    // The steps, callable on their own.
    void logIn();
    void handleLoginAnswer(const platform::Value& answer, const std::optional<KVTError>& error);
    void completeLoginProcess();
    void handleTouchOnStartUp();
    void loginWithTouchID();
    void loginFailed();
    void handleForgotPasswordAnswer(const platform::Value& answer, const std::optional<KVTError>& error);

    bool textFieldShouldReturn(platform::TextField& field) override;
    void clickedButtonAtIndex(platform::AlertView& alert, long index) override;

private:
    void showTouch();
    void updateTouch(bool on);
    void disableTouchID();
    void deletePassword();
    void savePassword(const std::string& password);
    // The tag travels with the alert, and clickedButtonAtIndex can read it back to tell which
    // question was answered.
    void alert(long tag, const std::string& message, const std::string& title = "Secure Account Sign In");

    std::shared_ptr<platform::TextField> emailField_, passwordField_;
    std::shared_ptr<platform::Switch> showPasswordSwitch_, savePasswordSwitch_;
    std::shared_ptr<platform::Label> savePasswordTitle_;
    std::shared_ptr<platform::View> secureAccountSigninView_, createAccountView_, callToOrderView_;
    std::shared_ptr<platform::Button> conditionsButton_, privacyButton_;
    // Showing it also turns on the application's network indicator. Destroying the overlay does
    // not turn that off, so pair each show() with a hide().
    olderaccount::BusyOverlay overlay_;
    std::string accountName_, password_;
    std::optional<LoginData> loginData_;
    bool canPlacePhoneCall_ = false;
    bool useTouch_ = false;
    bool pending_ = false;
};
