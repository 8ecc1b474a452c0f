#include "Shell/PushController.h"

#include "Analytics/LocalyticsGTM.h"
#include "Browse/SearchHistoryViewController.h"
#include "Foundation/URLEscaping.h"
#include "Shell/AppDelegate.h"
#include "Shell/InboxViewController.h"
#include "Shell/WebViewController.h"

std::shared_ptr<platform::NavigationController> PushController::getNavigationController() {
    auto app = AppDelegate::sharedInstance();
    if (!app || !app->mTabBarController()) return nullptr;
    return std::dynamic_pointer_cast<platform::NavigationController>(app->mTabBarController()->selectedViewController());
}

void PushController::loadWebViewController(const std::string& url, bool isGame) {
    auto app = AppDelegate::sharedInstance();
    if (isGame && app && app->mTabBarController()) app->mTabBarController()->setSelectedIndex(AppDelegate::kArcadeTab);
    auto screen = WebViewController::initWithURL(urltext::escapeUnlessEscaped(url));
    if (auto nav = getNavigationController()) nav->pushViewController(screen, false);
}

void PushController::searchHistory() {
    auto nav = getNavigationController();
    if (!nav) return;
    auto search = std::make_shared<SearchHistoryViewController>();
    search->setModalPresentationStyle(platform::ModalPresentationStyle::OverFullScreen);
    nav->presentViewController(search, false);
}

void PushController::inbox() {
    LocalyticsGTM::inboxButtonTapped();
    auto app = AppDelegate::sharedInstance();
    if (!app || !app->mTabBarController()) return;
    app->mTabBarController()->setSelectedIndex(AppDelegate::kAccountTab);
    auto nav = getNavigationController();
    if (!nav) return;
    nav->popToRootViewController(false);
    nav->pushViewController(std::make_shared<InboxViewController>(), false);
}
