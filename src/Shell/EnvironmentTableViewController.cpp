/*
 * Lists the server environments, switches between them and opens a page about one. The list
 * controller keeps the names and the current server as read by getServerArray; a tap writes to
 * KVTEnvironment, reads both back and reloads the table. The table fills cells it owns instead of
 * reusing them through a queue. DebugPanel creates the detail page, which must get its server name
 * before its view loads, because it reads the details then.
 */
#include "Shell/EnvironmentTableViewController.h"

#include "Foundation/KVTEnvironment.h"
#include "Platform/Core/Device.h"
#include "Platform/UI/NavigationController.h"
#include "Shell/DebugPanel.h"

using platform::IndexPath;
using platform::TableViewCell;

namespace {

// Each row needs a cell of its own, since one view cannot stand in two places.
std::shared_ptr<TableViewCell> environmentCell() {
    auto cell = std::make_shared<TableViewCell>(TableViewCell::Style::Default, "");
    cell->setAccessoryType(TableViewCell::Accessory::DetailButton);
    return cell;
}

} // namespace

EnvironmentTableView::EnvironmentTableView(platform::Rect frame) : TableView(frame, Style::Grouped) {
    selectedEnvironmentLabel = environmentCell();
    // The count has to match the row limit of 6 in setup, which indexes this vector without a
    // further check.
    for (int i = 0; i < 6; ++i) availableEnvironmentLabels.push_back(environmentCell());
}

std::shared_ptr<TableViewCell> EnvironmentTableView::setup(const IndexPath& ip, const std::vector<std::string>& availableServer,
                                                           const std::string& selectedServer) {
    if (ip.section == 0 && ip.row == 0) {
        selectedEnvironmentLabel->textLabel()->setText(selectedServer);
        return selectedEnvironmentLabel;
    }
    if (ip.section == 1 && ip.row >= 0 && ip.row < 6) {
        auto cell = availableEnvironmentLabels[static_cast<std::size_t>(ip.row)];
        // A row beyond the names is blanked: with four names, row 4 shows an empty label.
        cell->textLabel()->setText(static_cast<std::size_t>(ip.row) < availableServer.size()
                                       ? availableServer[static_cast<std::size_t>(ip.row)]
                                       : std::string());
        return cell;
    }
    // Other positions get a bare cell, so the caller never receives null.
    return std::make_shared<TableViewCell>();
}

void EnvironmentTableViewController::loadView() {
    environmentTableView_ = std::make_shared<EnvironmentTableView>(platform::Device::current().screenBounds());
    // The table itself becomes the controller's view, so no container has to be laid out around
    // it.
    setView(environmentTableView_);
    environmentTableView_->setDataSource(self<platform::TableViewDataSource>());
    environmentTableView_->setDelegate(self<platform::TableViewDelegate>());
}

void EnvironmentTableViewController::viewDidLoad() {
    getServerArray();
    environmentTableView_->reloadData();
}

void EnvironmentTableViewController::getServerArray() {
    availableServerArray_ = KVTEnvironment::getAvailableServer();
    // Without a current server the name is empty.
    selectedServer_ = KVTEnvironment::getServerString().value_or("");
}

long EnvironmentTableViewController::numberOfRows(platform::TableView&, long section) {
    if (section == 0) return 1;
    // The number is fixed, whatever the length of the name list. Rows without a name stay blank,
    // and taps on them are ignored.
    if (section == 1) return 5;
    return 0;
}

std::shared_ptr<TableViewCell> EnvironmentTableViewController::cellForRow(platform::TableView&, const IndexPath& ip) {
    return environmentTableView_->setup(ip, availableServerArray_, selectedServer_);
}

void EnvironmentTableViewController::didSelectRow(platform::TableView&, const IndexPath& ip) {
    if (ip.section != 1 || ip.row < 0 || static_cast<std::size_t>(ip.row) >= availableServerArray_.size()) return;
    KVTEnvironment::setServer(availableServerArray_[static_cast<std::size_t>(ip.row)]);
    // Both fields are read back instead of being set here, so the table shows what KVTEnvironment
    // now reports.
    getServerArray();
    environmentTableView_->reloadData();
}

void EnvironmentTableViewController::accessoryButtonTapped(platform::TableView&, const IndexPath& ip) {
    // The current server's name comes from its own field; section 1 looks its names up by row,
    // with the range checked first.
    if (ip.section == 0) {
        showDetail(selectedServer_);
    } else if (ip.section == 1 && ip.row >= 0 && static_cast<std::size_t>(ip.row) < availableServerArray_.size()) {
        showDetail(availableServerArray_[static_cast<std::size_t>(ip.row)]);
    }
}

void EnvironmentTableViewController::showDetail(const std::string& name) {
    auto detail = std::dynamic_pointer_cast<EnvironmentDetailViewController>(
        DebugPanel::instantiate(DebugPanel::kEnvironmentDetail));
    // The cast gives null when the storyboard returns nothing or another type; then no page opens.
    if (!detail) return;
    detail->setServerToDisplay(name);
    // Without a navigation controller the new page is simply released.
    if (auto nav = navigationController()) nav->pushViewController(detail, true);
}

void EnvironmentDetailViewController::viewDidLoad() {
    getServerDetails();
    if (auto table = tableView()) table->reloadData();
}

void EnvironmentDetailViewController::getServerDetails() {
    serverDetails_ = KVTEnvironment::getServerDetails(serverToDisplay_);
}

std::shared_ptr<TableViewCell> EnvironmentDetailViewController::cellForRow(platform::TableView& table, const IndexPath&) {
    auto cell = table.dequeueReusableCell("Cell");
    if (!cell) cell = std::make_shared<TableViewCell>(TableViewCell::Style::Default, "Cell");
    std::string text;
    for (const auto& [key, value] : serverDetails_.asDictionary()) {
        // The break goes before each entry but the first, so none trails: two entries read
        // "a:\n1\nb:\n2".
        if (!text.empty()) text += "\n";
        text += key + ":\n" + value.description();
    }
    // In UIKit zero means no line limit, which this text needs with at least two lines per entry.
    cell->textLabel()->setNumberOfLines(0);
    cell->textLabel()->setText(text);
    return cell;
}
