/*
 * Runs the account sign-in from the command line. accountMode checks the arguments, signIn reads
 * the password and starts the request, then turns the main run loop until the callback has stored
 * its result in local variables. The record and the cookie state go to standard output, failures
 * to standard error, and the exit code tells them apart.
 */
#include "Account/AccountModes.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "Features/Account/KVTFacadeUser.h"
#include "Foundation/CookieHelper.h"
#include "Platform/Core/RunLoop.h"

namespace accountmodes {

namespace {

// The pointer reaches into the optional's own string, so it is good only while that value lives
// unchanged; an absent value prints as "-".
const char* text(const std::optional<std::string>& value) { return value ? value->c_str() : "-"; }

// The request's failure in plain words: the client's own description, without
// the wrapper the record keeps for diagnostics.
std::string reason(const KVTNetworkingError& error) {
    std::string text = error.text;
    // Nine characters of prefix and one closing bracket come off: "Optional(abc)" has 13, so
    // substr(9, 3) leaves "abc". An empty "Optional()" has just 10 and is returned as it stands.
    if (text.rfind("Optional(", 0) == 0 && text.size() > 10 && text.back() == ')') return text.substr(9, text.size() - 10);
    if (text == "nil" || text.empty()) return "the answer was not an account record";
    return text;
}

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
        std::printf("  errors       none\n");
    }
    if (auto message = user.errorMessage()) std::printf("  errorMessage %s\n", message->c_str());
}

int signIn(const std::string& email) {
    std::string password;
    std::getline(std::cin, password);
    // getline drops the newline but keeps the carriage return of a CRLF line, which would
    // otherwise count as part of the password.
    if (!password.empty() && password.back() == '\r') password.pop_back();

    bool done = false;
    std::optional<KVTUser> user;
    std::optional<KVTNetworkingError> error;
    KVTFacadeUser::signIn(email, password, [&](std::optional<KVTUser> u, std::optional<KVTNetworkingError> e) {
        user = std::move(u);
        error = std::move(e);
        done = true;
    });
    // Overwrites the password with zeros of the same length once the request has been started and
    // before the wait.
    password.assign(password.size(), '\0');
    // The wait has to turn the main loop rather than block, and it ends when the callback sets
    // done or after 120 seconds.
    platform::RunLoop::main().runUntil([&] { return done; }, 120);
    if (!done) {
        std::fprintf(stderr, "account: no answer within 120 s\n");
        return 1;
    }
    // Only an answer goes to standard output: a failure says why on standard error.
    if (error) {
        std::fprintf(stderr, "account: sign-in failed: %s\n", reason(*error).c_str());
        return 1;
    }
    if (user) printUser(*user);
    std::printf("signed in: %s\n", CookieHelper::signedIn() ? "YES" : "NO");
    // Exit code 0 needs a record whose success is set; a refused sign-in still prints its record
    // and then returns 1. Wrong arguments give 2 from accountMode.
    return user && user->success ? 0 : 1;
}

} // namespace

int accountMode(const std::vector<std::string>& args) {
    if (args.size() == 2 && args[0] == "signin") return signIn(args[1]);
    std::fprintf(stderr, "usage: kvt-tablet account signin EMAIL   (password on standard input)\n");
    return 2;
}

} // namespace accountmodes
