/*
 * Builds the path of a filter request, sends it and hands back a filter list or null.
 * fetchFiltersWithTerm asks filtersPath first and sends nothing when there is no path. The
 * callbacks hold their own copy of the completion and nothing of the client, so a temporary client
 * will do. filterTerm stands apart: it reads the selected flags of a list already loaded.
 */
#include "Browse/FilterAPIClient.h"

#include "Foundation/KVTNetworkingManager.h"
#include "Model/KVTFetch.h"
#include "Model/KVTListOfFilters.h"
#include "Platform/Core/RunLoop.h"

std::optional<std::string> FilterAPIClient::filtersPath(const std::string& term, bool isSearch,
                                                        const std::string& searchTerm) {
    if (isSearch) {
        auto segment = kvtfetch::pathSegment(searchTerm);
        // A search term that yields no path segment ends the attempt here, before any request.
        if (!segment) return std::nullopt;
        return "api/search-filters/" + *segment + "?store=" + kvtfetch::queryValue(term);
    }
    auto page = kvtfetch::linkTerm(kvtfetch::withLinkQueryOf(term, searchTerm));
    if (!page) return std::nullopt;
    const std::string query = kvtfetch::queryLeavingOut(page->query, {"take", "skip", "sort"});
    // The "?" is added only when something is left of the query after paging and sort are dropped.
    return "api/page-layout-filters/" + page->segment + (query.empty() ? "" : "?" + query);
}

void FilterAPIClient::fetchFiltersWithTerm(const std::string& term, bool isSearch, const std::string& searchTerm,
                                           Completion completion) {
    auto path = filtersPath(term, isSearch, searchTerm);
    if (!path) {
        // Nothing can be asked for such a term: no filters, as for a failure.
        platform::RunLoop::main().post([completion] {
            if (completion) completion(nullptr);
        });
        return;
    }
    KVTNetworkingManager::request(*path, "GET", platform::Value(), false, false,
                                  [completion](const std::optional<KVTURLResponse>&, const platform::Value& answer,
                                               const std::optional<KVTError>& error) {
                                      if (!completion) return;
                                      // An answer without the list's keys is treated like an
                                      // error, so callers have one failure case to test: null.
                                      if (error || !kvtfetch::carriesKeysOf<KVTListOfFilters>(answer)) {
                                          completion(nullptr);
                                          return;
                                      }
                                      completion(KVTListOfFilters::modelObjectWithDictionary(answer));
                                  });
}

std::string FilterAPIClient::filterTerm(const KVTListOfFilters& filters, const std::optional<std::string>& departmentId) {
    std::string selected;
    for (const auto& group : filters.filters) {
        if (!group) continue;
        for (const auto& value : group->filterItems) {
            if (!value || !value->selected) continue;
            if (!selected.empty()) selected += "-";
            selected += value->filterItemsIdentifier.value_or("");
        }
    }
    const std::string department = departmentId.value_or("");
    // These two returns keep a lone part free of a stray "-": department "10" with no picks stays
    // "10", not "10-".
    if (selected.empty()) return department;
    if (department.empty()) return selected;
    return department + "-" + selected;
}
