/*
 * Runs the picker screens of the filter panel: sort order, multi-select, brands by letter and
 * departments. A shared base builds the header bar and the table, and each picker answers the
 * table from its own data. A tap changes that data first and reloads afterwards, because cells are
 * drawn from it. Back and Done both go through closeThen, which dismisses the screen before
 * reporting. The department picker also fetches: outside a search, a new pick replaces its rows
 * with the next level.
 */
#include "Browse/FilterPickers.h"

#include <algorithm>
#include <cctype>

#include "Analytics/SortFilterGTMTag.h"
#include "Shell/ConnectionAlert.h"
#include "Browse/FilterAPIClient.h"
#include "Browse/SortFilterCells.h"
#include "Model/KVTListOfFilters.h"
#include "Platform/Core/Device.h"
#include "Platform/UI/Application.h"
#include "Shell/DDCategory.h"
#include "Shell/PushController.h"

using platform::IndexPath;
using platform::Rect;

namespace {

std::string upper(std::string text) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes above 127 can be in a plain char.
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

template <class Cell>
std::shared_ptr<Cell> dequeue(platform::TableView& table, const std::string& identifier) {
    // The cast gives null both for an empty queue and for a queued cell of another class; either
    // way a new cell is made.
    if (auto cell = std::dynamic_pointer_cast<Cell>(table.dequeueReusableCell(identifier))) return cell;
    return std::make_shared<Cell>(identifier);
}

} // namespace

// ---- Busy state ---------------------------------------------------------------------

std::shared_ptr<platform::View> FilterBusyOverlay::start(platform::View& view) {
    // Touches stay off until stop turns them on again, so each start must be matched by a stop on
    // the same view.
    view.setUserInteractionEnabled(false);
    if (!platform::Device::current().isTablet()) {
        PushController::startSpinner();
        // Phones use the shared spinner, so there is no overlay to hand back and the caller keeps
        // a null.
        return nullptr;
    }
    platform::Application::shared().setNetworkActivityIndicatorVisible(true);
    Rect b = view.bounds();
    auto overlay = std::make_shared<platform::View>(b);
    overlay->setBackgroundColor(platform::Color::rgba(0, 0, 0, 0.3));
    // Half of the spinner's 30 is taken off the middle to centre it: a width of 320 puts it at x =
    // 145 to 175.
    auto spinner = std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorView::Style::WhiteLarge,
                                                                     Rect{b.width / 2 - 15, b.height / 2 - 15, 30, 30});
    spinner->startAnimating();
    overlay->addSubview(spinner);
    view.addSubview(overlay);
    return overlay;
}

void FilterBusyOverlay::stop(platform::View& view, std::shared_ptr<platform::View>& overlay) {
    view.setUserInteractionEnabled(true);
    // Must be the same device test as in start, so that the indicator that was turned on is the
    // one turned off.
    if (!platform::Device::current().isTablet()) {
        PushController::stopSpinner();
        return;
    }
    platform::Application::shared().setNetworkActivityIndicatorVisible(false);
    if (overlay) overlay->removeFromSuperview();
    // The overlay comes in by reference, so this clears the caller's own pointer and a removed
    // view is not kept.
    overlay.reset();
}

// ---- Shared ---------------------------------------------------------------------------

void FilterPickerBase::viewDidLoad() {
    // Base setup for the pickers. Subclasses call it first, as it creates the tableView they
    // reload.
    platform::ViewController::viewDidLoad();
    Rect b = view()->bounds();
    headerView = std::make_shared<platform::View>(Rect{0, 0, b.width, 44});
    headerView->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    view()->addSubview(headerView);
    // The table takes what the 44-high bar leaves: a view 480 high gives a table of 436.
    tableView = std::make_shared<platform::TableView>(Rect{0, 44, b.width, b.height - 44});
    tableView->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    view()->addSubview(tableView);
    header = SortFilterHeader::initWithFrame(headerView->bounds());
    if (header) {
        header->setLeftButtonTitle("Back");
        header->setRightButtonTitle("Done");
        header->setCenterButtonTitle(upper(titleText));
        header->setDelegate(weakSelf<SortFilterHeaderDelegate>());
        headerView->addSubview(header);
    }
    if (wantsEmptyFooter()) tableView->setTableFooterView(std::make_shared<platform::View>());
    // Both table roles are given as weak handles, so the table does not keep alive the controller
    // that owns it.
    tableView->setDataSource(weakSelf<platform::TableViewDataSource>());
    tableView->setDelegate(weakSelf<platform::TableViewDelegate>());
}

