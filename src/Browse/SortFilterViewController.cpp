/*
 * Runs the panel from the choice of a row to the final Apply. A tapped row opens a picker loaded
 * with the panel's current state, and the picker answers through one of the delegate callbacks.
 * Filter and department choices produce a new filterTerm and go through refetch, whose answer
 * replaces listOfFilters and redraws the table. A sort choice stays in the panel and needs no
 * request. The term and the list must keep describing the same selection, because Apply hands out
 * the term while the rows are drawn from the list.
 */
#include "Browse/SortFilterViewController.h"

#include "Analytics/CoreMetrics.h"
#include "Analytics/SortFilterGTMTag.h"
#include "Shell/ConnectionAlert.h"
#include "Browse/FilterAPIClient.h"
#include "Browse/SortFilterCells.h"
#include "Foundation/URLManager.h"
#include "Model/KVTListOfFilters.h"
#include "Platform/UI/NavigationController.h"

using platform::IndexPath;
using platform::Rect;

namespace {

std::string apiServer() { return URLManager::sharedInstance().apiserver().value_or("(null)"); }

// Registers a factory unless the name is taken, which lets registerStoryboards run again before
// each picker is opened.
template <class T>
void registerScreen(const char* storyboard, const char* identifier) {
    if (!platform::Storyboard::has(storyboard, identifier))
        platform::Storyboard::registerViewController(storyboard, identifier, [] { return std::make_shared<T>(); });
}

} // namespace

void SortFilterViewController::registerStoryboards() {
    registerScreen<SortFilterViewController>(kStoryboard, kIdentifier);
    registerScreen<SortSelectViewController>(SortSelectViewController::kStoryboard, SortSelectViewController::kIdentifier);
    registerScreen<DepartmentFilterViewController>(DepartmentFilterViewController::kStoryboard,
                                                   DepartmentFilterViewController::kIdentifier);
    registerScreen<BrandSelectFilterViewController>(BrandSelectFilterViewController::kStoryboard,
                                                    BrandSelectFilterViewController::kIdentifier);
    registerScreen<MultiSelectFilterViewController>(MultiSelectFilterViewController::kStoryboard,
                                                    MultiSelectFilterViewController::kIdentifier);
}

// ---- Building ------------------------------------------------------------------------

void SortFilterViewController::viewDidLoad() {
    platform::ViewController::viewDidLoad();
    // cellForRow and didSelectRow dereference the list without a check, so when the grid has set
    // none, one built from an empty value takes its place.
    if (!listOfFilters) listOfFilters = KVTListOfFilters::modelObjectWithDictionary(platform::Value());
    Rect b = view()->bounds();
    headerView = std::make_shared<platform::View>(Rect{0, 0, b.width, 44});
    headerView->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    view()->addSubview(headerView);
    // The 94 is the 44 of the header plus the 50 of the Clear All button. In a view 568 high the
    // table is 474 high and ends at 518, just where the button starts.
    filterTableView = std::make_shared<platform::TableView>(Rect{0, 44, b.width, b.height - 94},
                                                            platform::TableView::Style::Grouped);
    filterTableView->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    view()->addSubview(filterTableView);
    clearAllButton = std::make_shared<platform::Button>(platform::Button::Type::System, Rect{0, b.height - 50, b.width, 50});
    clearAllButton->setTitle("Clear All");
    clearAllButton->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleTopMargin);
    // The panel owns the button and the button owns its action, so the action may hold the panel
    // only weakly.
    std::weak_ptr<SortFilterViewController> weak = self<SortFilterViewController>();
    clearAllButton->addAction(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock()) self->btnClearAllTapped();
    });
    view()->addSubview(clearAllButton);
    styleTable();
    header_ = SortFilterHeader::initWithFrame(headerView->bounds());
    if (header_) {
        header_->setLeftButtonTitle("Cancel");
        header_->setCenterButtonTitle("FILTER & SORT");
        header_->setRightButtonTitle("Apply");
        header_->setDelegate(weakSelf<SortFilterHeaderDelegate>());
        headerView->addSubview(header_);
    }
    // The crumb has to be ready before the reload below, since cellForRow passes it to the
    // Departments row.
    departmentBreadCrumb = breadCrumbDisplayForDepartment();
    filterTableView->setDataSource(weakSelf<platform::TableViewDataSource>());
    filterTableView->setDelegate(weakSelf<platform::TableViewDelegate>());
    filterTableView->reloadData();
}

