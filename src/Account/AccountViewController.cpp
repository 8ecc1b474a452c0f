/*
 * Shows the account screen as two panes: a menu table on the left and a navigation controller on
 * the right that holds the chosen page. viewDidLoad builds the rows from the "Account" submenu,
 * and later calls patch them as the sign-in state changes. A choice runs through didSelectRow,
 * which polls the account status and puts a screen in the right pane with show. The sign-in cookie
 * decides between a page and the sign-in screen. Notifications for rotation, "RefreshTableView"
 * and "SelectItem" drive the updates after loading.
 */
#include "Account/AccountViewController.h"

#include <algorithm>
#include <cctype>

#include "Account/AccountStatus.h"
#include "Account/NativeAccountHelper.h"
#include "Account/TouchIDHelper.h"
#include "Analytics/LocalyticsGTM.h"
#include "Analytics/LocalyticsTagging.h"
#include "Features/Account/ChangeEmail/KVTChangeEmailViewController.h"
#include "Features/Account/ChangePassword/KVTChangePasswordViewController.h"
#include "Features/Account/KVTTouchIDManager.h"
#include "Features/Account/Login/KVTLogInViewController.h"
#include "Features/Account/SecuritySetting/KVTSecuritySettingViewController.h"
#include "Foundation/CookieHelper.h"
#include "Foundation/Helpers.h"
#include "Foundation/InterfaceHelper.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Services/MarketingService.h"
#include "Shell/AppDelegate.h"
#include "Shell/InboxViewController.h"
#include "Shell/MenuViewHelper.h"
#include "Shell/PushController.h"
#include "Shell/WebViewController.h"

using platform::IndexPath;
using platform::Value;

