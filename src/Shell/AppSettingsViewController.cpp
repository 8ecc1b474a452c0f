/*
 * Shows a two-section table of diagnostic settings and runs an action when a row is tapped. The
 * table view owns one prebuilt cell per row and refreshes its detail text each time the controller
 * asks for it, so a reload is enough to show new values. Row positions tie the row counts, the
 * cell lookup and the tap handling together, and the three must change in step. The preview date,
 * changed through a modal picker, and the test ID, changed through an action sheet, both end in
 * settingChanged(), which reloads the table and posts a notification. Other rows push screens,
 * open URLs or copy values to the clipboard.
 */
#include "Shell/AppSettingsViewController.h"

#include <ctime>

#include "Account/AccountStatus.h"
#include "Foundation/KVTEnvironment.h"
#include "Foundation/KVTFacadeAppSettings.h"
#include "Foundation/UIDevice+Info.h"
#include "Model/KVTAccountStatus.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/SystemServices.h"
#include "Shell/DebugPanel.h"
#include "Shell/PushController.h"
#include "Shell/SettingsTableViewController.h"
#include "Shell/SharedManager.h"

using platform::IndexPath;
using platform::TableViewCell;

// Reads the text as local time in kDateFormat, the format shared through the controller class.
// Returns nullopt instead of a partial result when the text doesn't match.
std::optional<std::chrono::system_clock::time_point> parsePreviewDate(const std::string& text) {
    std::tm local{};
    const char* end = strptime(text.c_str(), AppSettingsViewController::kDateFormat, &local);
    // strptime stops at the first character it doesn't need, so the end check rejects a valid date
    // followed by extra text.
    if (!end || *end != '\0') return std::nullopt;
    // A negative value makes mktime work out whether daylight saving applies on that date; the
    // zero left by the initialiser would claim that it doesn't.
    local.tm_isdst = -1;
    std::time_t t = std::mktime(&local);
    // mktime reports failure as -1, which is also the second before the epoch, so that one instant
    // counts as unparsable too.
    if (t == static_cast<std::time_t>(-1)) return std::nullopt;
    return std::chrono::system_clock::from_time_t(t);
}

// ---- The date-and-time picker ------------------------------------------------------

DateTimePickerViewController::DateTimePickerViewController(std::weak_ptr<DateTimePickerDelegate> delegate,
                                                           platform::Color mainColor, int minuteStep)
    : delegate_(std::move(delegate)), mainColor_(mainColor), minuteStep_(minuteStep) {}

// Stores the date and tells the delegate before closing, so the setting is already saved when
// dismissal starts. If the delegate is gone, the picker still closes.
void DateTimePickerViewController::pick(std::chrono::system_clock::time_point date) {
    date_ = date;
    // Holds a reference to the picker until the function returns, because the delegate call or the
    // dismissal could drop the last other one while members are still in use.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->pickerPickedDate(*this, date);
    close();
}

void DateTimePickerViewController::reset() {
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->pickerDidReset(*this);
    close();
}

// Does nothing unless the picker is being presented, so picking or resetting outside a
// presentation is harmless.
void DateTimePickerViewController::close() {
    if (presentingViewController()) dismissViewController(true);
}

// ---- The panel's table -------------------------------------------------------------

namespace {

std::shared_ptr<TableViewCell> fixedCell(const std::string& title) {
    auto cell = std::make_shared<TableViewCell>(TableViewCell::Style::Value1, "");
    cell->textLabel()->setText(title);
    return cell;
}

// A missing value is written as empty text rather than skipped: the cells are long-lived, and
// skipping would leave the previous value on show.
void setDetail(const std::shared_ptr<TableViewCell>& cell, const std::optional<std::string>& text) {
    if (cell->detailTextLabel()) cell->detailTextLabel()->setText(text.value_or(""));
}

// Callers append paths that begin with a slash, so the configured value supplies only what comes
// before it.
std::string installHost() {
    return platform::Configuration::shared().string("debugPanel.installHost");
}

} // namespace

