// The "api/settings" answer, whatever it holds, is read into the settings.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Foundation/Settings.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/ValueJson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool ready = [] {
        platform::UserDefaults::resetStandard({}); // in memory: nothing is written per input
        return true;
    }();
    (void)ready;
    auto json = platform::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (json.is_discarded()) return 0;
    Settings::sharedInstance().parseSettingsWithDict(platform::fromJson(json));
    (void)Settings::sharedInstance().snapshot();
    return 0;
}
