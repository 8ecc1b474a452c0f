#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Browse/KVTSortData.h"
#include "Browse/SortFilterHeader.h"
#include "Model/KVTModelObject.h"
#include "Platform/UI/TableView.h"

class DDCategory;
class KVTCategory;
class KVTFilterItem;

// What the pickers report to the panel; every operation optional.
class SortDelegate {
public:
    virtual ~SortDelegate() = default;
    virtual void didSelectSort(const KVTSortData&) {}
};

// The brand and multi-select pickers' reports.
class FilterSelectDelegate {
public:
    virtual ~FilterSelectDelegate() = default;
    virtual void didCancelFilterIndexPath(const platform::IndexPath&) {}
    virtual void didApplyFilterIndexPath(const platform::IndexPath&) {}
};
using BrandSelectFilterDelegate = FilterSelectDelegate;
using MultiSelectFilterDelegate = FilterSelectDelegate;

class DepartmentFilterDelegate {
public:
    virtual ~DepartmentFilterDelegate() = default;
    virtual void didApplyDepartmentFilter(const std::string& refinement, const std::string& selectedDepartmentId,
                                          const std::string& selectedDepartmentName) {}
    virtual void didCancelFilterIndexPath(const platform::IndexPath&) {}
};

// What every picker shares: the header (Back, the title in capitals, Done)
// above its table; it closes itself on either button, then reports.
class FilterPickerBase : public platform::ViewController,
                         public platform::TableViewDataSource,
                         public platform::TableViewDelegate,
                         public SortFilterHeaderDelegate {
public:
    void viewDidLoad() override;

    std::string titleText;
    std::shared_ptr<platform::View> headerView;
    std::shared_ptr<platform::TableView> tableView;
    std::shared_ptr<SortFilterHeader> header;

protected:
    // Closes the picker without animation, then runs `then`.
    void closeThen(std::function<void()> then);
    virtual bool wantsEmptyFooter() const { return true; }
};

// The sort picker: six sorts, a checkmark on the chosen one, on a copy.
class SortSelectViewController : public FilterPickerBase {
public:
    static constexpr const char* kStoryboard = "SortSelectFilter";
    static constexpr const char* kIdentifier = "SortSelectViewController";
    KVTSortData kvtSortData;
    std::weak_ptr<SortDelegate> delegate;

    std::vector<std::string> titles() const;
    long numberOfRows(platform::TableView&, long) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void btnLeftTapped(platform::Button&) override;
    void btnRightTapped(platform::Button&) override;
    std::string className() const override { return "SortSelectViewController"; }
};

// The fields of the pickers that edit one filter group.
class FilterGroupPicker : public FilterPickerBase {
public:
    platform::IndexPath filterIndexPath;
    // The group's values: the panel's own objects, flipped in place.
    KVTList<std::shared_ptr<KVTFilterItem>> filterItemsForFilterName;

protected:
    // Closes, then tells `delegate` that the group was applied or cancelled.
    void closeThenReport(std::weak_ptr<FilterSelectDelegate> delegate, bool applied);
};

class MultiSelectFilterViewController : public FilterGroupPicker {
public:
    static constexpr const char* kStoryboard = "MultiSelectFilter";
    static constexpr const char* kIdentifier = "MultiSelectFilterViewController";
    std::weak_ptr<MultiSelectFilterDelegate> delegate;

    long numberOfRows(platform::TableView&, long) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void btnLeftTapped(platform::Button&) override;
    void btnRightTapped(platform::Button&) override;
    std::string className() const override { return "MultiSelectFilterViewController"; }
};

// The A-Z brand picker: the values under their first letter, with an index.
class BrandSelectFilterViewController : public FilterGroupPicker {
public:
    static constexpr const char* kStoryboard = "BrandSelectFilter";
    static constexpr const char* kIdentifier = "BrandSelectFilterViewController";
    std::weak_ptr<BrandSelectFilterDelegate> delegate;
    std::vector<std::string> indexTitles;
    std::map<std::string, std::vector<std::shared_ptr<KVTFilterItem>>> indexedBrands;
    std::vector<std::string> sectionTitles;

    void viewDidLoad() override;
    void setupData();
    long numberOfSections(platform::TableView&) override;
    long numberOfRows(platform::TableView&, long section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    std::optional<std::string> titleForHeader(platform::TableView&, long section) override;
    std::vector<std::string> sectionIndexTitles(platform::TableView&) override;
    // The section of the letter; -1 (stay where it is) for a letter without brands.
    long sectionForSectionIndexTitle(platform::TableView&, const std::string& title, long index) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void btnLeftTapped(platform::Button&) override;
    void btnRightTapped(platform::Button&) override;
    std::string className() const override { return "BrandSelectFilterViewController"; }
};

// The department picker: walks the department tree one level per tap.
class DepartmentFilterViewController : public FilterGroupPicker {
public:
    static constexpr const char* kStoryboard = "DepartmentFilter";
    static constexpr const char* kIdentifier = "DepartmentFilterViewController";
    std::weak_ptr<DepartmentFilterDelegate> delegate;
    KVTList<std::shared_ptr<KVTCategory>> categorychain;
    std::optional<std::string> selectedDepartmentId;
    std::string filterTerm, searchTerm;
    bool isSearch = false;
    std::vector<std::shared_ptr<DDCategory>> categories;
    std::vector<std::string> displayedChildren, rootChildren; // row positions as decimal text
    std::optional<platform::IndexPath> indexpathForSelectedRow;
    long selectedCategorySection = -1;
    std::shared_ptr<platform::View> activityView;

    void viewDidLoad() override;
    void setupData();
    void populateCategories();
    bool isCategoryInDepartments(const KVTCategory& category) const;
    std::shared_ptr<DDCategory> rowAt(long row) const;
    long numberOfRows(platform::TableView&, long) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void updateSelected(const platform::IndexPath& ip);
    void fetchNextLevel(long row);
    void btnLeftTapped(platform::Button&) override;
    void btnRightTapped(platform::Button&) override;
    std::string className() const override { return "DepartmentFilterViewController"; }

protected:
    bool wantsEmptyFooter() const override { return false; }

private:
    // The choice before the last tap, for a level that does not load.
    struct Undo {
        std::shared_ptr<DDCategory> previous, tapped;
        std::optional<std::string> departmentId;
        std::optional<platform::IndexPath> path;
    } undo_;
};

// The busy state of the panel and the department picker: no touches, and on
// a tablet a dark overlay with a spinner (the shell's spinner on a phone).
struct FilterBusyOverlay {
    static std::shared_ptr<platform::View> start(platform::View& view);
    static void stop(platform::View& view, std::shared_ptr<platform::View>& overlay);
};
