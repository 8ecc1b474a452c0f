#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"
#include "Shell/DDCategory.h"

// What the side menu and the screens around it ask of the held navigation
// answer and of the user defaults: the rows of the other menu tabs, the link
// lists of the ACCOUNT tab and the watch page, the hidden debug and security
// rows, the debug access code, the version label and the recent searches.
class MenuViewHelper {
public:
    MenuViewHelper() = delete;

    // Present "ShouldShowDebugPanel" means on (and is kept as "yes").
    static bool shouldShowDebugPanel();
    static bool shouldshowSecuritySettings();
    static std::string versionLabel();

    // Records a search term in "SearchHistory" (newest first, no duplicates,
    // at most 12). The rewrite runs on one serial background queue, so
    // updates apply one at a time in call order.
    static void addToSearchHistory(const std::optional<std::string>& term);
    // Removes every entry equal to the term, on the same queue, so a delete
    // and a recorded search never overwrite one another.
    static void removeFromSearchHistory(const std::string& term);
    // Reads "SearchHistory" on the same queue, after every update asked for
    // so far, and hands it to the block on the main run loop: nullopt when
    // the default holds no list.
    static void fetchSearchHistory(std::function<void(std::optional<std::vector<std::string>>)> block);
    // Waits until every search-history update asked for so far is written.
    static void waitForSearchHistory();
    static constexpr std::size_t kSearchHistoryLimit = 12;

    static platform::Value addInboxMenu();
    static platform::Value addSignInMenu();
    static std::shared_ptr<DDCategory> addSignInMenuWithObject();
    static std::shared_ptr<DDCategory> addinboxMenuWithObject();

    // The rows of one menu tab: the supported links of the top-level entry
    // of that name (any case), with the account and debug rows.
    static std::vector<std::shared_ptr<DDCategory>> getSubMenuWithName(const std::string& name);
    // The link list of one top-level entry as dictionaries with "Name",
    // "Type", "Link", "WAPLink" and "Scheme"; nil without such an entry.
    static platform::Value getSubMenu(const std::string& name);

    // The debug access code test. The code is the configuration's
    // "debugPanelAccessCode" (8 characters); with none configured nothing
    // matches. A match turns the debug row on.
    static bool isValidCode(const std::optional<std::string>& text);
    static constexpr std::size_t kAccessCodeLength = 8;
};