void FilterPickerBase::closeThen(std::function<void()> then) {
    // Dismissing may release the last other owner of this controller; the local reference keeps it
    // alive until the callback has run.
    auto keep = shared_from_this();
    dismissViewController(false);
    // Runs after the dismissal, so the receiver is told only once this screen has been asked to
    // go.
    if (then) then();
}

void FilterGroupPicker::closeThenReport(std::weak_ptr<FilterSelectDelegate> delegate, bool applied) {
    // The delegate and index path are copied into the closure, which then needs nothing from the
    // picker. Picks are not passed along: taps have already toggled the shared items, and a cancel
    // does not toggle them back here, it only tells the delegate.
    closeThen([delegate = std::move(delegate), ip = filterIndexPath, applied] {
        auto target = delegate.lock();
        if (!target) return;
        if (applied) target->didApplyFilterIndexPath(ip);
        else target->didCancelFilterIndexPath(ip);
    });
}

// ---- Sort -----------------------------------------------------------------------------

std::vector<std::string> SortSelectViewController::titles() const {
    // This order is the row order. cellForRow and didSelectRow both index into it, and
    // numberOfRows states its length as a literal 6, so adding or removing a title means changing
    // that number too; at() throws for a row past the end.
    return {kvtSortData.sBestSellingTitle, kvtSortData.sCustomerRatingTitle, kvtSortData.sFeaturedTitle,
            kvtSortData.sNewestTitle,      kvtSortData.sPriceHTitle,         kvtSortData.sPriceLTitle};
}

long SortSelectViewController::numberOfRows(platform::TableView&, long) { return 6; }

std::shared_ptr<platform::TableViewCell> SortSelectViewController::cellForRow(platform::TableView& table,
                                                                              const IndexPath& ip) {
    auto cell = dequeue<SortFilterSelectTableViewCell>(table, "SortViewCell");
    cell->setupSort(titles().at(static_cast<std::size_t>(ip.row)), kvtSortData);
    return cell;
}

void SortSelectViewController::didSelectRow(platform::TableView& table, const IndexPath& ip) {
    if (auto cell = table.cellForRow(ip)) cell->setAccessoryType(platform::TableViewCell::Accessory::Checkmark);
    // The choice is handed over by title, not by row number, so rows can be reordered in titles()
    // without touching this.
    kvtSortData.setSelectedSortWithTitle(titles().at(static_cast<std::size_t>(ip.row)));
    // Redraws every visible row from the changed sort data, not just the tapped one.
    table.reloadData();
}

void SortSelectViewController::btnLeftTapped(platform::Button&) {
    // Back records the cancel for analytics and does not call the delegate.
    closeThen([] { SortFilterGTMTag::sortCancel(); });
}

void SortSelectViewController::btnRightTapped(platform::Button&) {
    auto d = delegate;
    // Copied before closing, so the delegate gets the sort data as it stood when Done was tapped.
    auto chosen = kvtSortData;
    closeThen([d, chosen] {
        if (auto target = d.lock()) target->didSelectSort(chosen);
    });
}

// ---- Multi-select ------------------------------------------------------------------------

long MultiSelectFilterViewController::numberOfRows(platform::TableView&, long) {
    return static_cast<long>(filterItemsForFilterName.size());
}

std::shared_ptr<platform::TableViewCell> MultiSelectFilterViewController::cellForRow(platform::TableView& table,
                                                                                     const IndexPath& ip) {
    auto cell = dequeue<SortFilterSelectTableViewCell>(table, "MultiSelectViewCell");
    if (auto value = filterItemsForFilterName.at(static_cast<std::size_t>(ip.row))) {
        // Compares the title exactly as stored, case included. The header shows capitals, but
        // upper works on a copy and leaves titleText alone.
        if (titleText == "Color") cell->setupColorSelect(*value);
        else cell->setupMultiSelect(*value);
    }
    return cell;
}