// Builds every cell once, with its title only. Details are filled in by setup(), since their
// values can change while the table exists.
AppSettingsTableView::AppSettingsTableView(platform::Rect frame) : TableView(frame, Style::Grouped) {
    previewTableViewCell = fixedCell("Preview Date");
    testIdTableViewCell = fixedCell("AB Test ID");
    showCookiesTableViewCell = fixedCell("Show Cookies");
    customerIdTableViewCell = fixedCell("Customer ID");
    environmentTableViewCell = fixedCell("Environment");
    versionTableViewCell = fixedCell("Version");
    updateAppInternalTableViewCell = fixedCell("Install Internal Build");
    updateAppHotfixTableViewCell = fixedCell("Install Hot-Fix Build");
    updateAppitunesTableViewCell = fixedCell("App Store");
    deviceIdTableViewCell = fixedCell("Device Token");
    goToWebView = fixedCell("Go To Web View");
    settingsTableViewCell = fixedCell("Settings");
    forceCrashTableViewCell = fixedCell("Force Crash");
}

// Maps a position to its permanent cell, refreshing the detail first where the row has one. The
// same object comes back on each call, so a cell must not be placed at two positions.
std::shared_ptr<TableViewCell> AppSettingsTableView::setup(const IndexPath& ip) {
    if (ip.section == 0) {
        switch (ip.row) {
        case 0: setDetail(previewTableViewCell, KVTFacadeAppSettings::getPreviewDate()); return previewTableViewCell;
        case 1: setDetail(testIdTableViewCell, KVTFacadeAppSettings::getABTestID()); return testIdTableViewCell;
        case 2: return showCookiesTableViewCell;
        // Shows a fixed prompt because the ID needs an asynchronous account request, which starts
        // only when the row is tapped.
        case 3: setDetail(customerIdTableViewCell, std::string("Click To Fetch")); return customerIdTableViewCell;
        default: break;
        }
    } else if (ip.section == 1) {
        switch (ip.row) {
        case 0: setDetail(environmentTableViewCell, KVTEnvironment::getServerString()); return environmentTableViewCell;
        case 1: setDetail(versionTableViewCell, KVTFacadeAppSettings::versionLabel()); return versionTableViewCell;
        case 2: return updateAppInternalTableViewCell;
        case 3: return updateAppHotfixTableViewCell;
        case 4: return updateAppitunesTableViewCell;
        case 5: setDetail(deviceIdTableViewCell, KVTFacadePushSettings::getDeviceToken()); return deviceIdTableViewCell;
        case 6: return goToWebView;
        case 7: return settingsTableViewCell;
        case 8: return forceCrashTableViewCell;
        default: break;
        }
    }
    // An unknown position gets a new blank cell, so the table never receives null.
    return std::make_shared<TableViewCell>();
}

// ---- The panel -----------------------------------------------------------------------

void AppSettingsViewController::loadView() {
    settingsTableView_ = std::make_shared<AppSettingsTableView>(platform::Device::current().screenBounds());
    settingsTableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    setView(settingsTableView_);
    settingsTableView_->setDataSource(self<platform::TableViewDataSource>());
    settingsTableView_->setDelegate(self<platform::TableViewDelegate>());
}

void AppSettingsViewController::viewDidLoad() { configurePicker(); }

void AppSettingsViewController::configurePicker() {
    // One picker is kept and reused for each presentation. It holds its delegate weakly, so the
    // panel owning the picker doesn't form an ownership cycle.
    hsdpvc_ = std::make_shared<DateTimePickerViewController>(self<DateTimePickerDelegate>(),
                                                             platform::Color::rgba(0, 125 / 255.0, 202 / 255.0), 1);
}