namespace {

const platform::Color kLightGray = platform::Color::rgba(2.0 / 3, 2.0 / 3, 2.0 / 3);
const platform::Color kAccountPurple = platform::Color::rgba(167 / 255.0, 123 / 255.0, 202 / 255.0);

std::string lower(std::string text) {
    // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast to unsigned char first.
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string joinSite(const std::string& path) {
    // With no server set the result is "(null)/signin" rather than a failure.
    return URLManager::sharedInstance().apiserver().value_or("(null)") + "/" + path;
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Account pages that only a signed-in shopper may see.
bool isSignedInPage(const std::string& title) {
    static const char* pages[] = {"order status", "payment methods", "address book", "quibbits", "auto-ship manager",
                                  "pacelet manager"};
    const std::string t = lower(title);
    // The whole title must match, ignoring case: "Order Status" is found, "My Order Status" is
    // not.
    return std::any_of(std::begin(pages), std::end(pages), [&](const char* p) { return t == p; });
}

void selectShopTab() {
    if (auto app = AppDelegate::sharedInstance())
        if (auto tabs = app->mTabBarController()) tabs->setSelectedIndex(AppDelegate::kShopTab);
}

void signOutCookies() {
    CookieHelper::deleteAllCookiesByDomain(CookieHelper::webDomain());
    CookieHelper::deleteAllCookiesByDomain("m.");
}

} // namespace

AccountViewController::AccountViewController() = default;

AccountViewController::~AccountViewController() {
    // Names and token must match the registrations in loadView; an observer added there needs its
    // removal here.
    platform::NotificationCenter::defaultCenter().removeObserver(observerToken(), platform::kOrientationDidChangeNotification);
    platform::NotificationCenter::defaultCenter().removeObserver(observerToken(), "RefreshTableView");
    platform::NotificationCenter::defaultCenter().removeObserver(observerToken(), "SelectItem");
}

platform::Rect AccountViewController::kFrameP() {
    // atof reads the leading number, so "8.4.1" gives 8.4 and the shorter frame, while "10.2"
    // gives 10 and the taller one. Comparing the text instead would put "10.2" before "9".
    const bool old = std::atof(platform::Device::current().systemVersion().c_str()) < 9.0;
    return {0, 0, 447, old ? 860.0 : 867.0};
}

platform::Rect AccountViewController::kFrameL() {
    const bool old = std::atof(platform::Device::current().systemVersion().c_str()) < 9.0;
    // The widths fit the right pane, which starts at 321: a screen 1024 wide leaves 703 here, and
    // one 768 wide leaves the 447 of kFrameP.
    return {0, 0, 703, old ? 604.0 : 611.0};
}

AccountRow AccountViewController::signInRow() {
    const std::string url = joinSite("signin");
    // The type and links are not what opens this row: didSelectRow tests the title "Sign In"
    // before it looks at the type.
    return AccountRow{"Sign In", "WebView", url, url};
}

AccountRow AccountViewController::securityRow() { return AccountRow{"Security Settings", "Native", "", ""}; }

// Keeps the server's order after the optional sign-in row. An unsupported type is logged and
// dropped, and an entry whose link is not text is dropped silently, so row numbers need not match
// the submenu's positions.
std::vector<AccountRow> AccountViewController::buildRows(const Value& subMenu, bool signedIn) {
    std::vector<AccountRow> rows;
    if (!signedIn) rows.push_back(signInRow());
    for (const auto& entry : subMenu.asArray()) {
        const std::string type = entry.objectOrNilForKey("Type").asString();
        if (!Helpers::isLinkTypeSupported(type)) {
            platform::Console::log("Unsupported type: " + type);
            continue;
        }
        Value link = entry.objectOrNilForKey("Link");
        if (!link.isString()) continue;
        const std::string wap = entry.objectOrNilForKey("WAPLink").asString();
        // For a "WebView" entry the WAPLink is a path and becomes a full address, "orders" turning
        // into the server plus "/orders"; other types keep it as sent.
        rows.push_back(AccountRow{entry.objectOrNilForKey("Name").asString(), type, link.asString(),
                                  type == "WebView" ? joinSite(wap) : wap});
    }
    return rows;
}

long AccountViewController::alertCount() {
    long count = 0;
    // If several cookies carry this name the last one in the store's order wins; with none the
    // count is 0.
    for (const auto& cookie : platform::CookieStore::shared().allCookies())
        if (cookie.name == "m.AlertCount") count = Value(cookie.value).integerValue();
    return count;
}

void AccountViewController::loadView() {
    // The starting value for the rotation handler, which lays out again only when the orientation
    // differs from this.
    mIsPortrait_ = Helpers::isPortrait(InterfaceHelper::statusBarOrientation());
    setView(std::make_shared<platform::View>(platform::Device::current().screenBounds()));
    auto& center = platform::NotificationCenter::defaultCenter();
    // The notification blocks hold the controller weakly, so being registered does not keep it
    // alive and its destructor can run to remove them.
    std::weak_ptr<AccountViewController> weak = weakSelf<AccountViewController>();
    center.addObserver(observerToken(), platform::kOrientationDidChangeNotification, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->respondToDeviceOrientationDidChangeNotification();
    });
    center.addObserver(observerToken(), "RefreshTableView", [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->refreshTableView();
    });
    center.addObserver(observerToken(), "SelectItem", [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->updateTableView();
    });
}

void AccountViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    setScreenName(std::string("iPad:AccountViewController"));
    view()->setBackgroundColor(kLightGray);
    const platform::Rect bounds = view()->bounds();

    mAccountMenuView_ = std::make_shared<platform::View>(platform::Rect{0, 0, 320, bounds.height});
    mAccountMenuView_->setBackgroundColor(kLightGray);
    view()->addSubview(mAccountMenuView_);
    mTableView_ = std::make_shared<platform::TableView>(mAccountMenuView_->bounds());
    mTableView_->setSeparatorInset({});
    mTableView_->setDataSource(self<platform::TableViewDataSource>());
    mTableView_->setDelegate(self<platform::TableViewDelegate>());
    mAccountMenuView_->addSubview(mTableView_);

    // One reading decides both the "Sign In" row and the button's visibility, so the two start in
    // step. checkForSignIn depends on that and later corrects both against the cookie.
    const bool signedIn = Helpers::isSignedIn();
    mTableData_ = buildRows(MenuViewHelper::getSubMenu("Account"), signedIn);
    rowsBuilt_ = true;

