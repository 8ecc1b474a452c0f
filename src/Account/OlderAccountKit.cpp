#include "Account/OlderAccountKit.h"

#include "Features/Account/KVTAccountRouting.h"
#include "Foundation/URLManager.h"
#include "Foundation/URLEscaping.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Application.h"

namespace olderaccount {

void BusyOverlay::show(platform::View& over) {
    if (view_) return;
    platform::Application::shared().setNetworkActivityIndicatorVisible(true);
    view_ = std::make_shared<platform::View>(over.bounds());
    view_->setBackgroundColor(platform::Color::black());
    view_->setAlpha(0.5);
    auto spinner = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorView::Style::WhiteLarge);
    const platform::Rect b = over.bounds();
    spinner->setFrame({b.width / 2 - 15, b.height / 2 - 15, 30, 30});
    spinner->startAnimating();
    view_->addSubview(spinner);
    over.addSubview(view_);
}

void BusyOverlay::hide() {
    if (!view_) return;
    platform::Application::shared().setNetworkActivityIndicatorVisible(false);
    view_->removeFromSuperview();
    view_.reset();
}

std::shared_ptr<platform::AlertView> showAlert(long tag, const std::string& title, const std::string& message,
                                               std::weak_ptr<platform::AlertViewDelegate> delegate,
                                               const std::string& cancel, std::vector<std::string> others) {
    auto alert = std::make_shared<platform::AlertView>(title, message, std::move(delegate), cancel, std::move(others));
    alert->setTag(tag);
    alert->show();
    return alert;
}

bool present(const char* key) { return !platform::UserDefaults::standard().object(key).isNil(); }
bool flag(const char* key) { return platform::UserDefaults::standard().boolValue(key); }

void setFlag(const char* key, bool value) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.set(key, platform::Value(value));
    defaults.synchronize();
}

void remove(const char* key) {
    auto& defaults = platform::UserDefaults::standard();
    defaults.remove(key);
    defaults.synchronize();
}

bool touchIDOn() { return flag(kTouchIDAvailable) && flag(kTouchIDEnabled); }

std::optional<std::string> sitePage(const std::string& path) {
    auto own = kvtaccount::ownSitePath(path);
    if (!own) return std::nullopt;
    return urltext::replaceAll(URLManager::sharedInstance().apiserver().value_or("") + "/" + *own, "http://",
                               "https://");
}

} // namespace olderaccount