void SortFilterViewController::styleTable() {
    filterTableView->registerCell("SortFilterViewCell", [] { return std::make_shared<SortFilterTableViewCell>(); });
    filterTableView->setTableFooterView(std::make_shared<platform::View>());
}

std::optional<std::string> SortFilterViewController::breadCrumbDisplayForDepartment() const {
    // Empty optional means no entry has been seen yet, which keeps the separator off the front. A
    // chain of "Women" and "Shoes" gives "Women > Shoes", and an empty chain gives no crumb at
    // all. A null entry counts as an empty name.
    std::optional<std::string> crumb;
    for (const auto& entry : categoryChain) {
        std::string name = entry ? entry->name.value_or("") : "";
        crumb = crumb ? *crumb + " > " + name : name;
    }
    return crumb;
}

long SortFilterViewController::numberOfRows(platform::TableView&, long section) {
    if (section == 0) return 1;
    // The row count follows the current list, as rows are used directly as indexes into it. After
    // the list is replaced the table must be reloaded, or its rows and the groups no longer match.
    return listOfFilters ? static_cast<long>(listOfFilters->filters.size()) : 0;
}

std::shared_ptr<platform::TableViewCell> SortFilterViewController::cellForRow(platform::TableView& table,
                                                                              const IndexPath& ip) {
    auto cell = std::dynamic_pointer_cast<SortFilterTableViewCell>(table.dequeueReusableCell("SortFilterViewCell", ip));
    if (!cell) cell = std::make_shared<SortFilterTableViewCell>();
    cell->setup(ip, kvtSortData, *listOfFilters, departmentBreadCrumb);
    return cell;
}

std::string SortFilterViewController::groupName(long row) const {
    // Gives an empty name when there is no list or the entry is null, so the analytics calls can
    // use the result directly.
    auto group = listOfFilters ? listOfFilters->filters.at(static_cast<std::size_t>(row)) : nullptr;
    return group ? group->filterName.value_or("") : "";
}

// ---- Pickers ---------------------------------------------------------------------------

void SortFilterViewController::didSelectRow(platform::TableView& table, const IndexPath& ip) {
    table.deselectRow(ip, false);
    if (ip.section == 0) {
        showSort();
        return;
    }
    if (auto group = listOfFilters->filters.at(static_cast<std::size_t>(ip.row))) showDetails(group, ip);
}

void SortFilterViewController::showSort() {
    registerStoryboards();
    auto picker = platform::Storyboard::instantiateAs<SortSelectViewController>(SortSelectViewController::kStoryboard,
                                                                                 SortSelectViewController::kIdentifier);
    if (!picker) return;
    // The choice comes back through didSelectSort; the picker needs the current sort to mark the
    // row that is already chosen.
    picker->delegate = weakSelf<SortDelegate>();
    picker->titleText = "Sort";
    picker->kvtSortData = kvtSortData;
    showPopup(picker);
}

std::string SortFilterViewController::pickerFor(const KVTFilter& group) {
    if (group.filterName == "Departments") return DepartmentFilterViewController::kStoryboard;
    // Both the size and the name count. "Brand" with 21 values gets the A-Z picker, but with 20 it
    // falls through to the multi-select one, as does a group of 60 values under some other name.
    // The storyboard name returned is also what showDetails branches on.
    if (group.filterItems.size() >= 21 && (group.filterName == "Brand" || group.filterName == "Shop Ingredient"))
        return BrandSelectFilterViewController::kStoryboard;
    return MultiSelectFilterViewController::kStoryboard;
}