    auto header = std::make_shared<platform::View>(platform::Rect{0, 0, 320, 45});
    header->setBackgroundColor(kLightGray);
    auto bar = std::make_shared<platform::View>(platform::Rect{0, 0, 320, 44});
    bar->setBackgroundColor(platform::Color::white());
    header->addSubview(bar);
    auto icon = std::make_shared<platform::ImageView>(platform::Rect{7, 7, 30, 30});
    icon->setImage(platform::Image::named("accountIconOn"));
    bar->addSubview(icon);
    auto title = std::make_shared<platform::Label>(platform::Rect{44, 0, 320 - 44, 44});
    title->setText("ACCOUNT");
    title->setTextColor(kAccountPurple);
    bar->addSubview(title);
    mSignOutButton_ = std::make_shared<platform::Button>(platform::Button::Type::Custom, platform::Rect{320 - 10 - 80, 0, 80, 44});
    mSignOutButton_->setTitle("Sign Out");
    mSignOutButton_->setTitleColor(kAccountPurple);
    // The controller owns the button, so a strong reference in its action would form a cycle and
    // neither would be freed.
    mSignOutButton_->addAction(platform::ControlEvent::TouchDown, [weak = weakSelf<AccountViewController>()](platform::Control&) {
        if (auto self = weak.lock()) self->signOutButtonPressed();
    });
    mSignOutButton_->setHidden(!signedIn);
    bar->addSubview(mSignOutButton_);
    mTableView_->setTableHeaderView(header);

    // Starting at 321 leaves a one-point strip of the gray background between the 320-wide menu
    // and this pane.
    mAccountDetailView_ =
        std::make_shared<platform::View>(platform::Rect{321, 0, bounds.width - 321, bounds.height - 114});
    view()->addSubview(mAccountDetailView_);
    mNavigationController_ = std::make_shared<platform::NavigationController>();
    mNavigationController_->navigationBar()->setBackgroundImageName("whiteColor");
    // The child is added first, its view is sized and placed next, and
    // didMoveToParentViewController closes the sequence.
    addChildViewController(mNavigationController_);
    mNavigationController_->view()->setFrame(mAccountDetailView_->bounds());
    mAccountDetailView_->addSubview(mNavigationController_->view());
    mNavigationController_->didMoveToParentViewController(this);

    // Needs the rows, the table and the navigation controller made above: selecting runs the row's
    // action, which fills the right pane.
    selectRow(0, false);
    if (TouchIDHelper::touchIDSupported()) {
        if (!hasSecurityRow()) addSecurityOption();
    } else if (hasSecurityRow()) {
        mTableData_.erase(std::remove(mTableData_.begin(), mTableData_.end(), securityRow()), mTableData_.end());
    }
    // The security row may have come or gone since the first selection, so the table is reloaded
    // before updateSelected picks a row by its number.
    mTableView_->reloadData();
    updateSelected();
}

bool AccountViewController::hasSecurityRow() const {
    return std::find(mTableData_.begin(), mTableData_.end(), securityRow()) != mTableData_.end();
}

void AccountViewController::addSecurityOption() {
    // Goes in second: [Sign In, A, B] becomes [Sign In, Security Settings, A, B]. An empty list
    // simply receives it as its first row.
    mTableData_.insert(mTableData_.size() < 1 ? mTableData_.end() : mTableData_.begin() + 1, securityRow());
}

void AccountViewController::viewDidAppear(bool animated) {
    RootViewController::viewDidAppear(animated);
    // The sign-in state may have changed while the screen was away, so the rows are corrected
    // first; a web page at the pane's root is then loaded again.
    checkForSignIn();
    if (auto web = std::dynamic_pointer_cast<WebViewController>(paneScreen())) web->reload();
}

std::shared_ptr<platform::ViewController> AccountViewController::paneScreen() const {
    if (!mNavigationController_ || mNavigationController_->viewControllers().empty()) return nullptr;
    // The root of the stack, not its top: a screen pushed over a web page does not hide that page
    // from the callers that reload it.
    return mNavigationController_->viewControllers().front();
}

long AccountViewController::numberOfRows(platform::TableView&, long) { return static_cast<long>(mTableData_.size()); }

