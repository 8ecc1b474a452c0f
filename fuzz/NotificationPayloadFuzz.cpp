// A notification's payload (a show reminder handed back at launch, a push
// message's user info, an inbox message) is read whatever it holds, and what
// is read survives being written back and read again.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Core/ValueJson.h"
#include "Platform/Services/MarketingService.h"
#include "Platform/UI/Application.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto json = platform::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (json.is_discarded()) return 0;
    const platform::Value payload = platform::fromJson(json);

    const auto notification = platform::LocalNotification::fromValue(payload);
    if (!(platform::LocalNotification::fromValue(notification.toValue()) == notification)) __builtin_trap();

    if (auto campaign = platform::InboxCampaign::fromValue(payload)) {
        auto again = platform::InboxCampaign::fromValue(campaign->toValue());
        if (!again || again->campaignId != campaign->campaignId || again->title != campaign->title ||
            again->deepLinkURL != campaign->deepLinkURL || again->kind != campaign->kind)
            __builtin_trap();
    }
    return 0;
}
