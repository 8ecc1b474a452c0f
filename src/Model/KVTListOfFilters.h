#pragma once

#include "Model/KVTCategory.h"
#include "Model/KVTModelObject.h"

// One value of a filter group, with the shopper's selection.
class KVTFilterItem : public KVTModel<KVTFilterItem> {
public:
    std::optional<std::string> refinement; // term of the filters one level below this value
    std::optional<std::string> name;
    bool selected = false;
    double productCount = 0;
    std::optional<std::string> filterItemsIdentifier; // filter terms are built from these
    std::optional<std::string> image;                 // Base64 swatch of a colour value

    void toggleSelected() { selected = !selected; }

    static const KVTFieldTable<KVTFilterItem>& fields() {
        static const KVTFieldTable<KVTFilterItem> table{
            textField("Refinement", &KVTFilterItem::refinement),
            textField("Name", &KVTFilterItem::name),
            flagField("Selected", &KVTFilterItem::selected),
            numberField("ProductCount", &KVTFilterItem::productCount),
            textField("Id", &KVTFilterItem::filterItemsIdentifier),
            textField("Image", &KVTFilterItem::image),
        };
        return table;
    }
};

// One filter group such as departments, brands or colours.
class KVTFilter : public KVTModel<KVTFilter> {
public:
    KVTList<std::shared_ptr<KVTFilterItem>> filterItems;
    std::optional<std::string> filterType;
    std::optional<std::string> filterName; // the panel picks the group's screen by it
    double position = 0;

    // Names of the selected values joined with ", "; "" when none is selected.
    std::string selectedFilterNames() const;
    // Ids of the selected values joined with "-"; "" when none is selected.
    std::string returnSelectedFilter() const;

    static const KVTFieldTable<KVTFilter>& fields() {
        static const KVTFieldTable<KVTFilter> table{
            listField("FilterItems", &KVTFilter::filterItems),
            textField("FilterType", &KVTFilter::filterType),
            textField("FilterName", &KVTFilter::filterName),
            numberField("Position", &KVTFilter::position),
        };
        return table;
    }
};

// All filter groups of one grid, with the grid's category chain.
class KVTListOfFilters : public KVTModel<KVTListOfFilters> {
public:
    KVTList<std::shared_ptr<KVTFilter>> filters;
    KVTList<std::shared_ptr<KVTCategory>> categoryChain;

    // A deep copy: no group or value is shared, so the filter panel can toggle
    // values in it without touching the grid's own list.
    std::shared_ptr<KVTListOfFilters> copy() const;
    // The first selected value's refinement, then every later selected value's id, joined with "-".
    std::string filterTermAll() const;

    static const KVTFieldTable<KVTListOfFilters>& fields() {
        static const KVTFieldTable<KVTListOfFilters> table{
            listField("Filters", &KVTListOfFilters::filters),
            listField("CategoryChain", &KVTListOfFilters::categoryChain),
        };
        return table;
    }
};
