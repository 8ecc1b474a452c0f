/*
 * Follows page views, categorisations and user actions from the hub into the tag manager's data
 * layer or the analytics service. Before the tag manager is on, pushes wait in the hub's bounded
 * queue; startTagManager() applies the settings, opens the container and flushes that queue. Most
 * tests then compare the recorded pushes, where an explicit null clears a key and a missing key
 * leaves the earlier value in place. The cleanup and form-field functions are static and are
 * tested without a start. The last test swaps in the shipped container to see its tags fire.
 */
#include <gtest/gtest.h>

#include "Analytics/GoogleTagHelper.h"
#include "Platform/Core/Console.h"
#include "Platform/Services/AnalyticsService.h"
#include "Analytics/AnalyticsFixture.h"

using platform::Value;

namespace {

class GoogleTagHelperTest : public analyticstest::AnalyticsTest {};

// Builds a metric push. A nil action or label leaves its key out, while an explicit null is stored
// as a value, so the cleanup table can tell the two apart.
Value metric(const std::string& category, const Value& action, const Value& label) {
    Value d = Value::dictionary({{"event", "metric"}, {"metrics_event_category", category}});
    if (!action.isNil()) d.setObject("metrics_event_action", action);
    if (!label.isNil()) d.setObject("metrics_event_label", label);
    return d;
}

std::shared_ptr<KVTCategory> category(const std::string& id, const std::string& name) {
    auto c = std::make_shared<KVTCategory>();
    c->id = id;
    c->name = name;
    return c;
}

} // namespace

TEST_F(GoogleTagHelperTest, PushesWaitForTheTagManagerAndFlushAfterTheAnalyticsId) {
    // Both calls come before the start, so they land in the hub's queue and the data layer stays
    // empty.
    hub->dataLayerPush(Value::dictionary({{"event", "metric"}, {"n", 1}}));
    hub->setCustomDimension("customer_id", Value("42"));
    EXPECT_TRUE(pushes().empty());
    EXPECT_EQ(hub->queuedPushCount(), 2u);
    EXPECT_FALSE(hub->previewContainer("kvtapp://preview/?id=GTM-KVT0001")); // no tag manager at launch

    startTagManager();
    // The analytics id has to be first, so that queued pushes are processed with it already known.
    // The queued ones follow in their original order, and the property name comes last because it
    // is read from the opened container.
    const auto p = pushes();
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p[0], Value::dictionary({{"google_analytics_id", "UA-0000001-7"}}));
    EXPECT_EQ(p[1].objectForKey("n").integerValue(), 1);
    EXPECT_EQ(p[2], Value::dictionary({{"customer_id", "42"}}));
    EXPECT_EQ(hub->queuedPushCount(), 0u);
    // The container opened: its property name, then later pushes go straight in.
    ASSERT_EQ(p.size(), 4u);
    // The text comes from the fixture's quiet container, which maps the analytics id to this name.
    EXPECT_EQ(p[3], Value::dictionary({{"google_analytics_property_name", "KVT Tablet"}}));
    // A nil value is pushed as an explicit null under the key. Leaving the key out would keep the
    // old customer id in the data layer.
    hub->setCustomDimension("customer_id", Value());
    EXPECT_TRUE(lastPush().objectForKey("customer_id").isNull());
    EXPECT_TRUE(hub->previewContainer("kvtapp://preview/?id=GTM-KVT0001"));
}

TEST_F(GoogleTagHelperTest, TagManagerOffKeepsPushesQueuedAndBounded) {
    auto& s = Settings::sharedInstance();
    s.setGoogleAnalyticsId("UA-0000001-7");
    s.setGoogleAnalyticsEnabled(true);
    // The tag manager has not been enabled, so this starts analytics alone and the pushes below
    // stay in the queue.
    hub->initGtm();
    // Five more than the queue holds. The values 0 to 4 are dropped as the oldest, and 5 up to
    // total - 1 remain.
    const std::size_t total = GoogleTagHelper::kMaxQueuedPushes + 5;
    for (std::size_t i = 0; i < total; ++i) hub->dataLayerPush(Value::dictionary({{"n", static_cast<long long>(i)}}));
    EXPECT_TRUE(pushes().empty());
    EXPECT_TRUE(platform::TagManager::shared().recorder().records().empty());
    EXPECT_EQ(hub->queuedPushCount(), GoogleTagHelper::kMaxQueuedPushes);
    EXPECT_EQ(hub->droppedPushCount(), 5u);
    ASSERT_TRUE(hub->googleAnalyticsClientId()); // analytics alone gives the client id

    // A later answer turns it on: the newest pushes arrive, oldest first.
    startTagManager();
    const auto p = pushes();
    ASSERT_GE(p.size(), 1 + GoogleTagHelper::kMaxQueuedPushes);
    // Index 0 is the analytics id, so the oldest surviving push, 5, is at index 1 and the newest
    // at index kMaxQueuedPushes.
    EXPECT_EQ(p[1].objectForKey("n").integerValue(), 5);
    EXPECT_EQ(p[GoogleTagHelper::kMaxQueuedPushes].objectForKey("n").integerValue(), static_cast<long long>(total - 1));
}

