/*
 * Turns app events into tag manager data-layer pushes, and into direct analytics hits where a
 * tracker exists. Tracking calls build a dictionary and hand it to dataLayerPush, which cleans it
 * and either pushes it or queues it while no tag manager is set. initGtm copies the settings,
 * creates the tracker, opens the container and replays that queue. Once the container arrives, it
 * calls back through execute, which posts the metrics to the API. The settings copies, tracker,
 * container and queue are shared between threads under mutex_, which is released before calls into
 * the analytics and tag manager services.
 */
#include "Analytics/GoogleTagHelper.h"

#include <nlohmann/json.hpp>

#include "Analytics/AnalyticsText.h"
#include "Foundation/Helpers.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/Settings.h"
#include "Platform/Core/Guarded.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/ValueJson.h"
#include "Platform/Services/ServiceRecorder.h"

using platform::Dictionary;
using platform::Value;

namespace {

// Allocated once and never destroyed, so a call arriving while the process exits still finds a
// live slot.
platform::Guarded<std::shared_ptr<GoogleTagHelper>>& sharedSlot() {
    static auto* slot = new platform::Guarded<std::shared_ptr<GoogleTagHelper>>();
    return *slot;
}

// An absent value becomes an explicit null, so the key still goes into the push and overwrites
// what an earlier push left in the data layer. Leaving the key out would keep the old value.
Value textOrNull(const std::optional<std::string>& s) { return s ? Value(*s) : Value::null(); }
Value objectOrNull(const Value& v) { return v.isNil() ? Value::null() : v; }

// A tag parameter as form text; nullopt when the tag manager handed none.
std::optional<std::string> parameterText(const Value& parameters, const char* key) {
    // Text is taken as it is; any other value falls back to its description. An empty string
    // therefore stays empty and does not trigger the callers' value_or defaults.
    const Value v = parameters.objectOrNilForKey(key);
    if (v.isNil()) return std::nullopt;
    if (auto s = v.stringValue()) return s;
    return v.description();
}

// Both keys are written even when the parameter is absent. With neither given, the result is
// {"product_brand_id":null,"product_primary_category_id":null}. It travels as one text field
// inside the form.
std::string optFieldsJson(const Value& parameters) {
    nlohmann::json o = nlohmann::json::object();
    for (const char* key : {"product_brand_id", "product_primary_category_id"}) {
        const Value v = parameters.objectOrNilForKey(key);
        o[key] = v.isNil() ? nlohmann::json(nullptr) : platform::toJson(v);
    }
    // The replace handler swaps invalid UTF-8 for the replacement character; the default handler
    // would throw out of the tag callback.
    return o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Fire and forget: the empty completion handler ignores the answer, so a failed post is not
// repeated from here. Path and fields are captured by value because the lambda runs after this
// function has returned.
void postMetrics(const std::string& path, Value fields) {
    static auto* traffic = new platform::ServiceRecorder("metrics"); // lives for the process
    traffic->record(path, fields);
    // The tag manager calls from its own thread; the request starts from the main loop.
    platform::RunLoop::main().post([path, fields]() {
        KVTNetworkingManager::request(path, "POST", fields, false, true,
                                      [](const auto&, const Value&, const auto&) {});
    });
}

// Keys that trackPageView sets to null after each screen it reports. A new campaign key that must
// not leak into later screens belongs in this list.
const char* const kCampaignKeys[] = {"cm_mmca1", "cm_mmca2",     "cm_mmca3",       "cm_mmca4",      "cm_mmca5",
                                     "cm_mmc",   "campaignName", "campaignMedium", "campaignSource"};

} // namespace

// The helper has to be owned by a shared_ptr, since initGtm and containerAvailable use
// weak_from_this to hand out callbacks.
void GoogleTagHelper::setShared(std::shared_ptr<GoogleTagHelper> helper) {
    sharedSlot().set(std::move(helper));
}

// Null until setShared has been called, so callers must check the result.
std::shared_ptr<GoogleTagHelper> GoogleTagHelper::shared() {
    return sharedSlot().get();
}

// Settings are read before the lock is taken and stored together under it, so another thread sees
// either the old or the new set. The rest works from the local copies. The lock is then taken only
// for short assignments, because mutex_ is not recursive and the getters take it too.
void GoogleTagHelper::initGtm() {
    auto& settings = Settings::sharedInstance();
    const auto analyticsId = settings.googleAnalyticsId();
    const bool tagManagerEnabled = settings.googleTagManagerEnabled();
    const auto tagManagerId = settings.googleTagManagerId();
    const bool analyticsEnabled = settings.googleAnalyticsEnabled();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        googleAnalyticsId_ = analyticsId;
        googleTagManagerEnabled_ = tagManagerEnabled;
        googleTagManagerId_ = tagManagerId;
        googleAnalyticsEnabled_ = analyticsEnabled;
    }
    auto& analytics = platform::AnalyticsService::shared();
    // No property id: there is no tracker to ask (the client id stays as it was).
    const bool haveId = analyticsId && !analyticsId->empty();

