/*
 * Takes an e-mail and a password, typed or supplied by a fingerprint, signs the user in and moves
 * on to the place the source link names. What a request sent is kept apart from the text fields,
 * so credentials can be saved from the request that succeeded and not from what the fields show by
 * then. Answers come back through the handle methods, which take an optional record because a
 * request can end without one. Pending flags record requests in flight, and the source link stays
 * with the screen until the routing step uses it.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Features/Account/KVTFacadeUser.h"
#include "Platform/UI/View.h"
#include "Shell/RootViewController.h"

// The account module's sign-in screen. Its source link says where the
// shopper was going: none or "" (nowhere), "Checkout", "SecuritySetting",
// "ChangeEmail", "ChangePassword" or an account page's site path.
class KVTLogInViewController : public RootViewController, public platform::TextFieldDelegate {
public:
    // A screen built this way has no source link, and its outlets are null until they are
    // assigned.
    KVTLogInViewController() = default;
    static std::shared_ptr<KVTLogInViewController> initWithSourceLink(const std::optional<std::string>& sourceLink);

    // The reference points into this screen: it follows later calls of setSourceLink and must not
    // outlive the controller.
    const std::optional<std::string>& sourceLink() const { return sourceLink_; }
    // Passing none clears the link. None and "" stay distinct values here, although both mean
    // nowhere.
    void setSourceLink(std::optional<std::string> link) { sourceLink_ = std::move(link); }

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // Outlets.
    std::shared_ptr<platform::TextField> emailTextField() const { return emailTextField_; }
    // Like the other outlets, this hands out shared ownership, so a caller that keeps the pointer
    // keeps the control alive after the screen is gone.
    std::shared_ptr<platform::TextField> passwordTextField() const { return passwordTextField_; }
    std::shared_ptr<platform::Switch> showPasswordSwitch() const { return showPasswordSwitch_; }
    std::shared_ptr<platform::Switch> savePasswordSwitch() const { return savePasswordSwitch_; }
    std::shared_ptr<platform::Label> savePasswordLabel() const { return savePasswordLabel_; }
    std::shared_ptr<platform::Label> callToOrderUILabel() const { return callToOrderUILabel_; }
    std::shared_ptr<platform::Button> createAccountButton() const { return createAccountButton_; }
    std::shared_ptr<platform::Button> guestButton() const { return guestButton_; }
    std::shared_ptr<platform::Button> callToOrderButton() const { return callToOrderButton_; }
    std::shared_ptr<platform::Button> privacyNoticeButton() const { return privacyNoticeButton_; }

    // Touch ID.
    void promptToEnableTouchWithCompletion(std::function<void()> completion);
    bool shouldPromptToEnableTouch();
    void fingerPrintAuthAlert();
    // Saves the e-mail and password of the last successful sign-in request.
    void saveCredentials();
    bool isDeviceSetup() const;
    void authenticateUser();
    void touchIDSuccess();

    bool validateEmailTextField() const;
    bool validatePasswordTextField() const;
    bool textFieldShouldReturn(platform::TextField& field) override;
    // The edit replaces length characters at location with replacement: in "abc", location 1,
    // length 1 and "x" describe "axc". Length 0 is an insertion and an empty replacement a
    // deletion.
    bool shouldChangeCharacters(platform::TextField& field, std::size_t location, std::size_t length,
                                const std::string& replacement) override;

    void signUserInWithEmailWithEmail(const std::string& email, const std::string& password);
    void forgotPassWithEmailWithEmail(const std::string& email);
    void emailPasswordWithEmail(const std::string& email);

    void setEmail();
    void adjustConstraint();
    void hideCheckoutAsGuest();
    void hideCallToOrder();

    // Actions.
    void loginButtonTapped();
    void savePasswordValueChanged();
    void showPasswordValueChanged();
    void forgotPasswordButtonTapped();
    void createAccountButtonTapped();
    void conditionOfUseButtonTapped();
    void privacypolicyButtonTapped();
    void callToOrderButtonTapped();
    void guestButtonTapped();

    // Answers (the request completions).
    void handleSignInAnswer(const std::optional<KVTUser>& user);
    // Needs an actual user, so an empty answer has to be sorted out in handleSignInAnswer first.
    void handleSignInSuccess(const KVTUser& user);
    void routeAfterSignIn(const std::optional<std::string>& returnUrl);
    // The e-mail travels with the answer because the text field may have been edited since the
    // request was sent.
    void handleForgotPasswordAnswer(const std::optional<KVTForgotPassword>& record, const std::string& email);
    void handleEmailPasswordAnswer(const std::optional<KVTEmailPassword>& record);

    bool signInPending() const { return signInPending_; }
    std::string screenNameForDump() const override {
        // value_or folds none and "" into one case, so the dereference is reached only when a link
        // exists. "Checkout" gives source "Checkout", with the quotes included.
        return sourceLink_.value_or("").empty() ? std::string() : "source \"" + *sourceLink_ + "\"";
    }

private:
    // The presence test comes first, so a missing link matches no value, not even "". The
    // comparison is exact and case-sensitive.
    bool sourceIs(const char* value) const { return sourceLink_ && *sourceLink_ == value; }
    // Saves only when the credential is usable (both texts present).
    static void saveCredentialsWith(const std::string& email, const std::string& password);
    // The routing after a sign-in; nav is where a phone pushes the next screen.
    static void route(const std::optional<std::string>& returnUrl, std::optional<std::string>& sourceLink,
                      const std::shared_ptr<platform::NavigationController>& nav);

    // The static route method receives this by non-const reference, so routing can change the link
    // as well as read it.
    std::optional<std::string> sourceLink_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::TextField> emailTextField_;
    std::shared_ptr<platform::TextField> passwordTextField_;
    std::shared_ptr<platform::Switch> showPasswordSwitch_;
    std::shared_ptr<platform::Switch> savePasswordSwitch_;
    std::shared_ptr<platform::Label> savePasswordLabel_;
    std::shared_ptr<platform::Label> callToOrderUILabel_;
    std::shared_ptr<platform::Button> createAccountButton_;
    std::shared_ptr<platform::Button> guestButton_;
    std::shared_ptr<platform::Button> callToOrderButton_;
    std::shared_ptr<platform::Button> privacyNoticeButton_;

    // Readable from outside through signInPending(); it has to return to false on every outcome,
    // or the screen would keep reporting a sign-in in flight.
    bool signInPending_ = false;
    // Kept separate from signInPending_, so that one kind of request can be in flight without
    // marking the other.
    bool forgotPending_ = false;
    // The password field holds the saved password, not typed text.
    bool passwordPrefilled_ = false;
    // What the sign-in in flight sent, and whether a fingerprint sent it.
    std::string sentEmail_, sentPassword_;
    bool sentByFingerprint_ = false;
};
