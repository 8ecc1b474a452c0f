/*
 * Declares six account screens, each a RootViewController, and the free text and password helpers
 * in kvtolder. The four screens that deal with passwords, registration or e-mail share one shape:
 * a tap method, then one or more public handlers that take an answer value and an optional
 * KVTError. Their validation methods return nothing, so an outcome can reach the rest of the class
 * only through members and alerts. The controls are held by shared pointers that start null, and
 * the read-only getters hand out copies of those pointers.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Account/OlderAccountAnswers.h"
#include "Account/OlderAccountKit.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/Controls.h"
#include "Platform/UI/View.h"
#include "Shell/RootViewController.h"

// The older screens' strength names and rule.
namespace kvtolder {
// "Very Weak Password" ... "Very Strong Password" for the levels 0 to 4.
const char* strengthName(int level);
// The meter's fraction and tint for a level.
double strengthFraction(int level);
// Takes the same level as strengthName() and strengthFraction(), so one computed level can feed
// the title, the bar length and the bar colour, and the three stay in step.
platform::Color strengthTint(int level);
// The rule validator's one rule: 6 to 69 characters.
bool passesLengthRule(const std::string& password);
// The phone field's text for what was typed: digits only, grouped as
// "(555)010-0123" up to ten digits or eleven that begin with 1.
std::string formatPhone(const std::string& typed);
// The older e-mail pattern with a top-level part of 2 to `maxTop` letters.
bool validateEmail(const std::string& text, int maxTop);
// Trimmed of white space and line ends at both ends.
std::string trimmed(const std::string& text);
} // namespace kvtolder

// The older hint screen: the hint, a password to sign in with, or a new
// password by e-mail.
class ShowHintViewController : public RootViewController, public platform::TextFieldDelegate {
public:
    // Set from outside, as no constructor takes it. A missing name is distinct from an empty
    // string, so test for presence before reading the text.
    std::optional<std::string> accountName;
    std::optional<std::string> hint;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    // The screen is its own text field delegate. The field arrives by reference and is not owned
    // here.
    bool textFieldShouldReturn(platform::TextField& field) override;

    // These getters copy the shared pointer, so a caller that keeps the result keeps the control
    // alive beyond the screen. They return null until the member is assigned, and though the
    // getters are const, the control they give can still be changed.
    std::shared_ptr<platform::View> signInView() const { return signInView_; }
    std::shared_ptr<platform::TextField> passwordField() const { return passwordField_; }
    std::shared_ptr<platform::Label> hintLabel() const { return hintLabel_; }
    std::shared_ptr<platform::Label> emailPasswordLabel() const { return emailPasswordLabel_; }
    std::shared_ptr<platform::TapGestureRecognizer> tapRecognizer() const { return tapRecognizer_; }
    // Tells whether the overlay is up. It does not look at pending_, so the two must be kept in
    // step wherever either one changes.
    bool busy() const { return overlay_.isShown(); }

    void signInButtonTapped();
    void switchTapped();
    void createPasswordButtonTapped();
    // Answer and error arrive together. An empty optional means no error was reported, and the
    // answer is a loosely typed value whose shape has to be checked before use.
    void handleSignInAnswer(const platform::Value& answer, const std::optional<KVTError>& error);
    void handleCreatePasswordAnswer(const platform::Value& answer, const std::optional<KVTError>& error);

private:
    std::shared_ptr<platform::View> signInView_, resetPasswordView_;
    std::shared_ptr<platform::TextField> passwordField_;
    std::shared_ptr<platform::Switch> showPasswordSwitch_;
    std::shared_ptr<platform::Label> switchLabel_, hintLabel_, emailPasswordLabel_;
    std::shared_ptr<platform::TapGestureRecognizer> tapRecognizer_;
    // Held by value, so it lives exactly as long as the screen. Members are destroyed in reverse
    // order of declaration, which means the overlay goes before this class lets go of its views.
    olderaccount::BusyOverlay overlay_;
    // Starts false, so a fresh screen counts as having nothing under way.
    bool pending_ = false;
};

// The older no-hint screen: sends the reset e-mail at once.
class NoHintViewController : public RootViewController {
public:
    // Must be given before the screen needs it, since neither a constructor nor a setter supplies
    // it.
    std::optional<std::string> accountName;
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    std::shared_ptr<platform::View> noHintView() const { return noHintView_; }
    std::shared_ptr<platform::Label> header2() const { return header2_; }
    void continueShoppingButtonTapped();

private:
    std::shared_ptr<platform::View> noHintView_;
    std::shared_ptr<platform::Label> header2_;
};

// The older Touch ID switch.
class SecuritySettingsViewController : public RootViewController {
public:
    void loadView() override;
    void viewDidLoad() override;
    // The one hook in these classes that runs before the screen appears; the others that hook into
    // appearing do so in viewDidAppear().
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    std::shared_ptr<platform::View> securitySettingsView() const { return securitySettingsView_; }
    std::shared_ptr<platform::Switch> touchIDSwitch() const { return touchIDSwitch_; }
    void touchIDSwitchTapped();

private:
    std::shared_ptr<platform::View> securitySettingsView_;
    std::shared_ptr<platform::Switch> touchIDSwitch_;
};

// The older create-account form posting to "account/register".
class CreateAccountViewController : public RootViewController,
                                    public platform::TextFieldDelegate,
                                    public platform::AlertViewDelegate {
public:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The index goes straight into a seven-element array without a check, so it must be 0 to 6. An
    // int outside that range is undefined behaviour, not a null result.
    std::shared_ptr<platform::TextField> field(int i) const { return fields_[i]; } // 0 first name ... 6 hint
    std::shared_ptr<platform::Label> passwordStrengthTitleLabel() const { return strengthTitle_; }
    std::shared_ptr<platform::ProgressView> passwordStrengthMeterView() const { return meter_; }
    std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_; }
    std::shared_ptr<platform::ScrollView> scrollViewPAD() const { return scrollViewPAD_; }
    std::shared_ptr<platform::View> createAccountView() const { return createAccountView_; }
    std::shared_ptr<platform::TapGestureRecognizer> tapRecognizer() const { return tapRecognizer_; }
    std::shared_ptr<platform::Switch> emailKVTSpecialSwitch() const { return specialSwitch_; }
    std::shared_ptr<platform::Switch> emailTodaysSpecialSwitch() const { return todaySwitch_; }
    std::shared_ptr<platform::Label> emailKVTSpecialsTitleLabel() const { return specialTitle_; }
    std::shared_ptr<platform::Label> emailTodaysSpecialTitleLabel() const { return todayTitle_; }
    std::shared_ptr<platform::Switch> showPasswordSwitch() const { return showPasswordSwitch_; }
    // A reference to the member, not a copy: it shows later changes and must not be kept beyond
    // the life of the screen.
    const platform::Value& params() const { return params_; }
    bool busy() const { return overlay_.isShown(); }

    void createAccountButtonTapped();
    void emailKVTSpecialSwitchTapped();
    void emailTodaysSpecialSwitchTapped();
    void showPasswordSwitchTapped();
    // Location and length mark the stretch of present text that the replacement would take over,
    // and the returned bool decides whether the edit goes ahead. With "abcd", location 1, length 2
    // and replacement "X", the text to judge is "aXd".
    bool shouldChangeCharacters(platform::TextField& field, std::size_t location, std::size_t length,
                                const std::string& replacement) override;
    bool textFieldShouldReturn(platform::TextField& field) override;
    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    // Takes the text as an argument instead of relying on the field, so it can rate a password the
    // field does not hold yet, such as one still being decided in shouldChangeCharacters().
    void updatePasswordStrength(const std::string& password);
    void setupScrolling();
    // Returns nothing, so a caller cannot tell from the call itself whether the entries passed.
    void validateEntries();
    void handleAnswer(const platform::Value& answer, const std::optional<KVTError>& error);
    // One method receives the clicks of every alert that has this screen as its delegate. The tag
    // given to show() is what can tell one alert from another.
    void clickedButtonAtIndex(platform::AlertView& alert, long index) override;

private:
    void show(long tag, const std::string& title, const std::string& message);
    void touchStep();
    void enableTouchId();
    void disableTouchId();
    void redirectUser();

    // The focus point of a lower field, worked out on first use.
    platform::Point scrollPoint(platform::Point& kept) const;

    std::shared_ptr<platform::ScrollView> scrollView_, scrollViewPAD_;
    std::shared_ptr<platform::View> createAccountView_;
    // Seven slots, all null at first, in the order that field() documents. Changing the order
    // changes the meaning of every index passed to field().
    std::shared_ptr<platform::TextField> fields_[7];
    std::shared_ptr<platform::Switch> specialSwitch_, todaySwitch_, showPasswordSwitch_;
    std::shared_ptr<platform::Label> strengthTitle_, specialTitle_, todayTitle_;
    std::shared_ptr<platform::ProgressView> meter_;
    std::shared_ptr<platform::TapGestureRecognizer> tapRecognizer_;
    // scrollPoint() is const, yet fills whichever of these is handed to it through a non-const
    // reference. Its caller therefore has to be a non-const method.
    platform::Point scrollPointForPhone_, scrollPointForPad_;
    olderaccount::BusyOverlay overlay_;
    platform::Value params_;
    // Empty until there is data to hold, which keeps "nothing yet" apart from data with blank
    // entries. Check it before dereferencing.
    std::optional<RegisterAccountData> registerData_;
    std::string email_;
    // The only flag here that starts true; pending_ and redirecting_ start false.
    bool showMessage_ = true;
    bool pending_ = false;
    bool redirecting_ = false;
};

// The older change-password form.
class ChangePasswordViewController : public RootViewController,
                                     public platform::TextFieldDelegate,
                                     public platform::AlertViewDelegate {
public:
    // Optional like the names on the hint screens: a missing id and an empty one are different
    // states.
    std::optional<std::string> customerId;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    std::shared_ptr<platform::View> changePasswordView() const { return changePasswordView_; }
    // Unchecked as well, but with four slots here: 0 to 3 are valid, and 4, which is a real field
    // on the registration form, is past the end.
    std::shared_ptr<platform::TextField> field(int i) const { return fields_[i]; } // current, new, confirm, hint
    std::shared_ptr<platform::Switch> showPasswordSwitch() const { return showPasswordSwitch_; }
    std::shared_ptr<platform::Label> privacyTextView() const { return privacyText_; }
    std::shared_ptr<platform::Label> passwordStrengthTitleLabel() const { return strengthTitle_; }
    std::shared_ptr<platform::ProgressView> passwordStrengthMeterView() const { return meter_; }
    std::shared_ptr<platform::TapGestureRecognizer> tapRecognizer() const { return tapRecognizer_; }
    const platform::Value& params() const { return params_; }

    void saveButtonTapped();
    void cancelButtonTapped();
    void showPasswordSwitchTapped();
    void privacyTextTapped();
    bool shouldChangeCharacters(platform::TextField& field, std::size_t location, std::size_t length,
                                const std::string& replacement) override;
    bool textFieldShouldReturn(platform::TextField& field) override;
    void updatePasswordStrength(const std::string& password);
    // Reports no result to its caller, just as validateEntries() does on the registration form.
    void validateInput();
    void handleAnswer(const platform::Value& answer, const std::optional<KVTError>& error);
    void clickedButtonAtIndex(platform::AlertView& alert, long index) override;

private:
    // Takes a tag and a message but no title, unlike the registration form's show(), so calls
    // cannot be moved between the two unchanged.
    void show(long tag, const std::string& message);
    void resetForm();
    void reLog();

    std::shared_ptr<platform::View> changePasswordView_;
    std::shared_ptr<platform::TextField> fields_[4];
    std::shared_ptr<platform::Switch> showPasswordSwitch_;
    std::shared_ptr<platform::Label> strengthTitle_, privacyText_;
    std::shared_ptr<platform::ProgressView> meter_;
    std::shared_ptr<platform::TapGestureRecognizer> tapRecognizer_;
    // This class has no busy() getter, so the overlay's state cannot be read from outside.
    olderaccount::BusyOverlay overlay_;
    platform::Value params_;
    bool pending_ = false;
};

// The older change-e-mail form.
class ChangeEmailViewController : public RootViewController,
                                  public platform::TextFieldDelegate,
                                  public platform::AlertViewDelegate {
public:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    std::shared_ptr<platform::View> changeEmailView() const { return changeEmailView_; }
    std::shared_ptr<platform::TextField> emailTextField() const { return email_; }
    std::shared_ptr<platform::TextField> reenterEmailTextField() const { return reenter_; }
    std::shared_ptr<platform::TapGestureRecognizer> tapRecognizer() const { return tapRecognizer_; }
    // Refers to the live member, so copy the value if it has to outlast the screen or a later
    // change.
    const platform::Value& params() const { return params_; }

    void saveButtonTapped();
    void cancelButtonTapped();
    void validateInput();
    // Test the error before relying on the answer, since the signature allows both to be present.
    void handleAnswer(const platform::Value& answer, const std::optional<KVTError>& error);
    bool textFieldShouldReturn(platform::TextField& field) override;
    void clickedButtonAtIndex(platform::AlertView& alert, long index) override;

private:
    std::shared_ptr<platform::View> changeEmailView_;
    // Two separate pointers instead of an indexed array, so each has its own getter.
    std::shared_ptr<platform::TextField> email_, reenter_;
    std::shared_ptr<platform::TapGestureRecognizer> tapRecognizer_;
    olderaccount::BusyOverlay overlay_;
    platform::Value params_;
    bool pending_ = false;
};