TEST_F(GoogleTagHelperTest, ClientIdExistsWhenOnlyTheTagManagerIsOn) {
    EXPECT_FALSE(hub->googleAnalyticsClientId());
    // With analytics off there is no tracker, yet the client id must still be available once the
    // tag manager runs.
    startTagManager(/*analytics=*/false);
    auto cid = hub->googleAnalyticsClientId();
    ASSERT_TRUE(cid);
    EXPECT_EQ(cid->size(), 36u);
    EXPECT_FALSE(hub->tracker());
}

TEST_F(GoogleTagHelperTest, CleanupOfRECategories) {
    struct Case {
        Value in;
        Value action, label; // expected; nil: absent
    };
    // Cleanup depends on the category beginning with RE: in upper case; the re: row stays
    // untouched. Action and label are lower-cased and lose spaces and punctuation, but accented
    // letters survive, as in crèmebrûléeétoile. An absent action stays absent, and null or a
    // number passes through as it is.
    const std::vector<Case> cases = {
        {metric("RE:gridfilter", "Sort By", "Price: Low-High"), "sortby", "pricelowhigh"},
        {metric("re:gridfilter", "Sort By", "Price: Low-High"), "Sort By", "Price: Low-High"},
        {metric("RE:video", "product", "NA"), "product", "na"},
        {metric("RE:menu", Value(), "Crème Brûlée: Étoile!"), Value(), "crèmebrûléeétoile"},
        {metric("PT:Grid|SF:None", "D:None|C:None", "SC:None|B:None"), "D:None|C:None", "SC:None|B:None"},
        {metric("RE:x", Value::null(), Value(5)), Value::null(), Value(5)}, // only text is cleaned
    };
    for (const auto& c : cases) {
        const Value out = GoogleTagHelper::cleanupData(c.in);
        SCOPED_TRACE(c.in.description());
        EXPECT_EQ(out.objectForKey("metrics_event_action"), c.action);
        EXPECT_EQ(out.objectForKey("metrics_event_label"), c.label);
        EXPECT_EQ(out.objectForKey("metrics_event_category"), c.in.objectForKey("metrics_event_category"));
    }
    // The caller's dictionary is not changed.
    Value original = metric("RE:gridfilter", "Sort By", "X");
    // The result is ignored on purpose: the check below is that cleaning works on a copy and
    // leaves the argument alone.
    GoogleTagHelper::cleanupData(original);
    EXPECT_EQ(original.objectForKey("metrics_event_action").asString(), "Sort By");
}

TEST_F(GoogleTagHelperTest, PageViewsPushTheViewThenTheCampaignReset) {
    startTagManager();
    // Starting has already pushed the analytics id and the property name, so the positions below
    // are counted from here.
    const std::size_t before = pushes().size();
    // Four calls give four pushes: the first two add a view and a campaign reset each, while the
    // view controller name and the missing name add nothing.
    hub->trackPageView(std::string("Grid"), std::string("Rings"));
    hub->trackPageView(std::string("Home"), std::string("Home"));
    hub->trackPageView(std::string("Grid"), std::string("AccountViewController"));
    hub->trackPageView(std::string("Grid"), std::nullopt);
    const auto p = pushes();
    ASSERT_EQ(p.size(), before + 4);

    const Value category = p[before];
    // Three filled keys and the six nulls checked below.
    EXPECT_EQ(category.count(), 9u);
    EXPECT_EQ(category.objectForKey("event").asString(), "openScreen");
    EXPECT_EQ(category.objectForKey("page_type").asString(), "Grid");
    EXPECT_EQ(category.objectForKey("page_name").asString(), "Rings");
    for (const char* k : {"product_primary_category_id", "product_brand_id", "metrics_event_category",
                          "metrics_event_action", "metrics_event_label", "metrics_event_is_non_interaction"})
        EXPECT_TRUE(category.objectForKey(k).isNull()) << k;
    // Tests that the key is missing, not that it is null. A null here would erase the storefront
    // name that a categorisation had put into the data layer.
    EXPECT_FALSE(category.asDictionary().contains("storefront_name"));

    // The second push of a page view. It sets the campaign keys to null after the view itself has
    // gone out, so that the view can still carry the campaign and the next one does not.
    const Value reset = p[before + 1];
    EXPECT_EQ(reset.asDictionary().keys(),
              (std::vector<std::string>{"cm_mmca1", "cm_mmca2", "cm_mmca3", "cm_mmca4", "cm_mmca5", "cm_mmc",
                                        "campaignName", "campaignMedium", "campaignSource"}));
    for (const auto& [k, v] : reset.asDictionary()) EXPECT_TRUE(v.isNull()) << k;

    const Value other = p[before + 2];
    // The nine keys of a category view plus the five names, which are null because Home is not a
    // category page.
    EXPECT_EQ(other.count(), 14u);
    for (const char* k : {"storefront_name", "department_name", "category_name", "subcategory_name", "product_brand_name"})
        EXPECT_TRUE(other.objectForKey(k).isNull()) << k;
    // Tag manager on: no direct screen hit.
    EXPECT_TRUE(platform::AnalyticsService::shared().sentHits().empty());
}

