/*
 * Reports in-app and inbox actions twice: as a data-layer push through the hub and as a collector
 * link click, whose name is the push category without "RE:". Push campaigns take another path:
 * pushNotication parks the attributes in SharedManager, and setCampaign later turns them into
 * campaign data and clears them.
 */
#include "Analytics/LocalyticsGTM.h"

#include "Analytics/AnalyticsText.h"
#include "Analytics/CoreMetrics.h"
#include "Analytics/GoogleTagHelper.h"
#include "Foundation/URLManager.h"
#include "Shell/SharedManager.h"

using platform::Value;

namespace {

// "%@" of an attribute: text or number as text, "(null)" when missing.
std::string attributeText(const Value& attributes, const char* key) {
    const Value v = attributes.objectOrNilForKey(key);
    if (auto s = v.stringValue()) return *s;
    return v.description();
}

// Lower-cases action and label but sends the category as given. Without a registered hub the push
// is skipped, while the caller's link click still goes out.
void pushEvent(const std::string& category, const std::string& action, const std::string& label) {
    auto hub = GoogleTagHelper::shared();
    if (!hub) return;
    hub->dataLayerPush(Value::dictionary({{"event", "metric"},
                                          {"metrics_event_category", category},
                                          {"metrics_event_action", analyticstext::lowercase(action)},
                                          {"metrics_event_label", analyticstext::lowercase(label)},
                                          {"metrics_event_value", "0"},
                                          {"metrics_event_is_non_interaction", 0}}));
}

void linkClick(const std::string& name, const std::string& sp1, const std::string& sp2, const std::string& sp3) {
    CoreMetrics::throwManualLinkClickTagForPageID("MessageCenter", URLManager::sharedInstance().apiserver(), name, sp1,
                                                  sp2, sp3);
}

} // namespace

void LocalyticsGTM::pushNotication(const Value& attributes) {
    // The deep copy keeps the parked attributes apart from the caller's value until a deep link
    // arrives.
    SharedManager::sharedInstance().setLocalyticsPushAttributes(attributes.deepCopy());
}

void LocalyticsGTM::setCampaign() {
    auto& shared = SharedManager::sharedInstance();
    const Value attributes = shared.localyticsPushAttributes();
    if (attributes.isNilOrNull()) return;
    // A Campaign ID of 12 without a Creative ID gives the campaign name "12:(null)".
    if (auto hub = GoogleTagHelper::shared())
        hub->setCampaignData("push", "mobile",
                             attributeText(attributes, "Campaign ID") + ":" + attributeText(attributes, "Creative ID"));
    // Cleared even when no hub took the campaign, so a later deep link does not pick up this push.
    shared.setLocalyticsPushAttributes(Value());
}

void LocalyticsGTM::inAppMessage(const Value& attributes) {
    const std::string label = attributeText(attributes, "ampCampaignId") + ":" + attributeText(attributes, "ampCampaign");
    // A missing action becomes empty text, and the event is still reported.
    std::string action = attributes.objectOrNilForKey("ampAction").stringValue().value_or("");
    if (analyticstext::equalsIgnoringCase(action, "X")) action = "read"; // the close box
    pushEvent("RE:inapp", action, label);
    // The link click gets action and label in their original case, unlike the push.
    linkClick("inapp", action, label, "NA");
}

void LocalyticsGTM::inboxReadWithCreative() {
    pushEvent("RE:message", "inbox", "read");
    linkClick("message", "inbox", "read", "NA");
}

void LocalyticsGTM::inboxReadWithOutCreative(const std::optional<std::string>& campaignId) {
    // Turns a missing id into text, so both reports carry a label.
    const std::string id = analyticstext::orNull(campaignId);
    pushEvent("RE:message", "inbox", id);
    linkClick("message", "inbox", id, "NA");
}

// Also the target of LocalyticsTagging::tagEvent when the service reports a viewed inbox message.
void LocalyticsGTM::inboxCallToActionButton(const Value& attributes) {
    const std::string label = attributeText(attributes, "Campaign ID") + ":" + attributeText(attributes, "Creative ID");
    pushEvent("RE:message", "inbox", label);
    linkClick("message", "inbox", label, "NA");
}

void LocalyticsGTM::inboxButtonTapped() {
    pushEvent("RE:localytics", "message", "inbox");
    linkClick("localytics", "message", "inbox", "NA");
}
