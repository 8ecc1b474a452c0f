#pragma once

#include <functional>
#include <optional>
#include <string>

#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/HTTP.h"
#include "Platform/Security/Keychain.h"
#include "Platform/UI/Alerts.h"
#include "support/SampleServer.h"

namespace accounttest {

// The sample server's seeded accounts, reset before each test; the keychain
// in memory and the API server pointed at the sample server.
class AccountTest : public kvttest::SampleServerTest {
protected:
    static constexpr const char* kShopper = "shopper@kvt.test";
    static constexpr const char* kNoHint = "nohint@kvt.test";
    static constexpr const char* kPassword = "Sample-Pass-2024";

    void SetUp() override {
        SampleServerTest::SetUp();
        platform::Keychain::setSharedInMemory(true);
        URLManager::sharedInstance().setApiserver(sampleServer().apiBase());
        KVTNetworkingManager::setUserAgentReader([] { return std::string("KVTTest/1.0"); });
        platform::AlertCenter::shared().clear();
        sampleServer().post("/test/accounts/reset");
        sampleServer().clearRequestLog();
    }

    void TearDown() override {
        KVTNetworkingManager::setUserAgentReader({});
        SampleServerTest::TearDown();
    }

    // Runs the main loop until the flag is set (network answers arrive on it).
    bool waitFor(const bool& flag, double seconds = 30) {
        bool ok = loop().runUntil([&] { return flag; }, seconds);
        loop().runUntilIdle();
        return ok;
    }
};

} // namespace accounttest