TEST_F(GoogleTagHelperTest, PageViewWithAnalyticsOnlySendsAScreenHitAndQueuesThePush) {
    auto& s = Settings::sharedInstance();
    s.setGoogleAnalyticsId("UA-0000001-7");
    s.setGoogleAnalyticsEnabled(true);
    hub->initGtm();
    // Without a tag manager the view is sent directly as a screen hit and its two pushes, view and
    // campaign reset, are queued as well.
    hub->trackPageView(std::string("Grid"), std::string("Rings"));
    const auto hits = platform::AnalyticsService::shared().sentHits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].objectForKey("&t").asString(), "screenview");
    EXPECT_EQ(hits[0].objectForKey("&cd").asString(), "Rings");
    EXPECT_EQ(hub->queuedPushCount(), 2u);

    // A view controller name is ignored on both paths: no further hit and no further queued push.
    hub->trackPageView(std::string("Grid"), std::string("WatchTableViewController"));
    EXPECT_EQ(platform::AnalyticsService::shared().sentHits().size(), 1u);
    EXPECT_EQ(hub->queuedPushCount(), 2u);

    // Hands over the hit that was sent but not yet dispatched.
    hub->GIAWhenAppTerminates();
    EXPECT_EQ(platform::AnalyticsService::shared().dispatchedHits().size(), 1u);
    EXPECT_EQ(platform::AnalyticsService::shared().dispatchInterval(), 20.0);
}