    // The tracker is kept only when analytics is enabled and the property id is not empty. Without
    // it, sendScreenView and trackCampaign send nothing.
    if (analyticsEnabled) {
        // The interval is in seconds: hits are collected and sent in batches rather than one by
        // one.
        analytics.setDispatchInterval(20.0);
        if (haveId) {
            auto tracker = analytics.trackerWithTrackingId(*analyticsId);
            auto cid = tracker->get(platform::kAnalyticsClientIdField);
            std::lock_guard<std::mutex> lock(mutex_);
            tracker_ = tracker;
            googleAnalyticsClientId_ = cid;
        }
    }
    if (!tagManagerEnabled) return;

    if (haveId) {
        // Not kept as the tracker: the client id exists whenever either service is on.
        auto cid = analytics.trackerWithTrackingId(*analyticsId)->get(platform::kAnalyticsClientIdField);
        std::lock_guard<std::mutex> lock(mutex_);
        googleAnalyticsClientId_ = cid;
    }
    auto& tagManager = platform::TagManager::shared();
    std::deque<Value> queued;
    {
        // Setting the tag manager and emptying the queue happen under one lock. A concurrent
        // dataLayerPush either queues before the swap and is replayed below, or sees the tag
        // manager and pushes directly; no push can be stranded in the queue.
        std::lock_guard<std::mutex> lock(mutex_);
        tagManager_ = &tagManager;
        queued.swap(preInitDataLayerPushes_);
    }
    tagManager.openContainer(tagManagerId.value_or(""), platform::TagManager::OpenType::PreferNonDefault, std::nullopt,
                             weak_from_this());
    // Pushed ahead of the queued entries, so that events recorded before start-up are replayed
    // with the property id already in the data layer. The queue is then replayed oldest first.
    tagManager.dataLayer().push("google_analytics_id", textOrNull(analyticsId));
    for (const auto& push : queued) tagManager.dataLayer().push(push);
}

// The work is posted to the main loop with a weak reference, so a pending callback does not keep
// the helper alive. If the helper is gone by then, or the container is null, nothing is stored or
// registered.
void GoogleTagHelper::containerAvailable(std::shared_ptr<platform::TagContainer> container) {
    std::weak_ptr<GoogleTagHelper> weak = weak_from_this();
    platform::RunLoop::main().post([weak, container]() {
        auto self = weak.lock();
        if (!self || !container) return;
        platform::TagManager* tagManager;
        std::optional<std::string> analyticsId;
        {
            std::lock_guard<std::mutex> lock(self->mutex_);
            self->container_ = container;
            tagManager = self->tagManager_;
            analyticsId = self->googleAnalyticsId_;
        }
        // The container is used as a lookup table here: the property id is the key and the
        // property's readable name the value. The name is pushed only when the container has an
        // entry for that id.
        if (analyticsId)
            if (auto property = container->stringForKey(*analyticsId); property && tagManager)
                tagManager->dataLayer().push("google_analytics_property_name", *property);
        // These two names must match the ones compared in execute; a tag registered under another
        // name would be ignored there.
        container->registerFunctionCallTagHandler("kvtMetricsEvent", weak);
        container->registerFunctionCallTagHandler("kvtMetricsPageview", weak);
    });
}

// Returns false until initGtm has run with the tag manager enabled.
bool GoogleTagHelper::previewContainer(const std::string& url) {
    platform::TagManager* tagManager;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tagManager = tagManager_;
    }
    return tagManager ? tagManager->previewWithURL(url) : false;
}

