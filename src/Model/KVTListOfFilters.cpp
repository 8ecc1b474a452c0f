/*
 * Turns the shopper's selection into display names and filter terms, and copies whole filter
 * lists. The string builders walk values in list order and skip null entries.
 */
#include "Model/KVTListOfFilters.h"

#include "Platform/Core/Console.h"

std::string KVTFilter::selectedFilterNames() const {
    std::string names;
    for (const auto& item : filterItems) {
        if (!item || !item->selected) continue;
        if (!names.empty()) names += ", ";
        names += item->name.value_or("");
    }
    return names;
}

std::string KVTFilter::returnSelectedFilter() const {
    std::string ids;
    for (const auto& item : filterItems) {
        if (!item || !item->selected) continue;
        if (!ids.empty()) ids += "-";
        ids += item->filterItemsIdentifier.value_or("");
    }
    return ids;
}

// Hides the base copy, whose list fields share their element pointers, so a toggle there would
// show in both lists.
std::shared_ptr<KVTListOfFilters> KVTListOfFilters::copy() const {
    // Through the in-memory archive: every group and value comes out new.
    return unarchiveObject(archive());
}

std::string KVTListOfFilters::filterTermAll() const {
    std::string term;
    bool first = true;
    for (const auto& filter : filters) {
        if (!filter) continue;
        for (const auto& item : filter->filterItems) {
            if (!item || !item->selected) continue;
            // With selected values of refinement "10-20" and then id "35", the term becomes
            // "10-20-35". The flag marks the first value even when its refinement is empty.
            if (first) {
                term = item->refinement.value_or("");
                first = false;
            } else {
                term += "-" + item->filterItemsIdentifier.value_or("");
            }
        }
    }
    if (!first) platform::Console::log(term);
    return term;
}