TEST_F(GoogleTagHelperTest, CategorisationTable) {
    startTagManager();
    struct Case {
        // The chain runs from the top level down and fills SF, D, C and SC in that order. Missing
        // levels read None, and the brand fills B independently of the chain.
        std::optional<std::string> type, name;
        KVTList<std::shared_ptr<KVTCategory>> chain;
        std::shared_ptr<KVTCategory> brand;
        const char *category, *action, *label; // nullptr: nothing pushed
    };
    // Some rows expect no push: with the same {} chain, a page named Home is categorised and one
    // named Home Page is not, and an empty type is skipped even with a chain. The last row has
    // five levels, of which the fifth is ignored.
    const std::vector<Case> cases = {
        {"Grid", "Rings", {category("10", "Jewelry"), category("11", "Rings")}, nullptr, "PT:Grid|SF:Jewelry",
         "D:Rings|C:None", "SC:None|B:None"},
        {"Home", "Home Page", {}, nullptr, nullptr, nullptr, nullptr},
        {"Home", "Home", {}, nullptr, "PT:Home|SF:None", "D:None|C:None", "SC:None|B:None"},
        {"", "Rings", {category("10", "Jewelry")}, nullptr, nullptr, nullptr, nullptr},
        {"Category", "Tops", KVTList<std::shared_ptr<KVTCategory>>::emptyList(), category("7", "Brand X"),
         "PT:Category|SF:None", "D:None|C:None", "SC:None|B:Brand X"},
        {"SubCategory", "Hoops",
         {category("1", "Jewelry"), category("2", "Rings"), category("3", "Bands"), category("4", "Hoops"),
          category("5", "Extra")},
         nullptr, "PT:SubCategory|SF:Jewelry", "D:Rings|C:Bands", "SC:Hoops|B:None"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or("(none)"));
        const std::size_t before = pushes().size();
        hub->trackPageCategorization(c.type, c.name, c.chain, c.brand);
        if (!c.category) {
            // Compares counts, since the last push would still be that of an earlier row.
            EXPECT_EQ(pushes().size(), before);
            continue;
        }
        ASSERT_EQ(pushes().size(), before + 1);
        const Value p = lastPush();
        EXPECT_EQ(p.count(), 14u);
        EXPECT_EQ(p.objectForKey("metrics_event_category").asString(), c.category);
        EXPECT_EQ(p.objectForKey("metrics_event_action").asString(), c.action);
        EXPECT_EQ(p.objectForKey("metrics_event_label").asString(), c.label);
        EXPECT_EQ(p.objectForKey("metrics_event_is_non_interaction"), Value(1));
        EXPECT_FALSE(p.asDictionary().contains("metrics_event_value"));
    }
    // The first case in detail.
    hub->trackPageCategorization(std::string("Grid"), std::string("Rings"), {category("10", "Jewelry"), category("11", "Rings")},
                                 nullptr);
    // Missing levels appear as None in the event texts but as null under their own keys. The
    // primary category id is that of the deepest level, 11 for Rings, not of the storefront.
    const Value p = lastPush();
    EXPECT_EQ(p.objectForKey("storefront_name").asString(), "Jewelry");
    EXPECT_EQ(p.objectForKey("department_name").asString(), "Rings");
    EXPECT_TRUE(p.objectForKey("category_name").isNull());
    EXPECT_TRUE(p.objectForKey("subcategory_name").isNull());
    EXPECT_EQ(p.objectForKey("product_primary_category_id").asString(), "11");
    EXPECT_TRUE(p.objectForKey("product_brand_id").isNull());
    // A category page view keeps the names; any other clears them.
    hub->trackPageView(std::string("Grid"), std::string("Rings"));
    // Reads the merged state of the data layer and not the last push, because the question is
    // which earlier values survive. The Grid view omits the name keys, so Jewelry stays; the
    // Product view pushes nulls, and the key is then gone.
    EXPECT_EQ(platform::TagManager::shared().dataLayer().get("storefront_name").asString(), "Jewelry");
    hub->trackPageView(std::string("Product"), std::string("Ring 1"));
    EXPECT_TRUE(platform::TagManager::shared().dataLayer().get("storefront_name").isNil());
}

TEST_F(GoogleTagHelperTest, ActionPushes) {
    startTagManager();
    // The kind number selects the category: 1 is product, 0 is brand, and the unlisted 9 below
    // becomes unknown. The item id is pushed as text in the label and the flag as "1" or "0". A
    // nil brand id is pushed as null, so that an older one does not linger.
    hub->trackFavorite(1, 12345, true, Value("11"), Value());
    EXPECT_EQ(lastPush(), Value::dictionary({{"event", "metric"},
                                             {"metrics_event_category", "product"},
                                             {"metrics_event_action", "togglefavorite"},
                                             {"metrics_event_label", "12345"},
                                             {"metrics_event_value", "1"},
                                             {"metrics_event_is_non_interaction", 0},
                                             {"product_primary_category_id", "11"},
                                             {"product_brand_id", Value::null()}}));
    hub->trackFavorite(0, -7, false, Value(), Value("3"));
    EXPECT_EQ(lastPush().objectForKey("metrics_event_category").asString(), "brand");
    EXPECT_EQ(lastPush().objectForKey("metrics_event_label").asString(), "-7");
    EXPECT_EQ(lastPush().objectForKey("metrics_event_value").asString(), "0");
    hub->trackFavorite(9, 1, false, Value(), Value());
    EXPECT_EQ(lastPush().objectForKey("metrics_event_category").asString(), "unknown");

    // Label and value are filled with an empty text and "0" instead of being left out, which
    // overwrites those of an earlier metric push.
    hub->trackRateKVT("Rate This App", "No Thanks");
    EXPECT_EQ(lastPush(), Value::dictionary({{"event", "metric"},
                                             {"metrics_event_category", "Rate This App"},
                                             {"metrics_event_action", "No Thanks"},
                                             {"metrics_event_label", ""},
                                             {"metrics_event_value", "0"},
                                             {"metrics_event_is_non_interaction", 0}}));

    hub->setCampaignData("push", "mobile", "12:7");
    EXPECT_EQ(lastPush(), Value::dictionary(
                              {{"campaignSource", "push"}, {"campaignMedium", "mobile"}, {"campaignName", "12:7"}}));
    // The next page view clears the campaign again.
    hub->trackPageView(std::string("Home"), std::string("Home"));
    // The campaign reset that follows the view has replaced the name with null, and the data layer
    // reports such a key as nil.
    EXPECT_TRUE(platform::TagManager::shared().dataLayer().get("campaignName").isNil());
}