// A nil value is pushed as null, which clears the dimension for later events.
void GoogleTagHelper::setCustomDimension(const std::string& key, const Value& value) {
    Dictionary d;
    d.set(key, objectOrNull(value));
    dataLayerPush(Value(std::move(d)));
}

// Call this before trackPageView: the values are still in the data layer for that screen's
// openScreen event and are cleared straight after it. A missing argument clears its key.
void GoogleTagHelper::setCampaignData(const std::optional<std::string>& source, const std::optional<std::string>& medium,
                                      const std::optional<std::string>& name) {
    dataLayerPush(Value::dictionary(
        {{"campaignSource", textOrNull(source)}, {"campaignMedium", textOrNull(medium)}, {"campaignName", textOrNull(name)}}));
}

// The screen name is set on the tracker, not on the single hit, so it also applies to later hits
// until another one replaces it.
void GoogleTagHelper::sendScreenView(const std::string& name, const Dictionary& extra) {
    auto t = tracker();
    if (!t) return;
    t->set(platform::kAnalyticsScreenNameField, name);
    t->send(platform::AnalyticsHitBuilder::merge(platform::AnalyticsHitBuilder::screenView(), extra));
}

void GoogleTagHelper::trackCampaign(const std::string& url, const std::optional<std::string>& screenName) {
    if (auto t = tracker()) t->setAllowIDFACollection(true);
    const Dictionary campaign = platform::AnalyticsHitBuilder::campaignParametersFromURL(url);
    if (!googleAnalyticsEnabled()) return;
    auto t = tracker();
    if (!t) return;
    t->set(platform::kAnalyticsScreenNameField, screenName);
    t->send(platform::AnalyticsHitBuilder::merge(platform::AnalyticsHitBuilder::screenView(), campaign));
}

// The comparison is exact and case-sensitive. The answer decides whether trackPageView keeps the
// category names already in the data layer.
bool GoogleTagHelper::isValidScreenType(const std::optional<std::string>& screenType) {
    if (!screenType) return false;
    for (const char* t : {"Grid", "Storefront", "Department", "Category", "SubCategory", "ProductCollection"})
        if (*screenType == t) return true;
    return false;
}

void GoogleTagHelper::trackPageView(const std::optional<std::string>& screenType,
                                    const std::optional<std::string>& screenName) {
    // A substring match, so a longer screen name that contains either controller name is skipped
    // as well. A skipped screen leaves the data layer untouched, campaign values included.
    if (!screenName || screenName->find("WatchTableViewController") != std::string::npos ||
        screenName->find("AccountViewController") != std::string::npos)
        return;
    // The direct hit goes out only while the tag manager is off. With it on, the screen is
    // reported through the openScreen push alone.
    if (googleAnalyticsEnabled() && !googleTagManagerEnabled()) sendScreenView(*screenName, {});

    // The null entries wipe what the last metric event left behind, so that its category, action,
    // label and ids are not attributed to this screen.
    Value view = Value::dictionary({{"event", "openScreen"},
                                    {"page_type", textOrNull(screenType)},
                                    {"page_name", *screenName},
                                    {"product_primary_category_id", Value::null()},
                                    {"product_brand_id", Value::null()},
                                    {"metrics_event_category", Value::null()},
                                    {"metrics_event_action", Value::null()},
                                    {"metrics_event_label", Value::null()},
                                    {"metrics_event_is_non_interaction", Value::null()}});
    // Category names of the last categorisation survive only category screens.
    if (!isValidScreenType(screenType))
        for (const char* key : {"storefront_name", "department_name", "category_name", "subcategory_name",
                                "product_brand_name"})
            view.setObject(key, Value::null());
    dataLayerPush(view);

    // A separate push after openScreen: that event still sees the campaign values, later ones do
    // not. Merging the two would remove the campaign from the very screen it led to.
    Dictionary reset;
    for (const char* key : kCampaignKeys) reset.set(key, Value::null());
    dataLayerPush(Value(std::move(reset)));
}

void GoogleTagHelper::trackRateKVT(const std::string& category, const std::string& action) {
    dataLayerPush(Value::dictionary({{"event", "metric"},
                                     {"metrics_event_category", category},
                                     {"metrics_event_action", action},
                                     {"metrics_event_label", ""},
                                     {"metrics_event_value", "0"},
                                     {"metrics_event_is_non_interaction", 0}}));
}

