/*
 * Opens a typed address in a web screen and keeps it, together with some notes, in the user
 * defaults. loadView builds both fields and viewDidLoad fills them from the defaults; the address
 * is saved on Return, the notes by the Done button, which also leaves the screen.
 */
#include "Shell/GoToWebViewController.h"

#include "Foundation/KVTFacadeAppSettings.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/NavigationController.h"
#include "Shell/WebViewController.h"

using platform::UserDefaults;

void GoToWebViewController::loadView() {
    ViewController::loadView();
    const platform::Rect bounds = view()->bounds();
    textField_ = std::make_shared<platform::TextField>(platform::Rect{20, 80, bounds.width - 40, 40});
    textField_->setKeyboardType(platform::KeyboardType::URL);
    textField_->setReturnKeyType(platform::ReturnKeyType::Go);
    saveTextField_ = std::make_shared<platform::TextView>(platform::Rect{20, 140, bounds.width - 40, 300});
    view()->addSubview(textField_);
    view()->addSubview(saveTextField_);
    navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(
        platform::BarButtonItem::SystemItem::Done, [weak = weakSelf<GoToWebViewController>()] {
            if (auto self = weak.lock()) self->doneButtonTapped();
        }));
}

void GoToWebViewController::viewDidLoad() {
    textField_->setDelegate(self<platform::TextFieldDelegate>());
    auto& defaults = UserDefaults::standard();
    textField_->setText(defaults.string("DebugUrl").value_or(""));
    saveTextField_->setText(defaults.string("MySavedStuff").value_or(""));
}

bool GoToWebViewController::textFieldShouldReturn(platform::TextField& field) {
    field.resignFirstResponder();
    const std::string text = field.text();
    auto& defaults = UserDefaults::standard();
    defaults.set("DebugUrl", platform::Value(text));
    defaults.synchronize();
    // The text is saved before this test, so submitting an empty field clears the remembered
    // address and opens nothing.
    if (text.empty()) return true;
    std::string url = text;
    // Text with http anywhere in it is opened as typed; other text, such as m/sale, is joined to
    // the API server with a slash and passed through buildLayoutApiUrl.
    if (text.find("http") == std::string::npos)
        url = LayoutApiBuilder::buildLayoutApiUrl(URLManager::sharedInstance().apiserver().value_or("(null)") + "/" + text);
    if (auto nav = navigationController()) nav->pushViewController(WebViewController::initWithFrame(view()->bounds(), url), true);
    return true;
}

void GoToWebViewController::doneButtonTapped() {
    auto& defaults = UserDefaults::standard();
    defaults.set("MySavedStuff", platform::Value(saveTextField_->text()));
    defaults.synchronize();
    if (auto nav = navigationController()) nav->popViewController(true);
}

void GoToWebViewController::touchesBegan() {
    textField_->resignFirstResponder();
    saveTextField_->resignFirstResponder();
}
