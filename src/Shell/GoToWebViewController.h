#pragma once

#include <memory>

#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"

// The debug screen that opens any URL or site path in the web page screen,
// with a notes field kept between runs.
class GoToWebViewController : public platform::ViewController, public platform::TextFieldDelegate {
public:
    GoToWebViewController() = default;

    void loadView() override;
    void viewDidLoad() override;
    void doneButtonTapped();
    void touchesBegan();
    bool textFieldShouldReturn(platform::TextField&) override;

    std::shared_ptr<platform::TextField> textField() const { return textField_; }
    std::shared_ptr<platform::TextView> saveTextField() const { return saveTextField_; }

private:
    std::shared_ptr<platform::TextField> textField_;
    std::shared_ptr<platform::TextView> saveTextField_;
};