// Kind 1 with identifier 123 being added gives category "product", label "123" and value "1";
// removing it gives value "0". Kinds other than 0 and 1 are still pushed, as "unknown".
void GoogleTagHelper::trackFavorite(std::uint16_t kind, std::int32_t identifier, bool added, const Value& categoryId,
                                    const Value& brandId) {
    const char* category = kind == 0 ? "brand" : kind == 1 ? "product" : "unknown";
    dataLayerPush(Value::dictionary({{"event", "metric"},
                                     {"metrics_event_category", category},
                                     {"metrics_event_action", "togglefavorite"},
                                     {"metrics_event_label", std::to_string(identifier)},
                                     {"metrics_event_value", added ? "1" : "0"},
                                     {"metrics_event_is_non_interaction", 0},
                                     {"product_primary_category_id", objectOrNull(categoryId)},
                                     {"product_brand_id", objectOrNull(brandId)}}));
}

void GoogleTagHelper::trackPageCategorization(const std::optional<std::string>& pageType,
                                              const std::optional<std::string>& pageName,
                                              const KVTList<std::shared_ptr<KVTCategory>>& categories,
                                              const std::shared_ptr<KVTCategory>& brand) {
    // "Home" is reported even without a page type or categories. An absent page name counts as not
    // Home, so it needs a page type and at least one category or a brand.
    if (pageName != "Home") {
        if (!pageType || pageType->empty()) return;
        if (categories.empty() && !brand) return;
    }
    // The position in the list is the level: 0 storefront, 1 department, 2 category, 3
    // subcategory. Paths are often shorter than four levels, so this counts on at() giving null
    // past the end.
    auto nameAt = [&](std::size_t i) -> std::optional<std::string> {
        auto c = categories.at(i);
        return c ? c->name : std::nullopt;
    };
    const auto storefront = nameAt(0), department = nameAt(1), category = nameAt(2), subcategory = nameAt(3);
    const std::optional<std::string> brandName = brand ? brand->name : std::nullopt;
    const std::optional<std::string> brandId = brand ? brand->id : std::nullopt;
    // The id comes from the deepest category, whatever its level: with two categories it is the
    // department's id.
    const auto last = categories.last();
    const std::optional<std::string> lastId = last ? last->id : std::nullopt;
    auto part = [](const std::optional<std::string>& s) { return s ? *s : std::string("None"); };

    // Missing parts read "None" in the joined texts but are null under their own keys. Page type
    // "Grid" with storefront "Shoes", department "Women" and no brand gives "PT:Grid|SF:Shoes",
    // "D:Women|C:None" and "SC:None|B:None".
    dataLayerPush(Value::dictionary({{"event", "metric"},
                                     {"metrics_event_category", "PT:" + part(pageType) + "|SF:" + part(storefront)},
                                     {"metrics_event_action", "D:" + part(department) + "|C:" + part(category)},
                                     {"metrics_event_label", "SC:" + part(subcategory) + "|B:" + part(brandName)},
                                     {"metrics_event_is_non_interaction", 1},
                                     {"page_type", textOrNull(pageType)},
                                     {"page_name", textOrNull(pageName)},
                                     {"product_primary_category_id", textOrNull(lastId)},
                                     {"product_brand_id", textOrNull(brandId)},
                                     {"storefront_name", textOrNull(storefront)},
                                     {"department_name", textOrNull(department)},
                                     {"category_name", textOrNull(category)},
                                     {"subcategory_name", textOrNull(subcategory)},
                                     {"product_brand_name", textOrNull(brandName)}}));
}

// Anything but a dictionary is dropped silently. Cleaning comes before the branch, so queued
// entries are already clean when initGtm replays them.
void GoogleTagHelper::dataLayerPush(const Value& dictionary) {
    if (!dictionary.isDictionary()) return;
    Value cleaned = cleanupData(dictionary);
    platform::TagManager* tagManager;
    {
        // The check and the queueing share one lock; otherwise initGtm could empty the queue in
        // between and the entry would wait there unsent. The push itself runs after the lock is
        // released.
        std::lock_guard<std::mutex> lock(mutex_);
        tagManager = tagManager_;
        if (!tagManager) {
            // Nothing takes these until a settings answer turns the tag manager
            // on, which may never happen: keep the newest only.
            if (preInitDataLayerPushes_.size() >= kMaxQueuedPushes) {
                preInitDataLayerPushes_.pop_front();
                ++droppedPushes_;
            }
            preInitDataLayerPushes_.push_back(cleaned);
            return;
        }
    }
    tagManager->dataLayer().push(cleaned);
}

