#pragma once

#include <string>
#include <vector>

// One-shot modes of the app binary for the account.
namespace accountmodes {

// kvt-tablet account signin EMAIL: the password is read from standard input
// (one line); prints the sign-in answer as a record and whether the site's
// sign-in cookie is now held. The password is never printed.
int accountMode(const std::vector<std::string>& args);

} // namespace accountmodes
