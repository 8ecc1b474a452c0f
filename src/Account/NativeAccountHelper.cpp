/*
 * Opens the account screens on the tab bar's navigation controllers and signs the shopper out.
 * Callers outside the account screens come in through static functions, which check the sign-in
 * cookie, choose a tab and push a screen on whichever tab is then selected. That makes the order
 * matter: selectTab has to run before a push or a lookup of the navigation controller. A missing
 * application, tab bar or navigation controller turns these steps into no-ops.
 */
#include "Account/NativeAccountHelper.h"

#include "Account/LoginViewController.h"
#include "Analytics/LocalyticsTagging.h"
#include "Features/Account/ChangeEmail/KVTChangeEmailViewController.h"
#include "Features/Account/ChangePassword/KVTChangePasswordViewController.h"
#include "Features/Account/KVTTouchIDManager.h"
#include "Features/Account/Login/KVTLogInViewController.h"
#include "Features/Account/SecuritySetting/KVTSecuritySettingViewController.h"
#include "Foundation/CookieHelper.h"
#include "Foundation/SmallViews.h"
#include "Platform/Core/RunLoop.h"
#include "Shell/AppDelegate.h"
#include "Shell/DDCategory.h"
#include "Shell/LinkHelper.h"

namespace {

void selectTab(std::size_t index) {
    if (auto app = AppDelegate::sharedInstance())
        if (auto tabs = app->mTabBarController()) tabs->setSelectedIndex(index);
}

// Pushes on the tab that is selected at the time of the call, so a caller who wants ACCOUNT must
// select it first.
void pushOnSelectedTab(const std::shared_ptr<platform::ViewController>& screen) {
    if (auto nav = NativeAccountHelper::getNavigationController()) nav->pushViewController(screen, false);
}

} // namespace

std::shared_ptr<platform::NavigationController> NativeAccountHelper::getNavigationController() {
    auto app = AppDelegate::sharedInstance();
    auto tabs = app ? app->mTabBarController() : nullptr;
    // The cast gives null when the selected tab holds something other than a navigation
    // controller, so callers have to test the result.
    return tabs ? std::dynamic_pointer_cast<platform::NavigationController>(tabs->selectedViewController()) : nullptr;
}

void NativeAccountHelper::signIn(const std::string& sourceLink) {
    pushOnSelectedTab(KVTLogInViewController::initWithSourceLink(sourceLink));
}

std::shared_ptr<KVTLogInViewController> NativeAccountHelper::signInWithController(const std::string& sourceLink) {
    auto screen = KVTLogInViewController::initWithSourceLink(sourceLink);
    screen->setMShouldShowRightBarButton(false);
    return screen;
}

std::shared_ptr<platform::ViewController> NativeAccountHelper::showActivityIndicator() {
    return std::make_shared<ActivityIndicatorViewController>();
}

void NativeAccountHelper::signOut() {
    if (!CookieHelper::signedIn()) return;
    CookieHelper::deleteAllCookiesByDomain(CookieHelper::webDomain());
    CookieHelper::deleteAllCookiesByDomain("m.");
    // The switch to SHOP is queued on the main loop and does not run inside this call; the cookies
    // are already gone by the time it does.
    platform::RunLoop::main().post([] { selectTab(AppDelegate::kShopTab); });
    LocalyticsTagging::setSignOut();
}

void NativeAccountHelper::changeEmail() {
    if (!CookieHelper::signedIn()) {
        // The name passed here is the source link, which tells the sign-in screen where to go on
        // afterwards.
        signIn("ChangeEmail");
        return;
    }
    selectTab(AppDelegate::kAccountTab);
    pushOnSelectedTab(std::make_shared<KVTChangeEmailViewController>());
}

void NativeAccountHelper::changePassword() {
    if (!CookieHelper::signedIn()) {
        signIn("ChangePassword");
        return;
    }
    selectTab(AppDelegate::kAccountTab);
    pushOnSelectedTab(std::make_shared<KVTChangePasswordViewController>());
}

void NativeAccountHelper::securitySettings() {
    selectTab(AppDelegate::kAccountTab);
    // The tab changes even when Touch ID is not set up; in that case no screen is pushed.
    if (KVTTouchIDManager::isDeviceTouchIdSetup()) pushOnSelectedTab(std::make_shared<KVTSecuritySettingViewController>());
}

void NativeAccountHelper::showdetailsWhenSignedIn(const std::shared_ptr<DDCategory>& row) {
    if (!row) return;
    // A signed-out shopper gets the sign-in screen with the row's link, or with an empty link when
    // the row has none.
    if (CookieHelper::signedIn()) LinkHelper::handleWebView(row);
    else signIn(row->wapLink.value_or(""));
}

void NativeAccountHelper::loginviewWithPop(bool pop, bool changeEmail, bool resetPassword, bool showAll,
                                           const platform::Value& dict) {
    selectTab(AppDelegate::kAccountTab);
    auto login = std::make_shared<LoginViewController>();
    login->changeEmail = changeEmail;
    login->resetPassword = resetPassword;
    login->showAll = showAll;
    // Anything but a dictionary is dropped, which leaves the screen's dict nil.
    if (dict.isDictionary()) login->dict = dict;
    // Looked up after selectTab, so this is the ACCOUNT tab's controller and not that of the tab
    // the shopper came from.
    auto nav = getNavigationController();
    if (!nav) return;
    // Popping first, without animation, places the sign-in screen directly above the root; without
    // pop it goes on top of the present stack.
    if (pop) nav->popToRootViewController(false);
    nav->pushViewController(login, true);
}