void AppSettingsViewController::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    // Reloads on every appearance, so values changed on a pushed screen, such as the environment,
    // are current on return.
    settingsTableView_->reloadData();
    // The button's handler captures the panel weakly because the panel's own navigation item holds
    // the button; a strong capture would keep the panel alive through itself.
    navigationItem().setLeftBarButtonItem(
        std::make_shared<platform::BarButtonItem>("Back", platform::BarButtonItem::Style::Plain, [weak = weakSelf<AppSettingsViewController>()] {
            if (auto self = weak.lock())
                if (auto nav = self->navigationController()) nav->popViewController(true);
        }));
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, animated);
}

// These counts must cover the cases in setup() and didSelectRow(): rows 0 to 3 in the first
// section and 0 to 8 in the second. A row added there but not counted here never appears.
long AppSettingsViewController::numberOfRows(platform::TableView&, long section) {
    if (section == 0) return 4;
    if (section == 1) return 9;
    return 0;
}

std::shared_ptr<TableViewCell> AppSettingsViewController::cellForRow(platform::TableView&, const IndexPath& ip) {
    return settingsTableView_->setup(ip);
}

// Row 1 of the second section, the version, has no case, so tapping it does nothing.
void AppSettingsViewController::didSelectRow(platform::TableView&, const IndexPath& ip) {
    if (ip.section == 0) {
        switch (ip.row) {
        case 0: showPreview(); break;
        case 1: showTestIds(); break;
        case 2: showCookies(); break;
        case 3: copyCustId(); break;
        default: break;
        }
    } else if (ip.section == 1) {
        switch (ip.row) {
        case 0: showEnvironmentAvailable(); break;
        case 2: updateInternalApp(); break;
        case 3: updateHotFixApp(); break;
        case 4: goToItunes(); break;
        case 5: copyDeviceToken(); break;
        case 6: goToWebView(); break;
        case 7: showSettings(); break;
        case 8: forceCrash(); break;
        default: break;
        }
    }
}

// Ignores a null screen, so callers can pass a lookup result unchecked, and does nothing when the
// panel is outside a navigation controller.
void AppSettingsViewController::push(const std::shared_ptr<platform::ViewController>& screen) {
    if (!screen) return;
    if (auto nav = navigationController()) nav->pushViewController(screen, true);
}

void AppSettingsViewController::updateInternalApp() {
    platform::Application::shared().openURL(installHost() + "/ios/install/install.html");
}

void AppSettingsViewController::updateHotFixApp() {
    platform::Application::shared().openURL(installHost() + "/ios/hotfix/install.html");
}

void AppSettingsViewController::goToItunes() {
    auto& config = platform::Configuration::shared();
    platform::Application::shared().openURL(UIDevice::isIPad() ? config.string("debugPanel.appStoreTablet")
                                                               : config.string("debugPanel.appStorePhone"));
}

void AppSettingsViewController::goToWebView() {
    push(DebugPanel::instantiate(DebugPanel::kGoToWebView));
}

void AppSettingsViewController::showEnvironmentAvailable() {
    push(DebugPanel::instantiate(DebugPanel::kEnvironmentList));
}

void AppSettingsViewController::showSettings() { push(std::make_shared<SettingsTableViewController>()); }

// Blocks input behind a spinner while the account request runs; the callback must undo both,
// whatever the answer.
void AppSettingsViewController::copyCustId() {
    PushController::startSpinner();
    view()->setUserInteractionEnabled(false);
    std::weak_ptr<AppSettingsViewController> weak = self<AppSettingsViewController>();
    auto status = std::make_shared<AccountStatus>();
    // Capturing status keeps the request object alive as long as its callback is held, while the
    // panel is captured weakly so that a pending request doesn't extend its life.
    status->getAccountStatus([weak, status](std::shared_ptr<KVTAccountStatus> answer) {
        // Stops before the panel is checked, so the spinner goes away even if the panel has been
        // destroyed.
        PushController::stopSpinner();
        auto self = weak.lock();
        if (self) self->view()->setUserInteractionEnabled(true);
        // A null answer, an absent ID and an empty ID all lead to the "No custId data" alert,
        // leaving the clipboard untouched.
        if (answer && answer->custId && !answer->custId->empty()) {
            platform::Pasteboard::general().setString(*answer->custId);
            std::make_shared<platform::AlertView>("CustomerId Copied to Clipboard", *answer->custId,
                                                  std::weak_ptr<platform::AlertViewDelegate>(), std::string("Ok"))
                ->show();
        } else {
            std::make_shared<platform::AlertView>("No custId data", "", std::weak_ptr<platform::AlertViewDelegate>(),
                                                  std::string("Ok"))
                ->show();
        }
    });
}

