/*
 * Turns a "kvt" URL sent by a web page into a command name and a list of arguments, and decides
 * which pages and hosts belong to the site. Parsing works on the raw text, so the case of the host
 * survives, while the site checks use parsed URLs and lower-case names. The two halves meet in the
 * sender check, which tests the page on display and not the command's own URL. Parsing does not
 * perform that check, so a caller has to make both calls.
 */
#include "Shell/AppCommand.h"

#include <algorithm>
#include <cctype>

#include "Foundation/NSString+Helpers.h"
#include "Foundation/URLEscaping.h"
#include "Foundation/URLManager.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Net/URL.h"
#include "Platform/UI/WebView.h"

namespace {

// Empty parts are kept, so n separators give n + 1 parts: "a//b" becomes "a", "", "b", and empty
// text gives one empty part. This is why a parsed command has at least one argument.
std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        parts.emplace_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

} // namespace

bool AppCommand::isAppScheme(std::string_view url) { return url.starts_with("kvt:"); }

std::string AppCommand::hostOf(std::string_view url) {
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || url.substr(colon + 1, 2) != "//") return {};
    std::string_view authority = url.substr(colon + 3);
    // The path is cut off before the user and port are looked for, since an '@' or ':' in an
    // argument would otherwise be taken for one of them. With no delimiter the search gives npos,
    // which min turns into the full length.
    authority = authority.substr(0, std::min(authority.find_first_of("/?#"), authority.size()));
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (std::size_t port = authority.rfind(':'); port != std::string_view::npos) authority = authority.substr(0, port);
    return std::string(authority);
}

std::optional<AppCommand> AppCommand::parse(const std::string& url) {
    if (!isAppScheme(url)) return std::nullopt;
    AppCommand parsed;
    const std::string host = hostOf(url);
    auto hostParts = split(host, '.');
    if (hostParts.size() >= 2) parsed.command = hostParts[1];
    // Everything but the "kvt://host/" text is the argument path; without that
    // text (no slash after the host) the whole URL is split.
    std::string rest = urltext::replaceAll(url, "kvt://" + host + "/", "");
    // Splitting comes before unescaping, so an escaped slash stays inside its argument: "a%2Fb/c"
    // gives "a/b" and "c".
    for (const auto& part : split(rest, '/')) {
        // A part whose escapes are not UTF-8 is kept as the page wrote it.
        parsed.arguments.push_back(urltext::percentUnescape(part).value_or(part));
    }
    return parsed;
}

const std::string& AppCommand::argument(std::size_t number) const {
    // The static empty string gives the missing case something lasting to refer to. A found
    // argument is a reference into this command and ends with it.
    static const std::string none;
    return number >= 1 && number <= arguments.size() ? arguments[number - 1] : none;
}

bool AppCommand::isTrustedSender(const platform::URLRequest& request, const platform::WebView& webView) {
    if (!request.isMainDocument()) return false;
    auto page = webView.request();
    return page && sitedomain::isSecureSiteURL(page->url);
}

namespace sitedomain {

namespace {

bool withinDomain(const std::string& name, std::string domain) {
    domain = lowercaseString(domain);
    while (!domain.empty() && domain.front() == '.') domain.erase(domain.begin());
    // Every string ends with the empty string, so an unset domain has to be refused before the
    // suffix test.
    if (domain.empty() || name.empty()) return false;
    if (name == domain) return true;
    // The character before the suffix must be a dot. For the domain "shop.example" (12
    // characters), "m.shop.example" has a dot at index 14 - 12 - 1 = 1 and matches, while
    // "myshop.example" has a 'y' there and does not.
    return name.size() > domain.size() + 1 && name.ends_with(domain) && name[name.size() - domain.size() - 1] == '.';
}

// The selected environment's site: the API server's host without "www.".
std::string environmentDomain() {
    // The server is read on each call and not cached, so a change of environment counts from the
    // next check on.
    auto api = URLManager::sharedInstance().apiserver();
    if (!api) return {};
    platform::URL parsed(*api);
    if (!parsed.isValid()) return {};
    std::string host = lowercaseString(parsed.host());
    if (host.starts_with("www.")) host.erase(0, 4);
    // A bare top-level name would take in every site under it; an address is no site's name.
    const bool address = host.find_first_not_of("0123456789.") == std::string::npos || host.find(':') != std::string::npos;
    return host.find('.') == std::string::npos || address ? std::string() : host;
}

} // namespace

bool isSiteHost(std::string_view host) {
    std::string name = lowercaseString(host);
    // A host may be written with a closing root dot, which would defeat the comparison of endings.
    // One such dot is dropped.
    if (!name.empty() && name.back() == '.') name.pop_back();
    return withinDomain(name, platform::Configuration::shared().webDomain()) || withinDomain(name, environmentDomain());
}

bool isSiteURL(std::string_view url) {
    platform::URL parsed(url);
    return parsed.isValid() && isSiteHost(parsed.host());
}

bool isSecureSiteURL(std::string_view url) {
    platform::URL parsed(url);
    return parsed.isValid() && parsed.scheme() == "https" && isSiteHost(parsed.host());
}

bool isWebURL(std::string_view url) {
    platform::URL parsed(url);
    return parsed.isValid() && parsed.isHTTP();
}

} // namespace sitedomain
