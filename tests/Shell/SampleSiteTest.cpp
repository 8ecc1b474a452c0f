// The sample site has no dead ends: every page its menus, settings, web pages,
// layouts and deep links point to answers 2xx, as the app asks for it.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <regex>
#include <set>

#include "Model/KVTDrillDown.h"
#include "Platform/Core/ValueJson.h"
#include "Platform/Net/HTTP.h"
#include "Platform/Net/URL.h"
#include "Shell/AppCommand.h"
#include "Shell/DDCategory.h"
#include "Shell/DeepLinkHelper.h"
#include "Shell/HandleGap.h"
#include "Shell/LinkHelper.h"
#include "LaunchedAppFixture.h"

namespace shelltest {
namespace {

class SampleSiteTest : public LaunchedAppTest {
protected:
    void SetUp() override {
        LaunchedAppTest::SetUp();
        loadInitPage();
        sampleServer().clearRequestLog();
    }

    // Answers the server gave that were not 2xx (its own test routes aside).
    std::vector<std::string> deadEnds() {
        std::vector<std::string> out;
        for (const auto& entry : sampleServer().requestLog()) {
            const int status = entry.value("status", 0);
            const std::string target = entry.value("target", "");
            if (target.rfind("/test/", 0) == 0) continue;
            if (status < 200 || status > 299)
                out.push_back(std::to_string(status) + " " + entry.value("host", "") + target);
        }
        return out;
    }

    // A row of a menu, followed as a tap on it follows it; back to an empty
    // stack afterwards.
    void follow(const KVTSubMenu& entry, const std::string& rootName) {
        LinkHelper::processLinkWithModel(DDCategory::initWithModelSubMenu(entry, rootName));
        settle();
        dismissAlerts();
        if (tabs().presentedViewController()) tabs().dismissViewController(false);
        for (std::size_t i = 0; i < 5; ++i) nav(i)->popToRootViewController(false);
        ++followed;
    }

    // Every row below an entry, depth first, each followed.
    void followAll(const KVTList<std::shared_ptr<KVTSubMenu>>& rows, const std::string& rootName,
                   std::deque<std::string>* levels) {
        for (const auto& row : rows) {
            if (!row) continue;
            if (row->link && !row->link->empty()) {
                follow(*row, rootName);
                if (levels) levels->push_back(*row->link);
            }
            followAll(row->subMenu, rootName, levels);
        }
    }

    std::shared_ptr<KVTDrillDown> level(const std::string& link) {
        platform::HTTPRequest request;
        request.url = sampleServer().apiBase() + "/api/navigation" + (link.empty() ? "" : "/" + link);
        auto answer = platform::HTTPTransport::perform(request);
        auto json = nlohmann::json::parse(answer.bodyText(), nullptr, false);
        return KVTDrillDown::modelObjectWithDictionary(json.is_object() ? platform::fromJson(json) : platform::Value());
    }

    std::size_t followed = 0;
};

TEST_F(SampleSiteTest, EveryRowOfEveryMenuOpensWhatAnswers) {
    // The root: the shop's departments and the vertical tabs' menus.
    std::deque<std::string> levels;
    auto root = level("");
    ASSERT_FALSE(root->menu.empty());
    for (const auto& top : root->menu) {
        if (!top) continue;
        const std::string name = top->name.value_or("");
        followAll(top->subMenu, name, name == "SHOP" ? &levels : nullptr);
    }
    // Each shop level the app fetches when a category opens, to the bottom.
    std::set<std::string> seen;
    while (!levels.empty()) {
        std::string link = levels.front();
        levels.pop_front();
        if (!seen.insert(link).second) continue;
        auto drill = level(link);
        for (const auto& group : drill->menu)
            if (group) followAll(group->subMenu, group->name.value_or(""), &levels);
    }
    // The Pellix shop, from the app's own menu resource.
    std::ifstream in(kvttest::sourceDir() / "resources" / "torvel-pellix-app-menu.json");
    auto pellix = KVTDrillDown::modelObjectWithDictionary(platform::fromJson(nlohmann::json::parse(in)));
    for (const auto& group : pellix->menu)
        if (group) followAll(group->subMenu, "Pellix", nullptr);

    EXPECT_GT(followed, 40u) << "the whole tree was walked";
    EXPECT_EQ(deadEnds(), std::vector<std::string>{});
}

TEST_F(SampleSiteTest, EveryLinkOfTheSamplePagesLayoutsAndSettingsAnswers) {
    const std::string api = sampleServer().apiBase();
    std::deque<std::string> queue = {api + "/", api + "/api/settings", api + "/api/navigation",
                                     api + "/api/page-layout/Home?skip=0&take=36&sort=default_Sort",
                                     api + "/api/init", api + "/Arcade", api + "/checkout/bag",
                                     api + "/content/about-kvt", api + "/api/get-deep-link"};
    std::set<std::string> seen, appLinks, commands;
    const std::regex absolute(R"((https?|kvtapp|kvt)://[^\s"'<>\\)]+)");
    const std::regex href(R"(href\s*=\s*["']([^"']+)["'])", std::regex::icase);
    std::vector<std::string> dead;
    while (!queue.empty() && seen.size() < 400) {
        std::string url = queue.front();
        queue.pop_front();
        if (!seen.insert(url).second) continue;
        platform::HTTPRequest request;
        request.url = url;
        auto answer = platform::HTTPTransport::perform(request);
        if (answer.error || answer.status < 200 || answer.status > 299) {
            dead.push_back(std::to_string(answer.status) + " " + url);
            continue;
        }
        const std::string body = answer.bodyText();
        std::vector<std::string> found;
        for (std::sregex_iterator it(body.begin(), body.end(), absolute), end; it != end; ++it) found.push_back((*it)[0]);
        for (std::sregex_iterator it(body.begin(), body.end(), href), end; it != end; ++it)
            found.push_back(platform::URL(url).resolve((*it)[1].str()).string());
        for (std::string link : found) {
            for (auto at = link.find("&amp;"); at != std::string::npos; at = link.find("&amp;", at + 1))
                link.replace(at, 5, "&");
            if (link.rfind("kvtapp://", 0) == 0) {
                appLinks.insert(link);
                continue;
            }
            // One link of each command: every product page carries the same few.
            if (auto command = AppCommand::parse(link)) {
                if (commands.insert(command->command).second) appLinks.insert(link);
                continue;
            }
            platform::URL parsed(link);
            // Pages of the sample hosts only; images are the image servers' own test.
            if (!parsed.isValid() || !parsed.isHTTP() || parsed.host().find("kvt") == std::string::npos) continue;
            if (parsed.host().rfind("images", 0) == 0 || parsed.path().rfind("/test/", 0) == 0) continue;
            queue.push_back(link);
        }
    }
    EXPECT_GT(seen.size(), 10u);
    EXPECT_EQ(dead, std::vector<std::string>{});

    // The deep links and the commands those pages carry (a search term of an
    // article, a page to go to) open pages that answer.
    for (const auto& link : appLinks) {
        if (link.rfind("kvtapp://", 0) == 0) DeepLinkHelper::handleDeepLink(link);
        else if (auto command = AppCommand::parse(link)) HandleGap::perform(*command);
        settle();
        dismissAlerts();
        if (tabs().presentedViewController()) tabs().dismissViewController(false);
    }
    EXPECT_FALSE(appLinks.empty());
    EXPECT_EQ(deadEnds(), std::vector<std::string>{});
}

} // namespace
} // namespace shelltest
