/*
 * Serves menu rows and link lists from the navigation answer held by MenuViewData, and keeps the
 * recent searches and the debug switch in the user defaults. The menu functions only read the held
 * answer, so they have no entries to give until one has arrived. Search history goes through one
 * serial queue, where an update reads, changes and writes the list as a single task; a fetched
 * list comes back on the main run loop. A matching access code stores the same default that
 * shouldShowDebugPanel looks for.
 */
#include "Shell/MenuViewHelper.h"

#include "Account/TouchIDHelper.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTFacadeAppSettings.h"
#include "Foundation/NSString+Helpers.h"
#include "Foundation/UIDevice+Info.h"
#include "Foundation/URLEscaping.h"
#include "Foundation/URLManager.h"
#include "Model/KVTDrillDown.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Queues.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Shell/MenuViewData.h"

using platform::UserDefaults;
using platform::Value;

namespace {

// Both keys name values that outlast a run; under a changed key, what is already stored would no
// longer be found.
constexpr const char* kSearchHistoryKey = "SearchHistory";
constexpr const char* kShowDebugPanelKey = "ShouldShowDebugPanel";

platform::SerialQueue& searchHistoryQueue() {
    static auto* queue = new platform::SerialQueue(); // lives for the process
    return *queue;
}

// Runs on the search-history queue only.
std::vector<std::string> readSearchHistory() {
    std::vector<std::string> list;
    Value stored = UserDefaults::standard().array(kSearchHistoryKey);
    // Items that are not strings are skipped, and the next write drops them from the stored list
    // too.
    for (const auto& item : stored.asArray())
        if (item.isString()) list.push_back(item.asString());
    return list;
}

// Replaces the whole stored list, so it belongs in a search-history queue task that has just read
// it; from elsewhere it could undo a queued update.
void writeSearchHistory(const std::vector<std::string>& list) {
    Value array = Value::array();
    for (const auto& term : list) array.addObject(Value(term));
    auto& defaults = UserDefaults::standard();
    defaults.set(kSearchHistoryKey, array);
    defaults.synchronize();
}

bool nonEmpty(const std::optional<std::string>& text) { return text && !text->empty(); }

} // namespace

bool MenuViewHelper::shouldShowDebugPanel() {
    auto& defaults = UserDefaults::standard();
    if (defaults.object(kShowDebugPanelKey).isNil()) return false;
    defaults.set(kShowDebugPanelKey, Value("yes"));
    defaults.synchronize();
    return true;
}

bool MenuViewHelper::shouldshowSecuritySettings() { return TouchIDHelper::touchIDSupported(); }

std::string MenuViewHelper::versionLabel() { return KVTFacadeAppSettings::versionLabel(); }

void MenuViewHelper::addToSearchHistory(const std::optional<std::string>& term) {
    if (!nonEmpty(term)) return;
    // The task runs later, when the caller's string may be gone, so it captures a copy.
    std::string t = *term;
    searchHistoryQueue().async([t] {
        auto list = readSearchHistory();
        // Erasing first moves a repeated term to the front. The match is exact: "Lamp" and "lamp"
        // are two entries.
        std::erase(list, t);
        // Makes room for one more: a full list of 12 is cut to 11, losing the oldest, and the
        // insert brings it back to 12. A repeated term has just freed its own place, so nothing
        // else is lost.
        if (list.size() >= kSearchHistoryLimit) list.resize(kSearchHistoryLimit - 1);
        list.insert(list.begin(), t);
        writeSearchHistory(list);
    });
}

void MenuViewHelper::removeFromSearchHistory(const std::string& term) {
    searchHistoryQueue().async([term] {
        auto list = readSearchHistory();
        // An unknown term leaves the defaults unwritten.
        if (std::erase(list, term) == 0) return;
        writeSearchHistory(list);
    });
}

void MenuViewHelper::fetchSearchHistory(std::function<void(std::optional<std::vector<std::string>>)> block) {
    // The lambda is mutable so that the block can be moved on to the main loop; from a const
    // capture it would be copied.
    searchHistoryQueue().async([block = std::move(block)]() mutable {
        std::optional<std::vector<std::string>> stored;
        // A stored empty list gives an empty vector, which the caller can tell from nullopt.
        if (UserDefaults::standard().object(kSearchHistoryKey).isArray()) stored = readSearchHistory();
        platform::RunLoop::main().post([block = std::move(block), stored = std::move(stored)] {
            if (block) block(stored);
        });
    });
}

// Covers the queue alone: a block that fetchSearchHistory has posted still needs the main run loop
// to turn.
void MenuViewHelper::waitForSearchHistory() { searchHistoryQueue().drain(); }

Value MenuViewHelper::addInboxMenu() {
    return Value::dictionary({{"Name", Value("Inbox")}, {"Type", Value("Inbox")}, {"Link", Value("Inbox")}});
}