void SortFilterViewController::showDetails(const std::shared_ptr<KVTFilter>& group, const IndexPath& ip) {
    registerStoryboards();
    SortFilterGTMTag::filterSelected(group->filterName);
    const std::string kind = pickerFor(*group);
    // Each kind of picker has its own concrete type and delegate, so those are set in the
    // branches. The base pointer then lets the shared fields be filled in one place below.
    std::shared_ptr<FilterGroupPicker> picker;
    if (kind == DepartmentFilterViewController::kStoryboard) {
        auto departments = platform::Storyboard::instantiateAs<DepartmentFilterViewController>(
            kind, DepartmentFilterViewController::kIdentifier);
        if (!departments) return;
        // Departments report through a delegate of their own, because their result is a
        // refinement, an id and a name instead of the path of a row. This picker also receives the
        // current term, chain and search, which the other two do not need.
        departments->delegate = weakSelf<DepartmentFilterDelegate>();
        departments->selectedDepartmentId = selectedDepartmentId;
        departments->filterTerm = filterTerm;
        departments->categorychain = categoryChain;
        departments->searchTerm = searchTerm;
        departments->isSearch = isSearch;
        picker = departments;
    } else if (kind == BrandSelectFilterViewController::kStoryboard) {
        auto brands = platform::Storyboard::instantiateAs<BrandSelectFilterViewController>(
            kind, BrandSelectFilterViewController::kIdentifier);
        if (!brands) return;
        brands->delegate = weakSelf<FilterSelectDelegate>();
        picker = brands;
    } else {
        auto multi = platform::Storyboard::instantiateAs<MultiSelectFilterViewController>(
            kind, MultiSelectFilterViewController::kIdentifier);
        if (!multi) return;
        multi->delegate = weakSelf<FilterSelectDelegate>();
        picker = multi;
    }
    // The apply and cancel callbacks take an index path and look the group up by its row, so the
    // picker has to carry the path it was opened from.
    picker->filterIndexPath = ip;
    picker->titleText = group->filterName.value_or("");
    // The picker must work on the same item objects that listOfFilters refers to.
    // didApplyFilterIndexPath builds the term from that list, and choices made on separate copies
    // would be missing from it.
    picker->filterItemsForFilterName = group->filterItems;
    showPopup(picker);
}

void SortFilterViewController::showPopup(const std::shared_ptr<platform::ViewController>& picker) {
    // The picker is wrapped in a navigation controller whose own bar is hidden, as the pickers
    // bring their own button bar. Style, size and anchor are all set before the controller is
    // presented.
    auto nav = platform::NavigationController::withRoot(picker);
    nav->setNavigationBarHidden(true);
    picker->setPreferredContentSize({320, 500});
    nav->setModalPresentationStyle(platform::ModalPresentationStyle::Popover);
    nav->popoverPresentationController().barButtonItem = sender;
    nav->popoverPresentationController().permittedArrowDirections = 0xF;
    presentViewController(nav, false);
    // The picker moves in from the right over the panel.
    platform::View::animate(0.3, [] {});
}

// ---- Results -------------------------------------------------------------------------------

void SortFilterViewController::refetch(const std::string& term, std::function<void(const KVTListOfFilters&)> apply,
                                       std::function<void()> failed) {
    // The spinner starts before the request and is stopped in the reply, whether or not an answer
    // came. The two callbacks are captured by value, because they may be needed after this method
    // has returned.
    startSpinner();
    std::weak_ptr<SortFilterViewController> weak = self<SortFilterViewController>();
    FilterAPIClient().fetchFiltersWithTerm(term, isSearch, searchTerm,
                                           [weak, apply, failed](std::shared_ptr<KVTListOfFilters> answer) {
                                               // Locking once keeps the panel alive through the
                                               // callbacks, the reload and the end of the spinner.
                                               // If the panel has gone, the reply is dropped and
                                               // neither callback runs.
                                               auto self = weak.lock();
                                               if (!self) return;
                                               if (answer) {
                                                   apply(*answer);
                                               } else {
                                                   // The caller's state is put back first, so the term
                                                   // is already the old one when the alert comes up and
                                                   // the table is redrawn.
                                                   if (failed) failed();
                                                   ConnectionAlert::show();
                                               }
                                               // Has to follow apply, as the rows are read from the
                                               // list that apply has just replaced.
                                               self->filterTableView->reloadData();
                                               self->stopSpinner();
                                           });
}

void SortFilterViewController::didSelectSort(const KVTSortData& sortData) {
    CoreMetrics::throwManualLinkClickTagForPageID(filterTerm, apiServer(), filterTerm, std::string("gridfilter"),
                                                  std::string("sortby"), sortData.sSelectedTitle);
    SortFilterGTMTag::buttonSortTag(sortData.sSelectedTitle);
    // The sort does not affect which filters remain, so it is only stored until Apply. Redrawing
    // the single sort row is enough to show it.
    kvtSortData = sortData;
    filterTableView->reloadRows({{0, 0}}, platform::RowAnimation::None);
}

void SortFilterViewController::didApplyFilterIndexPath(const IndexPath& ip) {
    // Read before the request, because the answer replaces the list and the same row may then
    // belong to another group.
    const std::string name = groupName(ip.row);
    // The picker has flipped the values in place: the term follows them.
    filterTerm = FilterAPIClient::filterTerm(*listOfFilters, selectedDepartmentId);
    std::weak_ptr<SortFilterViewController> weak = self<SortFilterViewController>();
    // No failure step is passed here. When the request fails, the current list still holds the
    // flipped values, and the new term still describes them.
    refetch(filterTerm, [weak](const KVTListOfFilters& answer) {
        auto self = weak.lock();
        if (!self) return;
        self->listOfFilters = std::make_shared<KVTListOfFilters>(answer);
        self->categoryChain = answer.categoryChain;
    });
    fireCoremetrics(name);
}