TEST_F(GoogleTagHelperTest, CampaignHitCarriesTheLinkCampaign) {
    startTagManager();
    // Unlike a page view, this sends a hit to the analytics service even with the tag manager on.
    // The campaign is taken from the link's cm_mmc parameter, and the second argument becomes the
    // screen name.
    hub->trackCampaign("kvtapp://shop/rings?cm_mmc=email-_-spring", std::string("DEEPLINK|SHOP|rings"));
    const auto hits = platform::AnalyticsService::shared().sentHits();
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].objectForKey("&cd").asString(), "DEEPLINK|SHOP|rings");
    EXPECT_EQ(hits[0].objectForKey("&campaign").objectForKey("cm_mmc").asString(), "email-_-spring");
    EXPECT_TRUE(hub->tracker()->allowIDFACollection());
}

TEST_F(GoogleTagHelperTest, MetricsFormFields) {
    // Missing fields get fixed defaults: unknown for category and action, "0" for label and value.
    // The optional fields are a JSON text in which both ids are present, with null for a missing
    // one.
    EXPECT_EQ(GoogleTagHelper::metricsEventFields(Value::dictionary()),
              Value::dictionary({{"category", "unknown"},
                                 {"action", "unknown"},
                                 {"label", "0"},
                                 {"value", "0"},
                                 {"optFieldsJson", R"({"product_brand_id":null,"product_primary_category_id":null})"}}));
    // A label that is present but empty stays empty; the default "0" replaces only a missing one.
    EXPECT_EQ(GoogleTagHelper::metricsEventFields(Value::dictionary({{"metrics_event_category", "RE:menu"},
                                                                      {"metrics_event_label", ""},
                                                                      {"product_primary_category_id", "11"}})),
              Value::dictionary({{"category", "RE:menu"},
                                 {"action", "unknown"},
                                 {"label", ""},
                                 {"value", "0"},
                                 {"optFieldsJson", R"({"product_brand_id":null,"product_primary_category_id":"11"})"}}));
    EXPECT_EQ(GoogleTagHelper::metricsPageviewFields(Value::dictionary({{"page_name", "Home"}})),
              Value::dictionary({{"pageType", "unknown"},
                                 {"pageName", "Home"},
                                 {"optFieldsJson", R"({"product_brand_id":null,"product_primary_category_id":null})"}}));
}

TEST_F(GoogleTagHelperTest, ContainerFiresTheMetricsTagsOnActionsAndPageViews) {
    auto& tm = platform::TagManager::shared();
    // Removes the quiet container of the fixture. It has to happen before the start below, which
    // opens the container.
    tm.setContainerConfiguration(std::nullopt); // the shipped container
    platform::ConsoleCapture console;
    startTagManager();
    EXPECT_EQ(tm.recorder().count("registerFunctionCallTagHandler"), 2u);
    hub->trackRateKVT("Rate This App", "Rate KVT");
    hub->trackPageView(std::string("Home"), std::string("Home"));
    // Tags fire in the tag manager's own time, so its records are complete only after this wait.
    tm.waitUntilIdle();
    const auto fired = tm.recorder().details("fireFunctionCallTag");
    // The start, the metric and the two pushes of the page view together fire two tags: one for
    // the metric event and one for the view. The campaign reset fires none.
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].objectForKey("tag").asString(), "kvtMetricsEvent");
    EXPECT_EQ(fired[0].objectForKey("parameters").objectForKey("metrics_event_action").asString(), "Rate KVT");
    EXPECT_EQ(fired[1].objectForKey("tag").asString(), "kvtMetricsPageview");
    // The null product ids of the push are not passed on as parameters.
    EXPECT_EQ(fired[1].objectForKey("parameters"),
              Value::dictionary({{"page_type", "Home"}, {"page_name", "Home"}}));

    // A second settings answer reopens the same container: one post per push still.
    hub->initGtm();
    tm.waitUntilIdle();
    loop().runUntilIdle();
    EXPECT_EQ(tm.openContainers().size(), 1u);
    hub->trackRateKVT("Rate This App", "Remind me later");
    tm.waitUntilIdle();
    // Two from before plus one. A container opened twice would have fired the last push twice and
    // given 4.
    EXPECT_EQ(tm.recorder().count("fireFunctionCallTag"), 3u);

    // Without an API server every post fails; wait for them to finish.
    EXPECT_TRUE(loop().runUntil([&] { return console.countContaining("API failed Error") == 3; }));
}
