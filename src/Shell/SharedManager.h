#pragma once

#include "Platform/Core/Value.h"

// Session state shared across screens; main thread only.
class SharedManager {
public:
    static SharedManager& sharedInstance();

    // The attributes of the last opened marketing push message (a dictionary,
    // or nil), kept until the next deep link uses them.
    const platform::Value& localyticsPushAttributes() const { return localyticsPushAttributes_; }
    void setLocalyticsPushAttributes(platform::Value attributes) { localyticsPushAttributes_ = std::move(attributes); }

private:
    SharedManager() = default;
    platform::Value localyticsPushAttributes_;
};
