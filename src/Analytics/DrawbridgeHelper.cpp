#include "Analytics/DrawbridgeHelper.h"

#include "Foundation/KVTNetworkingManager.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Queues.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/HTTP.h"
#include "Platform/Services/AdvertisingIdentifier.h"
#include "Platform/Services/ServiceRecorder.h"

std::optional<std::string> DrawbridgeHelper::identifierForAdvertising() const {
    auto& ads = platform::AdvertisingIdentifierManager::shared();
    if (!ads.isAdvertisingTrackingEnabled()) return std::nullopt;
    auto& config = platform::Configuration::shared();
    return "https://" + config.string("analytics.pixelHost") + "/d/px/?_pid=86227&_psign=" +
           config.string("serviceKeys.pixelSignature") + "&_ifa=" + ads.advertisingIdentifier();
}

void DrawbridgeHelper::trackDrawbridgePixel() {
    const auto address = identifierForAdvertising();
    if (!address) return;
    platform::HTTPRequest request;
    request.method = "GET";
    request.url = *address;
    request.timeoutSeconds = KVTNetworkingManager::kDefaultTimeout;
    KVTNetworkingManager::updateGlobalHeader(request);
    // The pixel's host is another company's: the site's cookies stay home.
    request.handleCookies = false;
    request.headers.remove("Cookie");
    request.sentForEffect = true;
    static auto* traffic = new platform::ServiceRecorder("pixel"); // lives for the process
    traffic->record("request", platform::Value::dictionary({{"url", request.url}}));
    // Sent here rather than through the API client, whose failure line would
    // print the address with the device's identifier; the pixel's body (an
    // image) is no JSON, so only the transport and the status count.
    platform::globalQueue().async([request] {
        const platform::HTTPResponse response = platform::HTTPTransport::perform(request);
        const bool ok = response.ok() && response.status >= 200 && response.status <= 299;
        platform::RunLoop::main().post([ok] { platform::Console::log(ok ? "No Error" : "Error"); });
    });
}
