#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Browse/KVTSortData.h"
#include "Platform/UI/TableView.h"

class DDCategory;
class KVTFilterItem;
class KVTListOfFilters;

// A row of a picker: a checkmark for what is chosen.
class SortFilterSelectTableViewCell : public platform::TableViewCell {
public:
    explicit SortFilterSelectTableViewCell(std::string reuseIdentifier);
    void setupSort(const std::string& title, const KVTSortData& selectedSort);
    void setupMultiSelect(const KVTFilterItem& value);
    void setupDepartment(const DDCategory& row);
    // The value's Base64 swatch, 30 high, beside its name.
    void setupColorSelect(const KVTFilterItem& value);
};

// A row of the panel: the row's title, and below it what is chosen.
class SortFilterTableViewCell : public platform::TableViewCell {
public:
    explicit SortFilterTableViewCell(std::string reuseIdentifier = "SortFilterViewCell");
    // Section 0 is the sort, section 1 one filter group per row.
    void setup(const platform::IndexPath& ip, const KVTSortData& sortData, const KVTListOfFilters& filters,
               const std::optional<std::string>& selectedDepartmentName);
    std::shared_ptr<platform::Label> titleLabel, bodyLabel;
};
