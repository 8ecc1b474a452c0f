#include "Account/AccountStatus.h"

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

void poll(std::function<void(const platform::Value* answer)> done) {
    KVTNetworkingManager::request(
        std::string("account/status"), "GET", platform::Value(), true, true,
        [done = std::move(done)](const std::optional<KVTURLResponse>& response, const platform::Value& answer,
                                 const std::optional<KVTError>& error) {
            if (error) {
                platform::Console::log("Error: " + error->description() + ", " + describe(response) + ", " +
                                       answer.description());
                done(nullptr);
                return;
            }
            AccountStatus::postResponse(answer);
            done(&answer);
        });
}

} // namespace

void AccountStatus::details() {
    poll([](const platform::Value*) {});
}

void AccountStatus::getAccountStatus(std::function<void(std::shared_ptr<KVTAccountStatus>)> block) {
    poll([block = std::move(block)](const platform::Value* answer) {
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

void AccountStatus::postResponse(const platform::Value& answer) {
    const platform::Value dict = answer.isDictionary() ? answer : platform::Value::dictionary();
    const platform::Value custId = dict.objectOrNilForKey("custId");
    if (custId.isString() && !custId.asString().empty())
        if (auto hub = GoogleTagHelper::shared()) hub->setCustomDimension("customer_id", custId);

    auto& shared = SharedManager::sharedInstance();
    const platform::Value custState = dict.objectOrNilForKey("custState");
    if (custState.isNumber() && !custState.isBool() && custState.doubleValue() == 2) {
        shared.setIsSignedIn(true);
    } else {
        shared.setIsSignedIn(false);
        if (CookieHelper::signedIn()) platform::NotificationCenter::defaultCenter().post("RefreshTableView");
    }

    const platform::Value bagItems = dict.objectOrNilForKey("bagItems");
    const std::int64_t count = bagItems.isNumber() || bagItems.isString() ? bagItems.integerValue() : 0;
    shared.setBagCount(count);
    platform::Value info = platform::Value::dictionary();
    info.setObject("updateBadge", platform::Value(std::to_string(count)));
    platform::NotificationCenter::defaultCenter().post("updateBadge", platform::Value(), info);
}
