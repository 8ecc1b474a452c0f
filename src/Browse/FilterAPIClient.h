#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

class KVTListOfFilters;

// The filter request of the sort and filter panel and the rule that turns
// the shopper's choices into a filter term. A new client per request.
class FilterAPIClient {
public:
    // "api/search-filters/<search term>?store=<term>" for a search, else
    // "api/page-layout-filters/<term>"; each value put in as one segment or
    // query value. A grid's term keeps the query of the link it came from
    // (the page term's, `searchTerm`, when a pick made a term without one),
    // less the grid's own paging and sort.
    static std::optional<std::string> filtersPath(const std::string& term, bool isSearch, const std::string& searchTerm);
    // The block runs once on the main run loop with the filters, or nothing
    // when the request failed or its answer is no filter list.
    using Completion = std::function<void(std::shared_ptr<KVTListOfFilters>)>;
    void fetchFiltersWithTerm(const std::string& term, bool isSearch, const std::string& searchTerm,
                              Completion completion);
    // The selected ids of every group, in order, joined with "-", after the
    // department id when there is one ("10-20-30"; "10"; "20-30"; "").
    static std::string filterTerm(const KVTListOfFilters& filters, const std::optional<std::string>& departmentId);
};
