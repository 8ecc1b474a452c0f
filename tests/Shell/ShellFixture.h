#pragma once

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Analytics/CoreMetrics.h"
#include "Analytics/GoogleTagHelper.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/Settings.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Security/Keychain.h"
#include "Platform/Services/Services.h"
#include "Platform/Services/TagManager.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/WebView.h"
#include "LiveTV/VideoPlayerManager.h"
#include "LiveTV/VideoPlayerViewController.h"
#include "Product/FavoritesManager.h"
#include "Browse/LayoutViewController.h"
#include "Shell/AppDelegate.h"
#include "Shell/MenuViewData.h"
#include "Shell/SharedManager.h"
#include "support/SampleServer.h"

namespace shelltest {

// A fresh process against the in-process sample server: services, session
// state and singletons reset, the keychain in memory, collector tags captured
// instead of sent, and web pages loaded through the transport while every
// page request is recorded.
class ShellTest : public kvttest::SampleServerTest {
protected:
    void SetUp() override {
        SampleServerTest::SetUp();
        // The visit cookie of the init page is dated; the clock reads a day it is valid.
        loop().setVirtualWallStart(std::chrono::system_clock::time_point(std::chrono::seconds(kvttest::kFixedNow)));
        platform::Configuration::shared().set(
            "analytics.pixelHost", platform::Value("pixel.kvt.test:" + std::to_string(sampleServer().port())));
        platform::resetAllServices();
        platform::ContainerConfiguration quiet;
        quiet.strings.set("UA-0000001-7", "KVT Tablet");
        platform::TagManager::shared().setContainerConfiguration(quiet);
        Settings::sharedInstance().reset();
        URLManager::sharedInstance().reset();
        SharedManager::sharedInstance().reset();
        MenuViewData::sharedInstance().setDrillDownMenu(nullptr);
        FavoritesManager::sharedInstance().setFavoriteArray(std::nullopt);
        // No player of an earlier test stays current (the registry holds it).
        VideoPlayerManager::sharedManager().setCurrentlyPlayingVideoController(nullptr);
        KVTNetworkingManager::setSharedUserAgent("");
        platform::Keychain::setSharedInMemory(true);
        CoreMetrics::setSender([this](const std::string& url) {
            std::lock_guard<std::mutex> lock(mutex_);
            collectorTags_.push_back(url);
        });
        platform::WebView::setPageLoader([this](const platform::URLRequest& request,
                                                std::function<void(platform::LoadedPage)> done) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                pageRequests_.push_back(request);
            }
            if (failPages_ && request.url.find("/api/init") != std::string::npos) {
                platform::LoadedPage page;
                page.error = platform::WebError{platform::WebErrorCode::NotConnectedToInternet, "NSURLErrorDomain",
                                                "offline", request.url};
                platform::RunLoop::main().post([page, done] { done(page); });
                return;
            }
            platform::WebView::transportPageLoader()(request, std::move(done));
        });
    }

    void TearDown() override {
        drainNetwork();
        platform::TagManager::shared().waitUntilIdle();
        loop().runUntilIdle();
        platform::WebView::setPageLoader(nullptr);
        CoreMetrics::setSender(nullptr);
        platform::Application::shared().reset();
        platform::resetAllServices();
        SampleServerTest::TearDown();
    }

    // Launches the app as the platform does, at virtual time 0.
    template <class Delegate = AppDelegate>
    std::shared_ptr<Delegate> launch(platform::Value options = platform::Value()) {
        auto app = std::make_shared<Delegate>();
        platform::Application::shared().launch(app, options);
        return app;
    }

    // Waits (on the real clock, the virtual one standing still) until every
    // answer the start-up asked for has been handled.
    void settleStartUp(const std::shared_ptr<AppDelegate>& app) {
        ASSERT_TRUE(waitFor([] { return Settings::sharedInstance().googleTagManagerId().has_value(); }))
            << "settings applied";
        ASSERT_TRUE(waitFor([] { return FavoritesManager::sharedInstance().favoriteArray().has_value(); }));
        ASSERT_TRUE(waitFor([] { return MenuViewData::sharedInstance().drillDownMenu() != nullptr; }));
        ASSERT_TRUE(waitFor([&] { return app->mLayoutViewController()->pageLayout() != nullptr; })) << "home page";
        ASSERT_TRUE(waitFor([] { return SharedManager::sharedInstance().bagCount() != 0; })) << "account status";
        ASSERT_TRUE(waitFor([] {
            auto& defaults = platform::UserDefaults::standard();
            return !defaults.object("splashPortraitDirectoryBookmark_IPad").isNil() &&
                   !defaults.object("splashLandscapeDirectoryBookmark_IPad").isNil();
        })) << "splash images of the next start";
        drainNetwork();
    }

    bool waitFor(const std::function<bool()>& pred) { return loop().runUntil(pred, 20.0); }

    // Lets every request already sent finish and hands its answer to the main
    // loop: an answer left in flight would land in a later step.
    void drainNetwork() { ASSERT_TRUE(settleBackgroundWork()) << "background work still running after a minute"; }

    std::vector<std::string> collectorTags() {
        std::lock_guard<std::mutex> lock(mutex_);
        return collectorTags_;
    }
    // Collector tags whose address holds the text.
    std::size_t collectorTagsWith(const std::string& text) {
        auto tags = collectorTags();
        return static_cast<std::size_t>(
            std::count_if(tags.begin(), tags.end(), [&](const std::string& t) { return t.find(text) != std::string::npos; }));
    }
    std::vector<platform::URLRequest> pageRequests() {
        std::lock_guard<std::mutex> lock(mutex_);
        return pageRequests_;
    }

    bool failPages_ = false;

private:
    std::mutex mutex_;
    std::vector<std::string> collectorTags_;
    std::vector<platform::URLRequest> pageRequests_;
};

} // namespace shelltest