void MultiSelectFilterViewController::didSelectRow(platform::TableView& table, const IndexPath& ip) {
    table.deselectRow(ip, false);
    // Flips the item itself, so a second tap on the same row takes the pick back. The reload below
    // then shows the new state.
    if (auto value = filterItemsForFilterName.at(static_cast<std::size_t>(ip.row))) value->toggleSelected();
    table.reloadData();
}

void MultiSelectFilterViewController::btnLeftTapped(platform::Button&) { closeThenReport(delegate, false); }

void MultiSelectFilterViewController::btnRightTapped(platform::Button&) { closeThenReport(delegate, true); }

// ---- Brands A-Z ------------------------------------------------------------------------

void BrandSelectFilterViewController::viewDidLoad() {
    FilterGroupPicker::viewDidLoad();
    // Has to follow the base call and precede the reload: the section callbacks read what it
    // builds.
    setupData();
    tableView->reloadData();
}

// Groups the brands by first letter, ignoring case: "acme" and "Apple" both land under "A" and
// keep their given order. Two title lists result: indexTitles with all 26 letters, and
// sectionTitles with only the letters that have brands.
void BrandSelectFilterViewController::setupData() {
    indexTitles.clear();
    indexedBrands.clear();
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        std::string key(1, letter);
        indexTitles.push_back(key);
        std::vector<std::shared_ptr<KVTFilterItem>> matching;
        for (const auto& value : filterItemsForFilterName) {
            std::string name = value ? value->name.value_or("") : "";
            if (!name.empty() && std::toupper(static_cast<unsigned char>(name[0])) == letter) matching.push_back(value);
        }
        // A letter without brands gets no entry, and so no empty section.
        if (!matching.empty()) indexedBrands[key] = std::move(matching);
    }
    sectionTitles.clear();
    // Sections take the order in which indexedBrands iterates, so reading A to Z depends on a
    // container sorted by key.
    for (const auto& [letter, values] : indexedBrands) sectionTitles.push_back(letter);
}

long BrandSelectFilterViewController::numberOfSections(platform::TableView&) {
    return static_cast<long>(sectionTitles.size());
}

long BrandSelectFilterViewController::numberOfRows(platform::TableView&, long section) {
    if (section < 0 || static_cast<std::size_t>(section) >= sectionTitles.size()) return 0;
    // The [] operator would insert an entry for an unknown key; section titles are taken from the
    // map's keys, so here it finds an existing one.
    return static_cast<long>(indexedBrands[sectionTitles[static_cast<std::size_t>(section)]].size());
}

std::shared_ptr<platform::TableViewCell> BrandSelectFilterViewController::cellForRow(platform::TableView& table,
                                                                                     const IndexPath& ip) {
    auto cell = dequeue<SortFilterSelectTableViewCell>(table, "BrandSelectViewCell");
    const auto& values = indexedBrands[sectionTitles.at(static_cast<std::size_t>(ip.section))];
    if (static_cast<std::size_t>(ip.row) < values.size() && values[static_cast<std::size_t>(ip.row)])
        cell->setupMultiSelect(*values[static_cast<std::size_t>(ip.row)]);
    return cell;
}

std::optional<std::string> BrandSelectFilterViewController::titleForHeader(platform::TableView&, long section) {
    // The same bounds as in numberOfRows: a section outside the list has no title.
    if (section < 0 || static_cast<std::size_t>(section) >= sectionTitles.size()) return std::nullopt;
    return sectionTitles[static_cast<std::size_t>(section)];
}

std::vector<std::string> BrandSelectFilterViewController::sectionIndexTitles(platform::TableView&) { return indexTitles; }

long BrandSelectFilterViewController::sectionForSectionIndexTitle(platform::TableView&, const std::string& title, long) {
    // Needed because index letters and sections do not line up. With brands only under A and C,
    // "C" gives section 1 and "B", having no section, gives -1.
    auto it = std::find(sectionTitles.begin(), sectionTitles.end(), title);
    return it == sectionTitles.end() ? -1 : static_cast<long>(it - sectionTitles.begin());
}

