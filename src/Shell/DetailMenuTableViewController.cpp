/*
 * Shows a flat list of menu links and opens the one tapped. viewDidLoad styles the table, reads
 * the rows for type_ and reloads, so setType has to come before the view loads. The table
 * callbacks, the tap handler and the screen dump share the same row vector and index it by table
 * row. A tap opens the link, reports it, then asks the delegate to close the menu.
 */
#include "Shell/DetailMenuTableViewController.h"

#include "Analytics/CoreMetrics.h"
#include "Analytics/MenuGTMTag.h"
#include "Foundation/NSString+Helpers.h"
#include "Foundation/UIColor+HexString.h"
#include "Foundation/URLManager.h"
#include "Shell/DDTableViewCell.h"
#include "Shell/LinkHelper.h"
#include "Shell/MenuViewController.h"
#include "Shell/MenuViewHelper.h"

namespace {
// The debug row is there but hidden until the debug panel may be shown.
bool hiddenRow(const DDCategory& row) {
    // A row without an identifier is not hidden. The panel check runs at each call, so a reload is
    // enough to show or hide the row.
    return row.identifier && isEqualIgnoringCase(*row.identifier, "DEBUGVIEW") && !MenuViewHelper::shouldShowDebugPanel();
}
} // namespace

void DetailMenuTableViewController::loadView() {
    ViewController::loadView();
    tableView_ = std::make_shared<platform::TableView>(view()->bounds());
    tableView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    tableView_->setDataSource(self<platform::TableViewDataSource>());
    tableView_->setDelegate(self<platform::TableViewDelegate>());
    view()->addSubview(tableView_);
}

void DetailMenuTableViewController::viewDidLoad() {
    styleTableView();
    initializeData();
    tableView_->reloadData();
}

// Replaces the rows but leaves the table alone; a later caller has to reload it. The entries must
// not be null, because hiddenRow and fireCoreMetrics dereference them unchecked.
void DetailMenuTableViewController::initializeData() { mTableData_ = MenuViewHelper::getSubMenuWithName(type_); }

void DetailMenuTableViewController::styleTableView() {
    tableView_->registerCell(DDTableViewCell::kReuseIdentifier, [] { return std::make_shared<DDTableViewCell>(); });
    tableView_->setSeparatorStyle(platform::TableView::SeparatorStyle::SingleLine);
    tableView_->setSeparatorColor(UIColor::colorWithHexString("#e6e6e6"));
    tableView_->setBackgroundColor(platform::Color::white());
    // An empty footer is the usual UIKit way to stop separator lines below the last row.
    tableView_->setTableFooterView(std::make_shared<platform::View>());
}

long DetailMenuTableViewController::numberOfRows(platform::TableView&, long) {
    // Hidden rows are counted too, which keeps table rows and vector indexes equal; a hidden row
    // still takes its full height.
    return static_cast<long>(mTableData_.size());
}

double DetailMenuTableViewController::heightForRow(platform::TableView&, const platform::IndexPath&) {
    return DDTableViewCell::kRowHeight;
}

std::shared_ptr<platform::TableViewCell> DetailMenuTableViewController::cellForRow(platform::TableView& table,
                                                                                   const platform::IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<DDTableViewCell>(table.dequeueReusableCell(DDTableViewCell::kReuseIdentifier, ip));
    if (!cell) cell = std::make_shared<DDTableViewCell>();
    // A row outside the list gets an empty category, so the dereference for hiddenRow below stays
    // valid.
    auto row = static_cast<std::size_t>(ip.row) < mTableData_.size() ? mTableData_[static_cast<std::size_t>(ip.row)]
                                                                     : std::make_shared<DDCategory>();
    cell->setContent(row);
    cell->setHidden(hiddenRow(*row));
    return cell;
}

void DetailMenuTableViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& ip) {
    table.deselectRow(ip, false);
    if (ip.row < 0 || static_cast<std::size_t>(ip.row) >= mTableData_.size()) return;
    // This copy of the pointer keeps the row alive through the three calls, even if the list is
    // replaced meanwhile.
    auto row = mTableData_[static_cast<std::size_t>(ip.row)];
    LinkHelper::processLinkWithModel(row);
    fireCoreMetrics(row);
    hideMenu();
}

void DetailMenuTableViewController::hideMenu() {
    // The delegate is held weakly; once it is gone, nothing happens.
    if (auto d = delegate()) d->hideMenu();
}

void DetailMenuTableViewController::fireCoreMetrics(const std::shared_ptr<DDCategory>& row) {
    // An empty tag counts as missing: with the label "Arcade" both parameters end in "Arcade".
    // Without a label too, "(null)" is sent.
    std::string tag = row->cmTag && !row->cmTag->empty() ? *row->cmTag : row->displayName.value_or("(null)");
    CoreMetrics::sendManualLinkClickTag(std::string("Menu"), URLManager::sharedInstance().apiserver(),
                                        std::string("Menu"), "cm_sp=" + tag, "cm_re=" + tag, std::nullopt);
    MenuGTMTag::trackMenu(tag);
}

std::string DetailMenuTableViewController::screenNameForDump() const {
    // Both lambdas index without a range check and rely on the row count passed along with them.
    auto listed = [this](long r) { return !hiddenRow(*mTableData_[static_cast<std::size_t>(r)]); };
    auto label = [this](long r) { return mTableData_[static_cast<std::size_t>(r)]->displayName.value_or(""); };
    return MenuViewController::rowsInSightForDump(tableView_.get(), static_cast<long>(mTableData_.size()), listed, label);
}