std::shared_ptr<platform::TableViewCell> AccountViewController::cellForRow(platform::TableView& table, const IndexPath& ip) {
    auto cell = table.dequeueReusableCell("Cell");
    if (!cell) cell = std::make_shared<platform::TableViewCell>(platform::TableViewCell::Style::Default, "Cell");
    cell->setBackgroundColor(platform::Color::clear());
    cell->setSelectionStyle(platform::TableViewCell::SelectionStyle::Gray);
    cell->setAccessoryType(platform::TableViewCell::Accessory::DisclosureIndicator);
    // A reused cell still carries the badge and heart of its former row, and without this step
    // they would pile up. The loop runs over a copy because removing a view changes the list of
    // subviews.
    for (const auto& sub : std::vector<std::shared_ptr<platform::View>>(cell->contentView()->subviews()))
        if (sub->tag() == 901 || sub->tag() == 902) sub->removeFromSuperview();
    auto badge = std::make_shared<platform::Label>(platform::Rect{0, 4, 18, 18});
    badge->setTag(901);
    badge->setCornerRadius(9);
    badge->setBackgroundColor(platform::Color::red_());
    badge->setTextColor(platform::Color::white());
    badge->setTextAlignment(platform::TextAlignment::Center);
    badge->setHidden(true);
    auto heart = std::make_shared<platform::ImageView>(platform::Rect{16, 13, 18, 18});
    heart->setTag(902);
    heart->setImage(platform::Image::named("HeartOn"));
    heart->setHidden(true);
    cell->contentView()->addSubview(badge);
    cell->contentView()->addSubview(heart);

    // The row number must be checked before it is used as an index; out of range, the cell goes
    // back with its badge and heart hidden.
    if (ip.row < 0 || ip.row >= static_cast<long>(mTableData_.size())) return cell;
    const std::string& title = mTableData_[static_cast<std::size_t>(ip.row)].title;
    auto label = cell->textLabel();
    label->setText(title);
    label->setTextColor(platform::Color::rgba(0.2, 0.2, 0.2));
    label->setFont(platform::Font::systemFont(18));
    // Measures the title in the same font as the cell's label to place the badge just after it: a
    // width of 60 puts the badge at x 72. The width is capped at 320.
    platform::Label measure;
    measure.setFont(platform::Font::systemFont(18));
    measure.setText(title);
    const double titleWidth = std::min(320.0, measure.sizeThatFits({320, 18}).width);
    const long alerts = alertCount();
    const long unread = static_cast<long>(platform::MarketingService::shared().inboxCampaignsUnreadCount());
    // The first match wins, so a row gets either a badge or a heart. Seven alerts show "7" at size
    // 13, while twelve show "9+" at size 10 to fit the 18-point circle.
    if (alerts != 0 && contains(title, "Alerts")) {
        badge->setFrame({titleWidth + 12, 4, 18, 18});
        badge->setText(alerts > 9 ? "9+" : std::to_string(alerts));
        badge->setFont(platform::Font::systemFont(alerts > 9 ? 10 : 13));
        badge->setHidden(false);
    } else if (contains(title, "Favorites")) {
        heart->setHidden(false);
        // The leading spaces push the title clear of the heart, which covers x 16 to 34. The
        // stored title stays unpadded, so didSelectRow still compares the plain one.
        label->setText("      " + title);
    } else if (contains(title, "Inbox") && unread > 0) {
        badge->setFrame({titleWidth + 12, 4, 18, 18});
        badge->setText(std::to_string(unread));
        badge->setFont(platform::Font::systemFont(13));
        badge->setHidden(false);
    }
    return cell;
}

// Replaces the whole stack, so the new screen becomes the root that paneScreen finds and there is
// nothing to go back to. A null screen leaves the pane as it was, and hideBarButtons affects only
// screens derived from BaseViewController.
void AccountViewController::show(const std::shared_ptr<platform::ViewController>& screen, bool hideBarButtons) {
    if (!screen || !mNavigationController_) return;
    if (auto base = std::dynamic_pointer_cast<BaseViewController>(screen); base && hideBarButtons)
        base->setMShouldShowRightBarButton(false);
    mNavigationController_->setViewControllers({screen}, false);
}

void AccountViewController::showWebPage(const std::string& url) {
    auto web = WebViewController::initWithFrameP(kFrameP(), kFrameL(), url);
    // Passed weakly, since the page sits in a pane this controller owns.
    web->setDelegate(weakSelf<WebViewControllerDelegate>());
    show(web);
}

