/*
 * Asks the server for the account status and applies the answer to the app's shared state. Both
 * public polls go through poll, which drops failures and hands a usable answer to applyAnswer
 * before telling the caller, so the caller sees the session already updated. postResponse enters
 * at applyAnswer directly. The one piece of state kept here is the cookie last reported as
 * disputed, which stops a refresh and its new poll from chasing each other.
 */
#include "Account/AccountStatus.h"

#include <optional>
#include <string>

#include "Analytics/GoogleTagHelper.h"
#include "Foundation/CookieHelper.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Model/KVTAccountStatus.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/NotificationCenter.h"
#include "Shell/SharedManager.h"

namespace {

std::string describe(const std::optional<KVTURLResponse>& response) {
    if (!response) return "(null)";
    return "<response: " + response->url + " status " + std::to_string(response->statusCode) + ">";
}

// The sign-in cookie for which a disagreement was last reported.
std::optional<std::string>& refreshedFor() {
    // Empty means no disagreement is on record, and an empty optional differs from any cookie, so
    // the first disagreement gets through.
    static std::optional<std::string> value;
    return value;
}

void applyAnswer(const platform::Value& answer, const std::string& askedWith);

void poll(std::function<void(const platform::Value* answer)> done) {
    // The answer speaks of the sign-in cookie the poll went out with.
    KVTNetworkingManager::request(
        std::string("account/status"), "GET", platform::Value(), true, true,
        [done = std::move(done), askedWith = CookieHelper::getCookie(".A")](
            const std::optional<KVTURLResponse>& response, const platform::Value& answer,
            const std::optional<KVTError>& error) {
            // An answer that arrives without an error but is, say, an array or nil also stops
            // here, so the signed-in flag and the bag count keep their last values.
            if (error || !answer.isDictionary()) {
                // Anything but an object is a failed poll: it changes nothing.
                platform::Console::log("Error: " + (error ? error->description() : std::string("(null)")) + ", " +
                                       describe(response) + ", " + answer.description());
                done(nullptr);
                return;
            }
            applyAnswer(answer, askedWith);
            done(&answer);
        });
}

void applyAnswer(const platform::Value& answer, const std::string& askedWith) {
    // Matters for postResponse, which does not check the answer's type: a non-object acts as an
    // empty one, giving signed out and a bag count of 0.
    const platform::Value dict = answer.isDictionary() ? answer : platform::Value::dictionary();
    const platform::Value custId = dict.objectOrNilForKey("custId");
    if (custId.isString() && !custId.asString().empty())
        if (auto hub = GoogleTagHelper::shared()) hub->setCustomDimension("customer_id", custId);

    auto& shared = SharedManager::sharedInstance();
    const platform::Value custState = dict.objectOrNilForKey("custState");
    // Only the number 2 means signed in. The text "2", a boolean or a missing entry falls to the
    // other branch.
    if (custState.isNumber() && !custState.isBool() && custState.doubleValue() == 2) {
        shared.setIsSignedIn(true);
        refreshedFor().reset();
    } else {
        shared.setIsSignedIn(false);
        // One refresh when the server starts to disagree with a sign-in
        // cookie, not one per answer while it lasts: the refresh polls again.
        // An answer about another cookie (a poll sent before this sign-in)
        // disagrees with nothing.
        if (CookieHelper::signedIn()) {
            const std::string cookie = CookieHelper::getCookie(".A");
            // Three answers in a row disputing cookie X post once: the first stores X, the next
            // two find it stored. A new cookie Y may post again.
            if (cookie == askedWith && refreshedFor() != cookie) {
                // Stored before the post, so an answer applied while the observers run already
                // finds this cookie reported.
                refreshedFor() = cookie;
                platform::NotificationCenter::defaultCenter().post("RefreshTableView");
            }
        } else {
            refreshedFor().reset();
        }
    }

    const platform::Value bagItems = dict.objectOrNilForKey("bagItems");
    // Numbers and text both count, so 3 and "3" give a badge of "3"; a missing or otherwise typed
    // entry gives 0, and the badge is still posted as "0".
    const std::int64_t count = bagItems.isNumber() || bagItems.isString() ? bagItems.integerValue() : 0;
    shared.setBagCount(count);
    platform::Value info = platform::Value::dictionary();
    info.setObject("updateBadge", platform::Value(std::to_string(count)));
    platform::NotificationCenter::defaultCenter().post("updateBadge", platform::Value(), info);
}

} // namespace

void AccountStatus::details() {
    poll([](const platform::Value*) {});
}

void AccountStatus::getAccountStatus(std::function<void(std::shared_ptr<KVTAccountStatus>)> block) {
    poll([block = std::move(block)](const platform::Value* answer) {
        // Without a block the poll has still been applied; just the record is left unbuilt.
        if (!block) return;
        if (!answer) {
            block(nullptr);
            return;
        }
        auto status = std::make_shared<KVTAccountStatus>();
        status->initWithDictionary(*answer);
        block(status);
    });
}

void AccountStatus::resetRefreshState() { refreshedFor().reset(); }

// No request went out, so the current cookie stands in for the one asked with, and the answer
// counts as being about the present sign-in.
void AccountStatus::postResponse(const platform::Value& answer) { applyAnswer(answer, CookieHelper::getCookie(".A")); }