void BrandSelectFilterViewController::didSelectRow(platform::TableView& table, const IndexPath& ip) {
    table.deselectRow(ip, false);
    // Held by reference, and the items are shared pointers, so the toggle below also shows in
    // filterItemsForFilterName and nothing has to be copied back.
    const auto& values = indexedBrands[sectionTitles.at(static_cast<std::size_t>(ip.section))];
    if (static_cast<std::size_t>(ip.row) < values.size() && values[static_cast<std::size_t>(ip.row)])
        values[static_cast<std::size_t>(ip.row)]->toggleSelected();
    table.reloadData();
}

void BrandSelectFilterViewController::btnLeftTapped(platform::Button&) { closeThenReport(delegate, false); }

void BrandSelectFilterViewController::btnRightTapped(platform::Button&) { closeThenReport(delegate, true); }

// ---- Departments ------------------------------------------------------------------------

void DepartmentFilterViewController::viewDidLoad() {
    FilterGroupPicker::viewDidLoad();
    // Works on the chain and items assigned before the view loads; later levels call it again from
    // the fetch callback.
    setupData();
    tableView->reloadData();
}

// Rebuilds all rows for one level, on load and after each successful fetch. populateCategories
// drops the old selected path first, so the search below finds the chosen row among the new rows
// or leaves none chosen.
void DepartmentFilterViewController::setupData() {
    populateCategories();
    selectedCategorySection = -1;
    displayedChildren = rootChildren;
    // The chosen row is known from the rows themselves: a list makes cells
    // only for what is in sight, so Done and the next tap cannot wait for it.
    for (std::size_t r = 0; r < displayedChildren.size(); ++r)
        if (auto row = rowAt(static_cast<long>(r)); row && row->isSelected) {
            indexpathForSelectedRow = IndexPath{0, static_cast<long>(r)};
            break;
        }
}

// Tells populateCategories which chain entries are also among the department values, so that such
// a category is listed once, as a value.
bool DepartmentFilterViewController::isCategoryInDepartments(const KVTCategory& category) const {
    for (const auto& value : filterItemsForFilterName)
        if (value && value->filterItemsIdentifier == category.id) return true;
    return false;
}

// Lists the chain first, without indent, then the department values indented beneath it. A chain
// of Home and Garden with the values Tools and Seeds gives rows 0 to 3 in that order, the last two
// indented.
void DepartmentFilterViewController::populateCategories() {
    categories.clear();
    rootChildren.clear();
    indexpathForSelectedRow.reset();
    auto add = [&](std::shared_ptr<DDCategory> row, bool indent) {
        row->indent = indent;
        // While there is no selectedDepartmentId, no row is marked.
        row->isSelected = selectedDepartmentId && row->id == selectedDepartmentId;
        // The size before the push is the position the new row is about to take, so the first row
        // is "0". Swapping this with the push would shift every index by one.
        rootChildren.push_back(std::to_string(categories.size()));
        categories.push_back(std::move(row));
    };
    for (const auto& entry : categorychain)
        if (entry && !isCategoryInDepartments(*entry)) add(DDCategory::initWithCategory(*entry, filterTerm), false);
    // Read between the two loops on purpose: at this point the last row is the deepest chain entry
    // listed, which the values are built with. It is empty when the chain gave no rows.
    std::optional<std::string> rootName = categories.empty() ? std::nullopt : categories.back()->displayName;
    for (const auto& value : filterItemsForFilterName)
        if (value) add(DDCategory::initWithFilterItem(*value, rootName), true);
}

// Goes from a table row to its category through the index text in displayedChildren: "2" leads to
// categories[2]. Gives null when there are no categories, so callers test the result.
std::shared_ptr<DDCategory> DepartmentFilterViewController::rowAt(long row) const {
    std::size_t position = 0;
    if (row >= 0 && static_cast<std::size_t>(row) < displayedChildren.size())
        position = static_cast<std::size_t>(std::strtoul(displayedChildren[static_cast<std::size_t>(row)].c_str(), nullptr, 10));
    return position < categories.size() ? categories[position] : nullptr;
}

long DepartmentFilterViewController::numberOfRows(platform::TableView&, long) {
    return static_cast<long>(displayedChildren.size());
}

std::shared_ptr<platform::TableViewCell> DepartmentFilterViewController::cellForRow(platform::TableView& table,
                                                                                    const IndexPath& ip) {
    auto cell = dequeue<SortFilterSelectTableViewCell>(table, "DepartmentFilterViewCell");
    if (auto row = rowAt(ip.row)) cell->setupDepartment(*row);
    return cell;
}

