#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Model/KVTCategory.h"
#include "Platform/Core/Value.h"
#include "Platform/Services/AnalyticsService.h"
#include "Platform/Services/TagManager.h"

// The one connection to the tag manager and the analytics service. Every page
// view and tracked action becomes a data-layer push; pushes made before the
// tag manager starts wait in a queue. One instance lives for the process: the
// app delegate makes it and registers it with setShared().
class GoogleTagHelper : public std::enable_shared_from_this<GoogleTagHelper>,
                        public platform::TagContainerNotifier,
                        public platform::FunctionCallTagHandler {
public:
    // Pushes kept while no tag manager exists; the oldest go first beyond this.
    static constexpr std::size_t kMaxQueuedPushes = 200;

    GoogleTagHelper() = default; // make it with std::make_shared

    // The process's hub; calls through an empty one do nothing.
    static void setShared(std::shared_ptr<GoogleTagHelper> helper);
    static std::shared_ptr<GoogleTagHelper> shared();

    // Configures both services from the settings; run after every settings answer.
    void initGtm();
    // The tag manager's callback (its own thread); the work happens on the main loop.
    void containerAvailable(std::shared_ptr<platform::TagContainer> container) override;
    bool previewContainer(const std::string& url);

    void setCustomDimension(const std::string& key, const platform::Value& value);
    void setCampaignData(const std::optional<std::string>& source, const std::optional<std::string>& medium,
                         const std::optional<std::string>& name);
    void trackCampaign(const std::string& url, const std::optional<std::string>& screenName);
    static bool isValidScreenType(const std::optional<std::string>& screenType);
    void trackPageView(const std::optional<std::string>& screenType, const std::optional<std::string>& screenName);
    void trackRateKVT(const std::string& category, const std::string& action);
    // kind: 0 brand, 1 product.
    void trackFavorite(std::uint16_t kind, std::int32_t identifier, bool added, const platform::Value& categoryId,
                       const platform::Value& brandId);
    void trackPageCategorization(const std::optional<std::string>& pageType, const std::optional<std::string>& pageName,
                                 const KVTList<std::shared_ptr<KVTCategory>>& categories,
                                 const std::shared_ptr<KVTCategory>& brand);
    void dataLayerPush(const platform::Value& dictionary);
    static platform::Value cleanupData(const platform::Value& dictionary);
    void GIAWhenAppTerminates();
    // The tag manager's function-call tags (its own thread).
    void execute(const std::string& tagName, const platform::Value& parameters) override;

    // Properties.
    std::optional<std::string> googleAnalyticsId() const;
    std::optional<std::string> googleTagManagerId() const;
    bool googleAnalyticsEnabled() const;
    bool googleTagManagerEnabled() const;
    std::optional<std::string> googleAnalyticsClientId() const;
    std::shared_ptr<platform::AnalyticsTracker> tracker() const;
    bool hasTagManager() const;
    std::shared_ptr<platform::TagContainer> container() const;
    // The pushes waiting for the tag manager, and how many were dropped for room.
    std::size_t queuedPushCount() const;
    std::size_t droppedPushCount() const;

    // The form fields of the two metrics requests (tests, the tag handler).
    static platform::Value metricsEventFields(const platform::Value& parameters);
    static platform::Value metricsPageviewFields(const platform::Value& parameters);

private:
    void sendScreenView(const std::string& name, const platform::Dictionary& extra);

    mutable std::mutex mutex_;
    std::deque<platform::Value> preInitDataLayerPushes_;
    std::size_t droppedPushes_ = 0;
    std::shared_ptr<platform::AnalyticsTracker> tracker_;
    platform::TagManager* tagManager_ = nullptr;
    std::shared_ptr<platform::TagContainer> container_;
    std::optional<std::string> googleAnalyticsId_;
    std::optional<std::string> googleTagManagerId_;
    bool googleAnalyticsEnabled_ = false;
    bool googleTagManagerEnabled_ = false;
    std::optional<std::string> googleAnalyticsClientId_;
};