void SortFilterViewController::didApplyDepartmentFilter(const std::string& refinement, const std::string& departmentId,
                                                        const std::string& departmentName) {
    std::weak_ptr<SortFilterViewController> weak = self<SortFilterViewController>();
    // The term changes before the request and is put back if no answer comes. The department id
    // and the chain change only with an answer, so after a failure all three still belong to the
    // former department.
    const std::string previousTerm = filterTerm;
    filterTerm = refinement;
    refetch(
        refinement,
        [weak, departmentId, departmentName](const KVTListOfFilters& answer) {
            auto self = weak.lock();
            if (!self) return;
            self->listOfFilters = std::make_shared<KVTListOfFilters>(answer);
            self->selectedDepartmentId = departmentId;
            self->categoryChain = answer.categoryChain;
            // Built from the chain stored on the line above, so the order matters. When the answer
            // brings no chain, or a single entry without a name, the name chosen in the picker is
            // shown instead.
            self->departmentBreadCrumb = self->breadCrumbDisplayForDepartment();
            if (self->departmentBreadCrumb.value_or("").empty()) self->departmentBreadCrumb = departmentName;
        },
        [weak, previousTerm] {
            if (auto self = weak.lock()) self->filterTerm = previousTerm;
        });
    fireCoremetrics("Departments");
}

// Reports the cancelled group and does nothing else: the term, the list and the table stay as they
// are.
void SortFilterViewController::didCancelFilterIndexPath(const IndexPath& ip) {
    CoreMetrics::throwManualLinkClickTagForPageID(taxonomyName, apiServer(), taxonomyName, std::string("gridfilter"),
                                                  groupName(ip.row), std::string("Cancel"));
    SortFilterGTMTag::filterCancel();
}

// Callers run this straight after refetch without looking at the outcome, so it records that a
// filter was applied in a picker, not that the server answered.
void SortFilterViewController::fireCoremetrics(const std::string& name) {
    CoreMetrics::throwManualLinkClickTagForPageID(taxonomyName, apiServer(), taxonomyName, std::string("gridfilter"),
                                                  std::string("filter"), name);
    SortFilterGTMTag::filterDone();
}

void SortFilterViewController::btnClearAllTapped() {
    const std::string previousTerm = filterTerm;
    // Clearing drops the filter values but keeps the department, whose id alone becomes the term.
    // With department "120" and two brands chosen the new term is "120", and without a department
    // it is empty. The sort is left alone too.
    filterTerm = selectedDepartmentId.value_or("");
    std::weak_ptr<SortFilterViewController> weak = self<SortFilterViewController>();
    refetch(
        filterTerm,
        [weak](const KVTListOfFilters& answer) {
            // Only the list is replaced. The department is still part of the term, so its id,
            // chain and crumb remain valid.
            if (auto self = weak.lock()) self->listOfFilters = std::make_shared<KVTListOfFilters>(answer);
        },
        [weak, previousTerm] {
            // Without an answer the list still shows the old selections, so the term that goes
            // with them is restored.
            if (auto self = weak.lock()) self->filterTerm = previousTerm;
        });
    CoreMetrics::throwManualLinkClickTagForPageID(taxonomyName, apiServer(), taxonomyName, std::string("gridfilter"),
                                                  std::string("selections"), std::string("clearall"));
    SortFilterGTMTag::buttonClearAll();
}

void SortFilterViewController::btnLeftTapped(platform::Button&) {
    // The panel only reports the tap and does not close itself here.
    if (auto d = delegate.lock()) d->didCancelFilter();
}

void SortFilterViewController::btnRightTapped(platform::Button&) {
    // Hands over the term as last set by a picker or by Clear All, together with the stored sort.
    if (auto d = delegate.lock()) d->didApplyFilter(kvtSortData, filterTerm);
}

// The overlay is kept in activityView so that stopSpinner can pass the same one back.
void SortFilterViewController::startSpinner() { activityView = FilterBusyOverlay::start(*view()); }

void SortFilterViewController::stopSpinner() { FilterBusyOverlay::stop(*view(), activityView); }
