/*
 * Prepares the launched app for sign-in tests and offers the moves they share: open a sign-in
 * screen, type into it, sign in and set up the fingerprint reader. Each helper works on the tab
 * selected at that moment or on the screen passed in. Biometrics, device and notification center
 * are shared by the process, so TearDown() puts them back.
 */
#pragma once

#include <memory>
#include <string>

#include "Features/Account/KVTFacadeUser.h"
#include "Features/Account/Login/KVTLogInViewController.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Security/Biometrics.h"
#include "Shell/LaunchedAppFixture.h"
#include "Shell/WebViewController.h"

namespace accounttest {

// The app launched against the sample server (seeded accounts reset), the
// ACCOUNT tab selected, "SelectItem" counted and the fingerprint reader off.
class SignInTest : public shelltest::LaunchedAppTest {
protected:
    static constexpr const char* kShopper = "shopper@kvt.test";
    static constexpr const char* kPassword = "Sample-Pass-2024";

    void SetUp() override {
        // The base launches the app and so comes first; the lines below use its server and tabs.
        LaunchedAppTest::SetUp();
        platform::Biometrics::shared().reset();
        sampleServer().post("/test/accounts/reset");
        platform::NotificationCenter::defaultCenter().addObserver(this, "SelectItem",
                                                                  [this](const platform::Notification&) { ++selectItems; });
        tabs().setSelectedIndex(AppDelegate::kAccountTab);
    }

    void TearDown() override {
        // The observer's lambda holds this, so it has to go before the fixture does.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        platform::Biometrics::shared().reset();
        // Tests switch to the phone idiom and rely on this line to bring the tablet back for the
        // next one.
        platform::Device::current().setIdiom(platform::Idiom::Tablet);
        LaunchedAppTest::TearDown();
    }

    // A sign-in screen pushed on the selected tab and shown.
    std::shared_ptr<KVTLogInViewController> open(const std::optional<std::string>& sourceLink = std::string()) {
        // An empty link and no link are different inputs; the routing test expects each to be
        // still the same afterwards.
        auto screen = KVTLogInViewController::initWithSourceLink(sourceLink);
        selected()->pushViewController(screen, false);
        loop().runUntilIdle();
        return screen;
    }

    void type(const std::shared_ptr<KVTLogInViewController>& s, const std::string& email, const std::string& password) {
        s->emailTextField()->setText(email);
        // The password is cleared and then typed, so that the screen sees an edit by the shopper
        // and not text put in by code, a difference it acts on when the password is shown.
        s->passwordTextField()->setText("");
        s->passwordTextField()->simulateTyping(password);
    }

    // Taps sign-in and waits for the answer.
    void signIn(const std::shared_ptr<KVTLogInViewController>& s) {
        s->loginButtonTapped();
        // A failed ASSERT leaves just this helper; the calling test runs on.
        ASSERT_TRUE(waitFor([&] { return !s->signInPending(); }));
        loop().runUntilIdle();
    }

    void fingerprintReader(bool available, std::optional<platform::Biometrics::Answer> answer = std::nullopt) {
        // With no answer given, a prompt stays open until the test calls answer() itself.
        platform::Biometrics::shared().configure(available);
        platform::Biometrics::shared().setAutomaticAnswer(answer);
    }

    std::string topWebURL() {
        // Gives an empty string both when the top screen is not a web view and when that view has
        // no URL.
        auto web = std::dynamic_pointer_cast<WebViewController>(selected()->topViewController());
        return web ? web->mURL().value_or("") : "";
    }

    int selectItems = 0;
};

} // namespace accounttest