void DepartmentFilterViewController::didSelectRow(platform::TableView& table, const IndexPath& ip) {
    table.deselectRow(ip, false);
    updateSelected(ip);
}

void DepartmentFilterViewController::updateSelected(const IndexPath& ip) {
    // Tapping the chosen row again changes nothing and sends no second request.
    if (indexpathForSelectedRow == ip) return;
    auto tapped = rowAt(ip.row);
    if (!tapped) return;
    auto previous = indexpathForSelectedRow ? rowAt(indexpathForSelectedRow->row) : nullptr;
    // Saved before the lines below overwrite these values; a failed fetch puts them back from
    // here.
    undo_ = {previous, tapped, selectedDepartmentId, indexpathForSelectedRow};
    if (previous) previous->isSelected = false;
    tapped->isSelected = true;
    selectedDepartmentId = tapped->id;
    indexpathForSelectedRow = ip;
    // In a search the list stays at this level: the mark moves, and the pick is reported on Done.
    if (isSearch) {
        tableView->reloadData();
        return;
    }
    fetchNextLevel(ip.row);
}

void DepartmentFilterViewController::fetchNextLevel(long row) {
    auto tapped = rowAt(row);
    if (!tapped) return;
    // Also blocks taps while the request runs, so undo_ cannot be overwritten before the answer
    // arrives.
    activityView = FilterBusyOverlay::start(*view());
    // A weak reference lets the picker be closed meanwhile; the late answer is then dropped.
    std::weak_ptr<DepartmentFilterViewController> weak = self<DepartmentFilterViewController>();
    FilterAPIClient().fetchFiltersWithTerm(
        tapped->refinement.value_or(""), isSearch, searchTerm, [weak](std::shared_ptr<KVTListOfFilters> answer) {
            auto self = weak.lock();
            if (!self) return;
            // Comes before the failure test so that both outcomes give the view back to the
            // shopper.
            FilterBusyOverlay::stop(*self->view(), self->activityView);
            if (!answer) {
                // The level and the shopper's choice stay as they were.
                auto& u = self->undo_;
                // No rows were rebuilt on this path, so the saved pointers are still the rows on
                // screen. The previous one is null when nothing had been chosen before.
                if (u.tapped) u.tapped->isSelected = false;
                if (u.previous) u.previous->isSelected = true;
                self->selectedDepartmentId = u.departmentId;
                self->indexpathForSelectedRow = u.path;
                self->tableView->reloadData();
                ConnectionAlert::show();
                return;
            }
            // Stays empty when the answer has no "Departments" group; the new rows then come from
            // the category chain alone.
            auto values = KVTList<std::shared_ptr<KVTFilterItem>>::emptyList();
            for (const auto& group : answer->filters)
                if (group && group->filterName == "Departments") values = group->filterItems;
            self->filterItemsForFilterName = values;
            self->categorychain = answer->categoryChain;
            // Needs both lists assigned above. selectedDepartmentId still holds the tapped id,
            // which is how the pick is found and marked again in the new level.
            self->setupData();
            self->tableView->reloadData();
        });
}

void DepartmentFilterViewController::btnLeftTapped(platform::Button&) {
    // Copied out so that the closure does not depend on the picker's members.
    auto d = delegate;
    auto ip = filterIndexPath;
    closeThen([d, ip] {
        if (auto target = d.lock()) target->didCancelFilterIndexPath(ip);
    });
}

void DepartmentFilterViewController::btnRightTapped(platform::Button&) {
    auto d = delegate;
    // Resolved before closing, and shared, so the closure owns the chosen row whatever happens to
    // the picker.
    std::shared_ptr<DDCategory> chosen = indexpathForSelectedRow && !displayedChildren.empty()
                                             ? rowAt(indexpathForSelectedRow->row)
                                             : nullptr;
    auto departmentId = selectedDepartmentId.value_or("");
    closeThen([d, chosen, departmentId] {
        // With no chosen row Done just closes the screen: the delegate hears of neither an apply
        // nor a cancel.
        if (!chosen) return;
        if (auto target = d.lock())
            target->didApplyDepartmentFilter(chosen->refinement.value_or(""), departmentId,
                                             chosen->displayName.value_or(""));
    });
}
