#pragma once

#include <memory>

#include "Platform/UI/View.h"
#include "Shell/RootViewController.h"

// One switch that turns fingerprint sign-in on (through a password sign-in
// that saves the credential) or off (the saved password is deleted).
class KVTSecuritySettingViewController : public RootViewController {
public:
    void loadView() override;
    void viewDidAppear(bool animated) override;

    std::shared_ptr<platform::Switch> enableTouchIDSwitchField() const { return enableTouchIDSwitchField_; }
    void enableTouchIDValueChanged();
    void navigateToLogin();
    void showLogin();

private:
    std::shared_ptr<platform::Switch> enableTouchIDSwitchField_;
};
