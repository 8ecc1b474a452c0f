#pragma once

#include <optional>
#include <string>

#include "Platform/Core/AttributedString.h"

// Small pieces the account screens share.
namespace kvtaccount {

// The device reports the pad idiom.
bool isPad();
// Opens the site path as a web page on the selected tab when the page it
// names is on the site's own host; anything else goes to the home page.
void openSitePathOrHome(const std::string& path);
// The path on the site that a path or a full address of the site names;
// none when apiserver + "/" + path would leave the site's host.
std::optional<std::string> ownSitePath(const std::string& path);
bool isSitePath(const std::string& path);
// "SelectItem" for the ACCOUNT tab.
void postSelectItem();

// "We'll email you at " + address + " " (green, 15 pt) + " so you can make a new password"
platform::AttributedString makeEmailVerbiage(const std::string& address);
// "Go back and check your " + address + " " (green, 15 pt) + " inbox and follow ..."
platform::AttributedString makeEmailSentMessage(const std::string& address);

} // namespace kvtaccount
