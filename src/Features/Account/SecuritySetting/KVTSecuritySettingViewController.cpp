/*
 * Shows one fingerprint sign-in switch and turns its changes into stored state. loadView builds
 * the row and ties it to enableTouchIDValueChanged, and viewDidAppear sets the switch from what
 * KVTFacadeUser holds. Switching on stores the preference and sends the user through a password
 * sign-in; switching off stores it and has the saved credentials deleted.
 */
#include "Features/Account/SecuritySetting/KVTSecuritySettingViewController.h"

#include "Features/Account/KVTFacadeUser.h"
#include "Features/Account/KVTViews.h"
#include "Features/Account/Login/KVTLogInViewController.h"
#include "Platform/UI/NavigationController.h"

void KVTSecuritySettingViewController::loadView() {
    RootViewController::loadView();
    setTitle("Security Settings");
    kvtviews::Column column(*view());
    column.label("Sign in with your fingerprint instead of typing your password.");
    enableTouchIDSwitchField_ = column.switchRow(
        "Touch ID Sign In", kvtviews::action(*this, &KVTSecuritySettingViewController::enableTouchIDValueChanged));
}

void KVTSecuritySettingViewController::viewDidAppear(bool animated) {
    RootViewController::viewDidAppear(animated);
    // Both must hold: with the preference on but no credentials saved, as after an abandoned
    // sign-in, the switch shows off.
    enableTouchIDSwitchField_->setOn(KVTFacadeUser::isCredentialsSaved() && KVTFacadeUser::getUserPreferenceToTouchID(),
                                     false);
}

void KVTSecuritySettingViewController::enableTouchIDValueChanged() {
    const bool on = enableTouchIDSwitchField_->isOn();
    KVTFacadeUser::setUserPreferenceTouchIDWithResponse(on);
    if (on) {
        navigateToLogin();
    } else if (auto email = KVTFacadeUser::userEmail()) {
        KVTFacadeUser::deleteUserCredentialsWithEmail(*email);
    }
}

void KVTSecuritySettingViewController::navigateToLogin() {
    auto nav = navigationController();
    if (!nav) return;
    // Taken before the push, so the filter below can tell screens that were already there from the
    // new sign-in.
    auto before = nav->viewControllers();
    nav->pushViewController(KVTLogInViewController::initWithSourceLink(std::string("SecuritySetting")), false);
    // Going back from the sign-in skips this screen.
    auto stack = nav->viewControllers();
    // For example, [account, settings] becomes [account, settings, sign-in] after the push and
    // [account, sign-in] after the filter.
    std::vector<std::shared_ptr<platform::ViewController>> kept;
    for (const auto& vc : stack) {
        bool wasSetting = false;
        for (const auto& old : before)
            if (old == vc && std::dynamic_pointer_cast<KVTSecuritySettingViewController>(vc)) wasSetting = true;
        if (!wasSetting) kept.push_back(vc);
    }
    if (kept.size() != stack.size()) nav->setViewControllers(kept, false);
}

// Unlike navigateToLogin, this leaves the settings screen on the stack, so going back returns to
// it.
void KVTSecuritySettingViewController::showLogin() {
    if (auto nav = navigationController())
        nav->pushViewController(KVTLogInViewController::initWithSourceLink(std::string("SecuritySetting")), false);
}
