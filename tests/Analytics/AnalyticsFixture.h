#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Analytics/CoreMetrics.h"
#include "Analytics/GoogleTagHelper.h"
#include "Foundation/Settings.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Services/Services.h"
#include "Platform/Services/TagManager.h"
#include "Shell/SharedManager.h"
#include "support/TestSupport.h"

namespace analyticstest {

// Fresh services, settings and hub for every test; collector addresses are
// captured instead of sent, with a fixed clock and random value.
class AnalyticsTest : public kvttest::PlatformTest {
protected:
    static constexpr std::int32_t kRandom = -123456789;
    static constexpr long long kNow = 1700000000; // 2023-11-14T22:13:20Z

    void SetUp() override {
        PlatformTest::SetUp();
        platform::resetAllServices();
        Settings::sharedInstance().reset();
        URLManager::sharedInstance().reset();
        platform::CookieStore::shared().deleteAll();
        SharedManager::sharedInstance().setLocalyticsPushAttributes(platform::Value());
        loop().setVirtualWallStart(std::chrono::system_clock::time_point(std::chrono::seconds(kNow)));
        CoreMetrics::setRandomSource([] { return kRandom; });
        CoreMetrics::setSender([this](const std::string& url) {
            std::lock_guard<std::mutex> lock(sentMutex_);
            sent_.push_back(url);
        });
        // A container without function-call tags, so that no test sends
        // metrics unless it asks for the shipped container.
        platform::ContainerConfiguration quiet;
        quiet.strings.set("UA-0000001-7", "KVT Tablet");
        platform::TagManager::shared().setContainerConfiguration(quiet);
        hub = std::make_shared<GoogleTagHelper>();
        GoogleTagHelper::setShared(hub);
    }

    void TearDown() override {
        platform::TagManager::shared().waitUntilIdle();
        loop().runUntilIdle();
        GoogleTagHelper::setShared(nullptr);
        hub.reset();
        CoreMetrics::setSender(nullptr);
        CoreMetrics::setRandomSource(nullptr);
        platform::CookieStore::shared().deleteAll();
        platform::resetAllServices();
        Settings::sharedInstance().reset();
        URLManager::sharedInstance().reset();
        PlatformTest::TearDown();
    }

    // Settings with the tag manager (and analytics) on, then the hub started
    // and its container opened.
    void startTagManager(bool analytics = true) {
        auto& s = Settings::sharedInstance();
        s.setGoogleAnalyticsId("UA-0000001-7");
        s.setGoogleAnalyticsEnabled(analytics);
        s.setGoogleTagManagerId("GTM-KVT0001");
        s.setGoogleTagManagerEnabled(true);
        hub->initGtm();
        platform::TagManager::shared().waitUntilIdle();
        loop().runUntilIdle();
    }

    std::vector<platform::Value> pushes() const { return platform::TagManager::shared().dataLayer().pushes(); }
    platform::Value lastPush() const {
        auto p = pushes();
        return p.empty() ? platform::Value() : p.back();
    }

    std::vector<std::string> sentURLs() {
        std::lock_guard<std::mutex> lock(sentMutex_);
        return sent_;
    }

    // A cookie of the site as the start page leaves it.
    static void setSiteCookie(const std::string& name, const std::string& value) {
        platform::Cookie c;
        c.name = name;
        c.value = value;
        c.domain = ".kvt.test";
        c.path = "/";
        platform::CookieStore::shared().setCookie(c);
    }

    std::shared_ptr<GoogleTagHelper> hub;

private:
    std::mutex sentMutex_;
    std::vector<std::string> sent_;
};

} // namespace analyticstest