void AccountViewController::didSelectRow(platform::TableView&, const IndexPath& ip) {
    // Comes before the range check, so a row number outside the table still polls.
    AccountStatus::details();
    if (ip.row < 0 || ip.row >= static_cast<long>(mTableData_.size())) return;
    // A copy, because a reference into the rows would dangle if one were inserted or erased while
    // the action runs.
    const AccountRow row = mTableData_[static_cast<std::size_t>(ip.row)];
    const bool signedIn = CookieHelper::signedIn();
    if (row.title == "Inbox") {
        LocalyticsGTM::inboxButtonTapped();
        show(std::make_shared<InboxViewController>(), false);
    } else if (row.title == "Sign In") {
        // The activity indicator goes up now and the sign-in screen is built in a later turn of
        // the main loop, which leaves room for the indicator to be drawn. The weak reference lets
        // the controller go away in between.
        show(NativeAccountHelper::showActivityIndicator(), false);
        std::weak_ptr<AccountViewController> weak = weakSelf<AccountViewController>();
        platform::RunLoop::main().post([weak] {
            if (auto self = weak.lock()) self->show(NativeAccountHelper::signInWithController(""));
        });
    } else if (row.title == "Sign Out") {
        signOutCookies();
        selectShopTab();
    } else if (row.title == "Change Email") {
        // Remembered for updateTableView, which returns to this choice after a sign-in.
        selectedIndex_ = ip;
        if (signedIn) show(std::make_shared<KVTChangeEmailViewController>());
        else show(NativeAccountHelper::signInWithController("ChangeEmail"));
    } else if (row.title == "Security Settings") {
        // Without Touch ID set up on the device nothing is shown and the pane keeps its present
        // screen.
        if (KVTTouchIDManager::isDeviceTouchIdSetup()) show(std::make_shared<KVTSecuritySettingViewController>());
    } else if (row.title == "Change Password") {
        selectedIndex_ = ip;
        if (signedIn) show(std::make_shared<KVTChangePasswordViewController>());
        else show(NativeAccountHelper::signInWithController("ChangePassword"));
    } else if (isSignedInPage(row.title)) {
        // Tested by title ahead of the type, so an "Order Status" row of type "WebView" passes
        // through the sign-in check instead of opening directly.
        showifSignedIn(row.wapLink, ip);
    } else if (row.type == "WebView") {
        showWebPage(row.wapLink);
    } else if (row.type == "Content") {
        PushController::layoutOrGrid(row.link);
    }
}

void AccountViewController::showifSignedIn(const std::string& link, const IndexPath& ip) {
    if (CookieHelper::signedIn()) {
        showWebPage(link);
        return;
    }
    selectedIndex_ = ip;
    // The sign-in screen gets the wanted link in place of the empty string that the plain "Sign
    // In" row passes.
    show(NativeAccountHelper::signInWithController(link));
}

void AccountViewController::selectRow(long row, bool animated) {
    if (row < 0 || row >= static_cast<long>(mTableData_.size())) return;
    const IndexPath ip{0, row};
    // The action runs first and the highlight follows, so the pane changes along with the selected
    // row.
    didSelectRow(*mTableView_, ip);
    mTableView_->selectRow(ip, animated, platform::ScrollPosition::None);
}

void AccountViewController::signOutButtonPressed() {
    // The cookies go first, because updateSelected and the poll after it read the sign-in state
    // from them.
    signOutCookies();
    LocalyticsTagging::setSignOut();
    mTableView_->reloadData();
    updateSelected();
    AccountStatus::details();
    selectShopTab();
}

void AccountViewController::updateSelected() {
    AccountStatus::details();
    // Row 0 is the sign-in row when signed out; signed in, the second row is chosen. A signed-in
    // table with a single row stops at the range check and keeps its selection.
    const long target = CookieHelper::signedIn() ? 1 : 0;
    if (target >= static_cast<long>(mTableData_.size())) return;
    mTableView_->selectRow(IndexPath{0, target}, true, platform::ScrollPosition::None);
    didSelectRow(*mTableView_, IndexPath{0, target});
}

