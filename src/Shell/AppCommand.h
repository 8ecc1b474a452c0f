#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
struct URLRequest;
class WebView;
} // namespace platform

// A request of the app scheme "kvt" that one of the site's pages sends instead
// of a page address, as in kvt://KVTWebView.Alert/Hello%20there: the command
// is the second dot-separated part of the host, the arguments are the
// percent-unescaped path parts.
struct AppCommand {
    // "" when the host has fewer than two dot-separated parts: no command runs.
    std::string command;
    // Never empty: "" when nothing follows the host's slash.
    std::vector<std::string> arguments;

    // Whether the URL's scheme is exactly "kvt".
    static bool isAppScheme(std::string_view url);
    // nullopt unless the scheme is "kvt".
    static std::optional<AppCommand> parse(const std::string& url);
    // The host as the URL writes it (case kept), without user or port.
    static std::string hostOf(std::string_view url);

    // Commands are taken only from the site's own pages: a main-document
    // request while the web view shows an https page on the site's domain.
    // A frame's request, a page of another domain or a plain-http page sends
    // nothing the app acts on.
    static bool isTrustedSender(const platform::URLRequest& request, const platform::WebView& webView);

    // 1-based argument, "" when missing (only call after testing the count).
    const std::string& argument(std::size_t number) const;
};

// The site's own web domain (a setting) and the selected environment's (its
// API server's host without "www."), matched by whole labels: the domain
// itself or a subdomain of it, never a host that merely contains its text.
namespace sitedomain {

bool isSiteHost(std::string_view host);
// The URL's host is the site's (any scheme).
bool isSiteURL(std::string_view url);
// An https URL on the site's domain.
bool isSecureSiteURL(std::string_view url);
// The URL may be handed to another app: http or https only.
bool isWebURL(std::string_view url);

} // namespace sitedomain
