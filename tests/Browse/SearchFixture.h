#pragma once

// The launched app with the search screen opened over the SHOP tab, driven
// as a shopper drives it: typing into its bar, pressing search, choosing and
// deleting rows.
#include <memory>
#include <string>
#include <vector>

#include "Browse/SearchHistoryViewController.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/FrontScreen.h"
#include "Shell/LaunchedAppFixture.h"
#include "Shell/MenuViewHelper.h"
#include "Shell/PushController.h"

namespace searchtest {

class SearchTest : public shelltest::LaunchedAppTest {
protected:
    void SetUp() override {
        LaunchedAppTest::SetUp();
        SearchHistoryViewController::recentSearches().clear();
        sampleServer().clearRequestLog();
    }

    void TearDown() override {
        MenuViewHelper::waitForSearchHistory();
        LaunchedAppTest::TearDown();
    }

    // Opens the search screen as the search button does; the stored recent
    // searches are in once it returns.
    std::shared_ptr<SearchHistoryViewController> open() {
        PushController::searchHistory();
        auto screen = std::dynamic_pointer_cast<SearchHistoryViewController>(selected()->presentedViewController());
        settleHistory();
        return screen;
    }

    // Every recent-search update asked for so far is written, and read back where asked.
    void settleHistory() {
        MenuViewHelper::waitForSearchHistory();
        loop().runUntilIdle();
    }

    void type(SearchHistoryViewController& screen, const std::string& text) {
        screen.searchController()->searchBar()->textField()->simulateTyping(text);
    }
    void erase(SearchHistoryViewController& screen, std::size_t keys) {
        auto field = screen.searchController()->searchBar()->textField();
        for (std::size_t i = 0; i < keys; ++i) field->simulateDeleteBackward();
    }
    // Types the term and presses the search key, then lets the answers in.
    void submit(SearchHistoryViewController& screen, const std::string& term) {
        auto field = screen.searchController()->searchBar()->textField();
        field->simulateBeginEditing();
        field->simulateTyping(term);
        field->simulateReturn();
        drainNetwork();
        drainNetwork();
    }

    // The rows of the screen's table as a shopper reads them.
    std::vector<std::string> rows(SearchHistoryViewController& screen) {
        std::vector<std::string> out;
        for (const auto& item : platform::readView(screen.tableView()))
            if (item.kind == platform::ScreenItem::Kind::Row) out.push_back(item.text);
        return out;
    }
    std::vector<std::string> headers(SearchHistoryViewController& screen) {
        std::vector<std::string> out;
        for (const auto& item : platform::readView(screen.tableView()))
            if (item.kind == platform::ScreenItem::Kind::Header) out.push_back(item.text);
        return out;
    }

    std::vector<std::string> stored() {
        std::vector<std::string> out;
        for (const auto& v : platform::UserDefaults::standard().array("SearchHistory").asArray()) out.push_back(v.asString());
        return out;
    }

    // The raw targets the server saw under a path prefix.
    std::vector<std::string> targetsUnder(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& entry : sampleServer().requestLog()) {
            std::string target = entry.value("target", "");
            if (target.rfind(prefix, 0) == 0) out.push_back(target);
        }
        return out;
    }

    bool searchIsOpen() { return selected()->presentedViewController() != nullptr; }
};

} // namespace searchtest