// Uses the button's hidden flag as the record of which state the rows were built for. Signed out
// with the button visible, the "Sign In" row is put in front; signed in with it hidden, that row
// is taken out. When flag and cookie agree nothing changes, so repeated calls do not add a second
// row. The result is false in every case.
bool AccountViewController::checkForSignIn() {
    // Before viewDidLoad has run there is no button or table to work on.
    if (!rowsBuilt_) return false;
    const bool signedIn = CookieHelper::signedIn();
    if (!signedIn && !mSignOutButton_->isHidden()) {
        mSignOutButton_->setHidden(true);
        mTableData_.insert(mTableData_.begin(), signInRow());
        mTableView_->reloadData();
    } else if (signedIn && mSignOutButton_->isHidden()) {
        mSignOutButton_->setHidden(false);
        // Only the app's own "Sign In" row goes; a server row stays.
        if (!mTableData_.empty() && mTableData_.front().title == "Sign In") mTableData_.erase(mTableData_.begin());
        mTableView_->reloadData();
        // Removing the front row moved the others up, so the new first row is opened to replace
        // what the pane showed while signed out.
        selectRow(0, false);
    }
    return false;
}

bool AccountViewController::closeWebView() {
    // Back to the root first, so the page reloaded next is the one left visible.
    if (mNavigationController_) mNavigationController_->popToRootViewController(false);
    if (auto web = std::dynamic_pointer_cast<WebViewController>(paneScreen())) web->reload();
    return true;
}

void AccountViewController::updateLoginStatus() {
    AccountStatus::details();
    for (auto& row : mTableData_) {
        if (row.title == "Sign In" || row.title == "Sign Out") {
            // Rewrites the first sign-in or sign-out row in place, so the other rows keep their
            // numbers. Empty links are enough, as didSelectRow handles both titles by name.
            row = AccountRow{CookieHelper::signedIn() ? "Sign Out" : "Sign In", "Native", "", ""};
            break;
        }
    }
    mTableView_->reloadData();
}

void AccountViewController::refreshTableView() {
    mTableView_->reloadData();
    // This polls the account status again, and that answer may post "RefreshTableView" once more;
    // the one report per cookie in AccountStatus.cpp ends the circle.
    updateSelected();
    checkForSignIn();
    if (!CookieHelper::signedIn()) mSignOutButton_->setHidden(true);
}

void AccountViewController::updateTableView() {
    updateSelected();
    // Must run before the button is shown below: it reads a hidden button as a sign that the "Sign
    // In" row is still in the table, and would otherwise leave that row there.
    checkForSignIn();
    if (CookieHelper::signedIn()) mSignOutButton_->setHidden(false);
    mTableView_->reloadData();
    // Once sign-in has removed the front row, the remembered choice sits one higher: row 4 chosen
    // while signed out is now row 3. Row 0 has nothing above it and is skipped.
    if (selectedIndex_ && selectedIndex_->row >= 1 && selectedIndex_->row - 1 < static_cast<long>(mTableData_.size())) {
        const IndexPath above{0, selectedIndex_->row - 1};
        mTableView_->selectRow(above, true, platform::ScrollPosition::None);
        didSelectRow(*mTableView_, above);
    }
}

void AccountViewController::respondToDeviceOrientationDidChangeNotification() {
    if (!platform::Device::current().isTablet()) return;
    const bool portrait = Helpers::isPortrait(platform::Device::current().orientation());
    // Turning from one landscape side to the other needs no new layout, so it ends here.
    if (portrait == mIsPortrait_) return;
    mIsPortrait_ = portrait;
    const platform::Rect screen = platform::Device::current().screenBounds();
    // The outer view is resized first because the panes take their sizes from its bounds, and the
    // table and navigation view take theirs from the panes.
    view()->setFrame({0, 64, screen.width, screen.height});
    const platform::Rect bounds = view()->bounds();
    mAccountMenuView_->setFrame({0, 0, 320, bounds.height - 114});
    mTableView_->setFrame(mAccountMenuView_->bounds());
    mAccountDetailView_->setFrame({321, 0, bounds.width - 321, bounds.height - 114});
    mNavigationController_->view()->setFrame(mAccountDetailView_->bounds());
}
