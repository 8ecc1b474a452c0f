#pragma once

#include <string>

#include "Browse/KVTSortData.h"

// What the sort and filter panel reports to the grid that opened it. Both
// operations are optional: the defaults do nothing.
class SortFilterDelegate {
public:
    virtual ~SortFilterDelegate() = default;
    virtual void didCancelFilter() {}
    virtual void didApplyFilter(const KVTSortData& sortData, const std::string& filterTerm) {}
};
