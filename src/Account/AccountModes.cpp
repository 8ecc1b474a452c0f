#include "Account/AccountModes.h"

#include <cstdio>
#include <iostream>
#include <optional>

#include "Account/LoginViewController.h"
#include "Account/NativeAccountHelper.h"
#include "Features/Account/KVTFacadeUser.h"
#include "Foundation/CookieHelper.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ScreenDump.h"
#include "Shell/AppDelegate.h"

namespace accountmodes {

namespace {

const char* text(const std::optional<std::string>& value) { return value ? value->c_str() : "nil"; }

void printUser(const KVTUser& user) {
    std::printf("KVTUser\n");
    std::printf("  success      %s\n", user.success ? "YES" : "NO");
    std::printf("  id           %s\n", text(user.id));
    std::printf("  email        %s\n", text(user.email));
    std::printf("  phone        %s\n", text(user.phone));
    std::printf("  firstname    %s\n", text(user.firstname));
    std::printf("  lastname     %s\n", text(user.lastname));
    std::printf("  returnUrl    %s\n", text(user.returnUrl));
    if (user.errors) {
        std::printf("  errors       %zu\n", user.errors->size());
        for (const auto& e : *user.errors) std::printf("    %s\n", e.c_str());
    } else {
        std::printf("  errors       nil\n");
    }
    if (auto message = user.errorMessage()) std::printf("  errorMessage %s\n", message->c_str());
}

int signIn(const std::string& email) {
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();

    bool done = false;
    std::optional<KVTUser> user;
    std::optional<KVTNetworkingError> error;
    KVTFacadeUser::signIn(email, password, [&](std::optional<KVTUser> u, std::optional<KVTNetworkingError> e) {
        user = std::move(u);
        error = std::move(e);
        done = true;
    });
    password.assign(password.size(), '\0');
    platform::RunLoop::main().runUntil([&] { return done; }, 120);
    if (!done) {
        std::printf("no answer\n");
        return 1;
    }
    if (error) std::printf("error: InvalidJSONData %s\n", error->text.c_str());
    if (user) printUser(*user);
    std::printf("signed in: %s\n", CookieHelper::signedIn() ? "YES" : "NO");
    return user && user->success ? 0 : 1;
}

// The app launched headless, the older sign-in screen opened through its
// opener on the ACCOUNT tab, and a sign-in typed there.
int olderSignIn(const std::string& email) {
    std::string password;
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
    auto& loop = platform::RunLoop::main();
    auto app = std::make_shared<AppDelegate>();
    platform::Application::shared().launch(app, platform::Value());
    loop.runFor(1.5);
    NativeAccountHelper::loginviewWithPop(true, false, false, true, platform::Value());
    auto nav = NativeAccountHelper::getNavigationController();
    auto login = nav ? std::dynamic_pointer_cast<LoginViewController>(nav->topViewController()) : nullptr;
    if (!login) {
        std::printf("the older sign-in screen did not open\n");
        return 1;
    }
    login->emailAddressOrPhoneNumberField()->setText(email);
    login->passwordField()->setText(password);
    password.assign(password.size(), '\0');
    login->signInButtonTapped();
    loop.runUntil([&] { return !login->busy(); }, 120);
    loop.runFor(0.5);
    const auto& data = login->loginData();
    std::printf("LoginData\n  success      %s\n  customerId   %s\n  errorValue   %s\n",
                data && data->success ? "YES" : "NO", text(data ? data->customerId : std::nullopt),
                text(data ? data->errorValue : std::nullopt));
    std::printf("signed in: %s\n", CookieHelper::signedIn() ? "YES" : "NO");
    std::printf("%s\n", platform::describeScreen().c_str());
    return data && data->success ? 0 : 1;
}

} // namespace

int accountMode(const std::vector<std::string>& args) {
    if (args.size() == 2 && args[0] == "signin") return signIn(args[1]);
    if (args.size() == 2 && args[0] == "older-signin") return olderSignIn(args[1]);
    std::fprintf(stderr, "usage: kvt-tablet account signin|older-signin EMAIL   (password on standard input)\n");
    return 2;
}

} // namespace accountmodes