// Only events whose category starts with "RE:" are changed: label and action are reduced by
// returnAlphaNumeric and lowercased, while the category stays as it is. Values that are not
// strings pass through. The caller's dictionary is not modified, because the new texts are set on
// the copy.
Value GoogleTagHelper::cleanupData(const Value& dictionary) {
    Value copy(dictionary.asDictionary()); // a new dictionary sharing the values
    const Value category = copy.objectForKey("metrics_event_category");
    if (category.isString() && category.asString().starts_with("RE:")) {
        for (const char* key : {"metrics_event_label", "metrics_event_action"}) {
            const Value v = copy.objectForKey(key);
            if (v.isString()) copy.setObject(key, analyticstext::lowercase(Helpers::returnAlphaNumeric(v.asString())));
        }
    }
    return copy;
}

// Asks for collected hits to be sent now instead of at the next dispatch interval. The completion
// result is ignored.
void GoogleTagHelper::GIAWhenAppTerminates() {
    if (!googleAnalyticsEnabled()) return;
    auto& analytics = platform::AnalyticsService::shared();
    analytics.dispatch();
    analytics.dispatchWithCompletion([](bool) {});
}

// Defaults apply only to absent parameters. The empty label pushed by trackRateKVT would stay
// empty rather than become "0".
Value GoogleTagHelper::metricsEventFields(const Value& parameters) {
    return Value::dictionary({{"category", parameterText(parameters, "metrics_event_category").value_or("unknown")},
                              {"action", parameterText(parameters, "metrics_event_action").value_or("unknown")},
                              {"label", parameterText(parameters, "metrics_event_label").value_or("0")},
                              {"value", parameterText(parameters, "metrics_event_value").value_or("0")},
                              {"optFieldsJson", optFieldsJson(parameters)}});
}

Value GoogleTagHelper::metricsPageviewFields(const Value& parameters) {
    return Value::dictionary({{"pageType", parameterText(parameters, "page_type").value_or("unknown")},
                              {"pageName", parameterText(parameters, "page_name").value_or("unknown")},
                              {"optFieldsJson", optFieldsJson(parameters)}});
}

// Called back by the container for the tags registered in containerAvailable. Unknown names are
// ignored.
void GoogleTagHelper::execute(const std::string& tagName, const Value& parameters) {
    if (tagName == "kvtMetricsEvent") postMetrics("api/metrics/event", metricsEventFields(parameters));
    else if (tagName == "kvtMetricsPageview") postMetrics("api/metrics/pageview", metricsPageviewFields(parameters));
}

// The getters return copies made under the lock, since initGtm may replace the fields from another
// thread. Two calls in a row can therefore see different settings.
std::optional<std::string> GoogleTagHelper::googleAnalyticsId() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return googleAnalyticsId_;
}
std::optional<std::string> GoogleTagHelper::googleTagManagerId() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return googleTagManagerId_;
}
bool GoogleTagHelper::googleAnalyticsEnabled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return googleAnalyticsEnabled_;
}
bool GoogleTagHelper::googleTagManagerEnabled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return googleTagManagerEnabled_;
}
std::optional<std::string> GoogleTagHelper::googleAnalyticsClientId() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return googleAnalyticsClientId_;
}
// The returned shared_ptr keeps the tracker usable even if initGtm replaces it meanwhile.
std::shared_ptr<platform::AnalyticsTracker> GoogleTagHelper::tracker() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tracker_;
}
// True as soon as initGtm has set the tag manager, which is before the container has arrived.
bool GoogleTagHelper::hasTagManager() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return tagManager_ != nullptr;
}
std::shared_ptr<platform::TagContainer> GoogleTagHelper::container() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return container_;
}
std::size_t GoogleTagHelper::queuedPushCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return preInitDataLayerPushes_.size();
}
// Counts entries pushed out of the full queue. With room for kMaxQueuedPushes, three more pushes
// before initGtm give 3. Replaying the queue does not reset it.
std::size_t GoogleTagHelper::droppedPushCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return droppedPushes_;
}