Value MenuViewHelper::addSignInMenu() {
    std::string link = URLManager::sharedInstance().apiserver().value_or("(null)") + "/signin";
    // An API server given with plain http still yields an https sign-in link.
    link = urltext::replaceAll(link, "http://", "https://");
    return Value::dictionary({{"Name", Value("Sign In")}, {"Type", Value("WebView")}, {"Link", Value(link)}});
}

std::shared_ptr<DDCategory> MenuViewHelper::addSignInMenuWithObject() { return DDCategory::initWithSignInMenu(); }

std::shared_ptr<DDCategory> MenuViewHelper::addinboxMenuWithObject() { return DDCategory::initWithInboxMenu(); }

// Gathers rows from every entry of that name, not just the first. Account starts with the sign-in
// row, on iPhone only, and the inbox row; Help ends with the debug row, added here without asking
// shouldShowDebugPanel.
std::vector<std::shared_ptr<DDCategory>> MenuViewHelper::getSubMenuWithName(const std::string& name) {
    std::vector<std::shared_ptr<DDCategory>> rows;
    auto answer = MenuViewData::sharedInstance().drillDownMenu();
    if (!answer) return rows;
    for (const auto& entry : answer->menu) {
        if (!entry || !entry->name || !isEqualIgnoringCase(*entry->name, name)) continue;
        const bool account = isEqualIgnoringCase(*entry->name, "Account");
        if (account) {
            if (UIDevice::isIPhone()) rows.push_back(addSignInMenuWithObject());
            rows.push_back(addinboxMenuWithObject());
        }
        for (const auto& sub : entry->subMenu) {
            if (!sub || !sub->type || !Helpers::isLinkTypeSupported(*sub->type)) continue;
            auto row = std::make_shared<DDCategory>();
            // Empty texts are left unset, so an empty field and an absent one look the same to the
            // menu.
            if (nonEmpty(sub->name)) row->displayName = sub->name;
            if (nonEmpty(sub->type)) row->linkType = sub->type;
            if (nonEmpty(sub->link)) row->link = sub->link;
            if (nonEmpty(sub->wapLink)) row->wapLink = sub->wapLink;
            if (nonEmpty(sub->scheme)) row->scheme = sub->scheme;
            if (nonEmpty(sub->cmTag)) row->cmTag = sub->cmTag;
            rows.push_back(row);
        }
        if (isEqualIgnoringCase(*entry->name, "Help")) rows.push_back(DDCategory::initWithDebugMenu());
    }
    return rows;
}

// Stops at the first entry of that name and, unlike getSubMenuWithName, keeps links of unsupported
// types. An entry without links gives an empty array, not nil.
Value MenuViewHelper::getSubMenu(const std::string& name) {
    auto answer = MenuViewData::sharedInstance().drillDownMenu();
    if (!answer) return Value();
    for (const auto& entry : answer->menu) {
        if (!entry || !entry->name || !isEqualIgnoringCase(*entry->name, name)) continue;
        Value list = Value::array();
        if (isEqualIgnoringCase(*entry->name, "Account")) {
            if (UIDevice::isIPhone()) list.addObject(addSignInMenu());
            list.addObject(addInboxMenu());
        }
        for (const auto& sub : entry->subMenu) {
            if (!sub) continue;
            Value item = Value::dictionary({});
            auto put = [&item](const char* key, const std::optional<std::string>& value) {
                if (nonEmpty(value)) item.setObject(key, Value(*value));
            };
            put("Name", sub->name);
            put("Type", sub->type);
            put("Link", sub->link);
            put("WAPLink", sub->wapLink);
            put("Scheme", sub->scheme);
            list.addObject(item);
        }
        return list;
    }
    return Value();
}

bool MenuViewHelper::isValidCode(const std::optional<std::string>& text) {
    const std::string code = platform::Configuration::shared().string("debugPanelAccessCode");
    // Both lengths must be exactly 8 before the loop below may index either string; size counts
    // bytes, not letters.
    if (code.size() != kAccessCodeLength || !text || text->size() != kAccessCodeLength) return false;
    // Every position is compared, so the time taken tells nothing.
    unsigned char difference = 0;
    // XOR gives 0 only for equal bytes, and OR keeps any bit once set: '1' (0x31) against '3'
    // (0x33) leaves 0x02, which later matching positions cannot clear.
    for (std::size_t i = 0; i < kAccessCodeLength; ++i)
        difference |= static_cast<unsigned char>((*text)[i] ^ code[i]);
    if (difference != 0) return false;
    auto& defaults = UserDefaults::standard();
    defaults.set(kShowDebugPanelKey, Value("yes"));
    defaults.synchronize();
    return true;
}
