#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/Alerts.h"
#include "Platform/UI/TableView.h"

class DateTimePickerViewController;

// Told what the date-and-time picker ended with.
class DateTimePickerDelegate {
public:
    virtual ~DateTimePickerDelegate() = default;
    virtual void pickerPickedDate(DateTimePickerViewController&, std::chrono::system_clock::time_point date) = 0;
    virtual void pickerDidReset(DateTimePickerViewController&) = 0;
};

// A ready-made date-and-time picker shown over the panel; the person picks a
// date, or resets, and it closes itself.
class DateTimePickerViewController : public platform::ViewController {
public:
    DateTimePickerViewController(std::weak_ptr<DateTimePickerDelegate> delegate, platform::Color mainColor,
                                 int minuteStep);

    std::chrono::system_clock::time_point date() const { return date_; }
    void setDate(std::chrono::system_clock::time_point date) { date_ = date; }
    platform::Color mainColor() const { return mainColor_; }
    int minuteStep() const { return minuteStep_; }

    // What the person does with the picker.
    void pick(std::chrono::system_clock::time_point date);
    void reset();

private:
    void close();
    std::weak_ptr<DateTimePickerDelegate> delegate_;
    platform::Color mainColor_;
    int minuteStep_;
    std::chrono::system_clock::time_point date_{};
};

// The panel's table: thirteen fixed cells, each returned with its detail
// text filled in.
class AppSettingsTableView : public platform::TableView {
public:
    AppSettingsTableView(platform::Rect frame);

    std::shared_ptr<platform::TableViewCell> setup(const platform::IndexPath& ip);

    std::shared_ptr<platform::TableViewCell> previewTableViewCell, testIdTableViewCell, showCookiesTableViewCell,
        customerIdTableViewCell, environmentTableViewCell, settingsTableViewCell, forceCrashTableViewCell,
        versionTableViewCell, deviceIdTableViewCell, goToWebView, updateAppInternalTableViewCell,
        updateAppitunesTableViewCell, updateAppHotfixTableViewCell;
};

// The hidden panel for testers: preview date, A/B test id, environment,
// install pages, any URL in the web page screen, the parsed settings.
class AppSettingsViewController : public platform::TableViewController,
                                  public DateTimePickerDelegate,
                                  public platform::ActionSheetDelegate {
public:
    static constexpr const char* kDateFormat = "%m/%d/%Y %H:%M";

    AppSettingsViewController() = default;

    void loadView() override;
    void viewDidLoad() override;
    void configurePicker();
    void viewWillAppear(bool animated) override;
    long numberOfSections(platform::TableView&) override { return 2; }
    long numberOfRows(platform::TableView&, long section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    void updateInternalApp();
    void updateHotFixApp();
    void goToItunes();
    void goToWebView();
    void copyCustId();
    void copyDeviceToken();
    void showEnvironmentAvailable();
    void showSettings();
    void showCookies() {}
    void forceCrash();
    void showPreview();
    void pickerPickedDate(DateTimePickerViewController&, std::chrono::system_clock::time_point date) override;
    void pickerDidReset(DateTimePickerViewController&) override;
    void showTestIds();
    void clickedButtonAtIndex(platform::ActionSheet&, long index) override;

    std::shared_ptr<AppSettingsTableView> settingsTableView() const { return settingsTableView_; }
    std::shared_ptr<DateTimePickerViewController> hsdpvc() const { return hsdpvc_; }

private:
    void push(const std::shared_ptr<platform::ViewController>& screen);
    void settingChanged();

    std::shared_ptr<AppSettingsTableView> settingsTableView_;
    std::shared_ptr<DateTimePickerViewController> hsdpvc_;
    std::shared_ptr<platform::ActionSheet> testIdSheet_;
};

// Parses a stored preview date ("M/dd/yyyy HH:mm", local time).
std::optional<std::chrono::system_clock::time_point> parsePreviewDate(const std::string& text);
