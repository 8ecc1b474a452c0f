/*
 * Goes through the shared service instances to dump their records into one file or to reset them,
 * keeping no state of its own.
 */
#include "Platform/Services/Services.h"

#include <fstream>

#include "Platform/Services/AdvertisingIdentifier.h"
#include "Platform/Services/AnalyticsService.h"
#include "Platform/Services/CrashReporter.h"
#include "Platform/Services/MarketingService.h"
#include "Platform/Services/TagManager.h"

namespace platform {

bool writeAllServiceRecords(const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // Lines are grouped by service, not by time. records() returns a copy, so no recorder stays
    // locked while its lines are written.
    for (ServiceRecorder* r : {&TagManager::shared().recorder(), &AnalyticsService::shared().recorder(),
                               &MarketingService::shared().recorder(), &CrashReporter::shared().recorder()})
        for (const auto& record : r->records()) out << ServiceRecorder::jsonLine(record) << '\n';
    return static_cast<bool>(out.flush());
}

void resetAllServices() {
    TagManager::shared().reset();
    AnalyticsService::shared().reset();
    MarketingService::shared().reset();
    CrashReporter::shared().reset();
    AdvertisingIdentifierManager::shared().reset();
}

} // namespace platform
