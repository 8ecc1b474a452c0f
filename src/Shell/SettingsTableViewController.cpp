/*
 * Lists the app's settings as name and value rows in a plain table. The rows are built once, when
 * the view loads, so a setting changed later shows only after populateData runs again and the
 * table is reloaded; the row heights depend on the order in which populateData adds the rows.
 */
#include "Shell/SettingsTableViewController.h"

#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/Settings.h"

void SettingsTableViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    // The rows exist before the table gets its data source, so its first count is already the full
    // one.
    populateData();
    const platform::Rect bounds = view()->bounds();
    tableView_ = std::make_shared<platform::TableView>(platform::Rect{0, 0, bounds.width, bounds.height - 56});
    tableView_->setDelegate(self<platform::TableViewDelegate>());
    tableView_->setDataSource(self<platform::TableViewDataSource>());
    view()->addSubview(tableView_);
}

void SettingsTableViewController::populateData() {
    const auto& s = Settings::sharedInstance();
    // An absent value reads "Empty"; a value that is there but has no characters is shown as it
    // is.
    auto text = [](const std::optional<std::string>& value) { return value.value_or("Empty"); };
    auto flag = [](bool value) { return std::string(value ? "true" : "false"); };
    // Cleared first, so that a second call rebuilds the list instead of doubling it.
    mTableData_.clear();
    auto add = [this](std::string name, std::string link) { mTableData_.push_back({std::move(name), std::move(link)}); };
    add("splashPortrait", text(s.splashPortrait()));
    add(s.splashLandscape() ? "splashLandcape" : "splashLandscape", text(s.splashLandscape()));
    add("coreMetricsClientID", text(s.coreMetricsClientID()));
    add("externalBrowseApiAppId", text(s.externalBrowseApiAppId()));
    add("browseApiAppId", text(s.browseApiAppId()));
    add("googleTagManagerEnabled", flag(s.googleTagManagerEnabled()));
    add("googleAnalyticsEnabled", flag(s.googleAnalyticsEnabled()));
    add("googleAdwordsInstallConversionLabel", text(s.googleAdwordsInstallConversionLabel()));
    add(s.googleAnalyticsId() ? "_googleAnalyticsId" : "googleAnalyticsId", text(s.googleAnalyticsId()));
    add("googleTagManagerId", text(s.googleTagManagerId()));
    add("googleAdwordsConversionId", text(s.googleAdwordsConversionId()));
    add("Splash Screen iPhone ImageSize - Portrait", "640 \u00d7 1136 pixels");
    add("Splash Screen iPad ImageSize - Portrait", "768 \u00d7 1024 pixels");
    add("Splash Screen iPad ImageSize - Landscape", "1024 \u00d7 768 pixels");
    // These last three rows must stay at the end and in this order, for heightForRow finds them by
    // counting back from the last row.
    add("Parsed Settings", text(s.theDescription()));
    add("Raw Settings", text(s.theDictDescription()));
    add("UserAgent", KVTNetworkingManager::sharedUserAgent());
}

long SettingsTableViewController::numberOfRows(platform::TableView&, long) {
    return static_cast<long>(mTableData_.size());
}

// The long texts get more room, counted from the end: with the 17 rows populateData adds, row 16
// (the user agent) is 200 high, rows 14 and 15 (the settings dumps) 600, and the others 80.
double SettingsTableViewController::heightForRow(platform::TableView&, const platform::IndexPath& ip) {
    const long count = static_cast<long>(mTableData_.size());
    if (ip.row == count - 1) return 200;
    if (ip.row == count - 2 || ip.row == count - 3) return 600;
    return 80;
}

std::shared_ptr<platform::TableViewCell> SettingsTableViewController::cellForRow(platform::TableView& table,
                                                                                 const platform::IndexPath& ip) {
    auto cell = table.dequeueReusableCell("Cell");
    if (!cell) cell = std::make_shared<platform::TableViewCell>(platform::TableViewCell::Style::Subtitle, "Cell");
    // Zero means no limit on lines, so long values wrap.
    for (const auto& label : {cell->textLabel(), cell->detailTextLabel()})
        if (label) label->setNumberOfLines(0);
    if (static_cast<std::size_t>(ip.row) < mTableData_.size()) {
        const auto& row = mTableData_[static_cast<std::size_t>(ip.row)];
        cell->textLabel()->setText(row.name);
        if (cell->detailTextLabel()) cell->detailTextLabel()->setText(row.link);
    }
    return cell;
}
