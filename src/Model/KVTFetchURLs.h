#pragma once

// The URLs the model fetches send, on the API server as it is set now. Each
// is nullopt when a value cannot be put in as one path segment ("." or "..");
// the fetch then sends nothing and completes without an answer.

#include <optional>
#include <string>

namespace kvtfetch {

// "id:" written "id." wherever it occurs.
std::string convertedPageId(const std::string& pageId);
// A sort of length 0 (or none) is "default_Sort".
std::string sortOrDefault(const std::optional<std::string>& sort);

// ".../api/page-layout/<page>?skip=0&take=<take>&sort=<sort>[&view=all][&<deep-link query>]"
// with the preview-date and A/B parameters; the page id as given (converted by the caller).
std::optional<std::string> pageLayoutURL(const std::string& pageId, const std::optional<std::string>& sort,
                                         bool isViewEqualAll);
// ".../api/search/<term>?store=<store>&skip=0&take=<take>&sort=<sort>"
std::optional<std::string> searchGridURL(const std::string& searchTerm, const std::string& filterTerm,
                                         const std::optional<std::string>& sort);
// The next grid page: ".../api/search-products/<term>?shop=<filter>?&take=..&skip=..&sort=.." for a
// search, else ".../api/product/list/<term>?take=..&skip=..&sort=..".
std::optional<std::string> moreProductsURL(const std::string& term, const std::string& nextSkip,
                                           const std::string& nextTake, const std::string& sort, bool isSearch,
                                           const std::string& filterTerm);
// ".../api/product/list/<name>?take=..&skip=..&sort=.."
std::optional<std::string> specialProductURL(const std::string& listName, const std::string& nextSkip,
                                             const std::string& nextTake, const std::string& sort);
// ".../api/search-products/<term>?take=..&skip=..&sort=.."
std::optional<std::string> moreSearchProductsURL(const std::string& term, const std::string& nextSkip,
                                                 const std::string& nextTake, const std::string& sort);
// ".../api/product/detail/<pid>[?<deep-link query>]"
std::optional<std::string> productDetailURL(const std::string& pid);
// ".../api/ensemble/detail/<id>"
std::optional<std::string> ensembleDetailURL(const std::string& ensembleId);
// ".../account/favorites/all-favorites"
std::string allFavoritesURL();
// ".../api/navigation/<link>", or ".../api/navigation" for no or an empty link.
std::optional<std::string> drillDownURL(const std::optional<std::string>& link);
// ".../api/search-suggestive/<text>/"
std::optional<std::string> suggestiveSearchURL(const std::string& text);

} // namespace kvtfetch
