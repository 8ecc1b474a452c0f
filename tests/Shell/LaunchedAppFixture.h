#pragma once

#include <memory>
#include <string>

#include "Foundation/CookieHelper.h"
#include "Platform/Net/HTTP.h"
#include "Platform/Services/AnalyticsService.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Overlays.h"
#include "ShellFixture.h"

namespace shelltest {

// The app launched against the sample server and settled, with helpers to
// read the tabs' stacks, alerts and what the tag manager received.
class LaunchedAppTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        app = launch();
        settleStartUp(app);
        platform::AlertCenter::shared().clear();
    }

    void TearDown() override {
        app.reset();
        ShellTest::TearDown();
    }

    platform::TabBarController& tabs() { return *app->mTabBarController(); }
    std::shared_ptr<platform::NavigationController> nav(std::size_t i) {
        return std::dynamic_pointer_cast<platform::NavigationController>(tabs().viewControllers()[i]);
    }
    std::shared_ptr<platform::NavigationController> selected() {
        return std::dynamic_pointer_cast<platform::NavigationController>(tabs().selectedViewController());
    }
    template <class T>
    std::shared_ptr<T> top(std::size_t i) {
        return std::dynamic_pointer_cast<T>(nav(i)->topViewController());
    }
    std::size_t depth(std::size_t i) { return nav(i)->viewControllers().size(); }

    // The sample shopper signs in on the site itself, not on a screen: the
    // site's sign-in cookie is in the shared store afterwards.
    void signInOnSampleSite() {
        platform::HTTPRequest request;
        request.method = "POST";
        request.url = sampleServer().apiBase() + "/signin";
        request.headers.set("Content-Type", "application/x-www-form-urlencoded");
        request.body = "emailAddress=shopper%40kvt.test&password=Sample-Pass-2024";
        const platform::HTTPResponse answer = platform::HTTPTransport::perform(request);
        ASSERT_EQ(answer.status, 200) << (answer.error ? answer.error->description : std::string());
        ASSERT_TRUE(CookieHelper::signedIn());
    }

    // Titles of the alerts shown since the last clear.
    std::vector<std::string> alertTitles() {
        std::vector<std::string> titles;
        for (const auto& shown : platform::AlertCenter::shared().history()) titles.push_back(shown.title);
        return titles;
    }
    std::string lastAlertMessage() {
        const auto& history = platform::AlertCenter::shared().history();
        return history.empty() ? std::string() : history.back().message;
    }
    void dismissAlerts() {
        while (platform::AlertCenter::shared().top()) platform::AlertCenter::shared().tapButton(0);
    }

    // Data-layer pushes that hold the key, oldest first.
    std::vector<platform::Value> pushesWith(const std::string& key) {
        platform::TagManager::shared().waitUntilIdle();
        loop().runUntilIdle();
        std::vector<platform::Value> out;
        for (const auto& push : platform::TagManager::shared().dataLayer().pushes())
            if (!push.objectOrNilForKey(key).isNil()) out.push_back(push);
        return out;
    }

    // Lets the hidden init page load: it leaves the visitor cookie that the
    // metrics collector's tags need.
    void loadInitPage() {
        loop().advanceBy(1.0);
        ASSERT_TRUE(waitFor([&] { return app->mInitWebView() && !app->mInitWebView()->isLoading(); }));
        drainNetwork();
    }

    // Waits until the spinner is gone and the network is quiet.
    bool settle() {
        drainNetwork();
        // A page screen takes its spinner down 1.0 s after drawing, on the loop clock.
        if (platform::ProgressSpinner::isVisible()) loop().advanceBy(1.0);
        bool done = waitFor([] { return !platform::ProgressSpinner::isVisible(); });
        drainNetwork();
        return done;
    }

    std::shared_ptr<AppDelegate> app;
};

} // namespace shelltest