void AppSettingsViewController::copyDeviceToken() {
    auto token = KVTFacadePushSettings::getDeviceToken();
    // A missing or short token is ignored without an alert: 19 characters copy nothing, 20 are
    // copied.
    if (!token || token->size() < 20) return;
    platform::Pasteboard::general().setString(*token);
    std::make_shared<platform::AlertView>("Device Token Copied to Clipboard", *token,
                                          std::weak_ptr<platform::AlertViewDelegate>(), std::string("Ok"))
        ->show();
}

void AppSettingsViewController::forceCrash() {
    // Either answer only closes the alert.
    auto alert = platform::AlertController::make("Force a Crash", "", platform::AlertController::Style::Alert);
    alert->addAction(platform::AlertAction::make("No", platform::AlertAction::Style::Cancel));
    alert->addAction(platform::AlertAction::make("OK", platform::AlertAction::Style::Default));
    presentViewController(alert, true);
}

// Sets the picker's date before each presentation, so a date left from an earlier use doesn't
// reappear. Missing, empty or unparsable stored text falls back to the main loop's wall-clock
// time.
void AppSettingsViewController::showPreview() {
    if (!hsdpvc_) configurePicker();
    auto stored = KVTFacadeAppSettings::getPreviewDate();
    std::optional<std::chrono::system_clock::time_point> date;
    if (stored && !stored->empty()) date = parsePreviewDate(*stored);
    hsdpvc_->setDate(date ? *date : platform::RunLoop::main().wallNow());
    presentViewController(hsdpvc_, true);
}

// Both the date and the test ID paths finish here, after storing the value, so the reload and the
// observers of the notification see the new setting.
void AppSettingsViewController::settingChanged() {
    settingsTableView_->reloadData();
    platform::NotificationCenter::defaultCenter().post("DidSelectHomeOnTabBar");
}

void AppSettingsViewController::pickerPickedDate(DateTimePickerViewController&, std::chrono::system_clock::time_point date) {
    KVTFacadeAppSettings::setPreviewDate(date);
    settingChanged();
}

void AppSettingsViewController::pickerDidReset(DateTimePickerViewController&) {
    KVTFacadeAppSettings::resetPreviewDate();
    settingChanged();
}

void AppSettingsViewController::showTestIds() {
    // The sheet is held in a member so that it outlives this call. The titles must stay in
    // ascending order from "0", because the stored ID is computed from the button's position, not
    // read from its title.
    testIdSheet_ = std::make_shared<platform::ActionSheet>(
        "Pick AB Code", self<platform::ActionSheetDelegate>(), std::string("Cancel"), std::string("Reset"),
        std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"});
    testIdSheet_->showInView(view());
}

void AppSettingsViewController::clickedButtonAtIndex(platform::ActionSheet& sheet, long index) {
    if (index == sheet.cancelButtonIndex()) return;
    if (index == sheet.destructiveButtonIndex()) {
        KVTFacadeAppSettings::setABTestID("");
    } else if (index >= sheet.firstOtherButtonIndex() && index < sheet.firstOtherButtonIndex() + 10) {
        // The offset from the first ordinary button is the ID itself: if that button has index 2,
        // index 5 stores "3". The bound of 10 above must match the number of titles.
        KVTFacadeAppSettings::setABTestID(std::to_string(index - sheet.firstOtherButtonIndex()));
    } else {
        // Any other index leaves before settingChanged(), as Cancel does, so no notification is
        // posted when nothing was stored.
        return;
    }
    settingChanged();
}
