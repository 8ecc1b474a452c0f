#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Browse/FilterPickers.h"
#include "Browse/KVTSortData.h"
#include "Browse/SortFilterDelegate.h"
#include "Browse/SortFilterHeader.h"
#include "Model/KVTModelObject.h"
#include "Platform/UI/TableView.h"

class KVTCategory;
class KVTFilter;
class KVTListOfFilters;

// The "FILTER & SORT" panel of a product grid: the sort and one row per
// filter group; each row opens a picker, every picker's Done asks the server
// which filters remain, and Apply hands the sort and the filter term back.
class SortFilterViewController : public platform::ViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate,
                                 public SortFilterHeaderDelegate,
                                 public SortDelegate,
                                 public FilterSelectDelegate,
                                 public DepartmentFilterDelegate {
public:
    static constexpr const char* kStoryboard = "SortFilter";
    static constexpr const char* kIdentifier = "SortFilterViewController";
    // Registers the panel and its pickers under their storyboard names.
    static void registerStoryboards();

    // Set by the grid before the panel shows.
    std::shared_ptr<KVTListOfFilters> listOfFilters;
    KVTList<std::shared_ptr<KVTCategory>> categoryChain;
    KVTSortData kvtSortData;
    std::optional<std::string> selectedDepartmentId;
    std::optional<std::string> taxonomyName;
    std::string filterTerm, searchTerm;
    bool isSearch = false;
    std::weak_ptr<SortFilterDelegate> delegate;
    std::shared_ptr<platform::BarButtonItem> sender;
    std::shared_ptr<platform::View> activityView;
    std::optional<std::string> departmentBreadCrumb;

    std::shared_ptr<platform::TableView> filterTableView;
    std::shared_ptr<platform::View> headerView;
    std::shared_ptr<platform::Button> clearAllButton;
    std::shared_ptr<SortFilterHeader> header() const { return header_; }

    void viewDidLoad() override;
    void styleTable();
    std::optional<std::string> breadCrumbDisplayForDepartment() const;

    long numberOfSections(platform::TableView&) override { return 2; }
    long numberOfRows(platform::TableView&, long section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    double heightForFooter(platform::TableView&, long section) override { return section == 0 ? 22 : 0.01; }
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    void showSort();
    void showDetails(const std::shared_ptr<KVTFilter>& group, const platform::IndexPath& ip);
    void showPopup(const std::shared_ptr<platform::ViewController>& picker);
    // The picker a group opens: "Departments", the A-Z brands (21 values or
    // more of "Brand" or "Shop Ingredient"), else the multi-select picker.
    static std::string pickerFor(const KVTFilter& group);

    void btnLeftTapped(platform::Button&) override;  // Cancel
    void btnRightTapped(platform::Button&) override; // Apply
    void btnClearAllTapped();
    void didSelectSort(const KVTSortData& sortData) override;
    void didApplyFilterIndexPath(const platform::IndexPath& ip) override;
    void didCancelFilterIndexPath(const platform::IndexPath& ip) override;
    void didApplyDepartmentFilter(const std::string& refinement, const std::string& selectedDepartmentId,
                                  const std::string& selectedDepartmentName) override;
    void fireCoremetrics(const std::string& name);
    void startSpinner();
    void stopSpinner();

    std::string className() const override { return "SortFilterViewController"; }

private:
    std::shared_ptr<SortFilterHeader> header_;
    // Asks for the filters of the term; only an answer replaces what the panel shows.
    void refetch(const std::string& term, std::function<void(const KVTListOfFilters&)> apply,
                 std::function<void()> failed = {});
    std::string groupName(long row) const;
};
