// The "kvt" command URL as the site's pages write it, and the test of which
// pages may send commands.
#include <gtest/gtest.h>

#include "Platform/Core/Configuration.h"
#include "Platform/UI/WebView.h"
#include "Shell/AppCommand.h"
#include "Foundation/URLManager.h"
#include "support/TestSupport.h"

namespace {

using Args = std::vector<std::string>;

class AppCommandTest : public kvttest::PlatformTest {};

TEST_F(AppCommandTest, CommandIsTheSecondHostPartAndArgumentsAreUnescapedPathParts) {
    struct Case {
        const char* url;
        const char* command;
        Args arguments;
    };
    const Case cases[] = {
        {"kvt://KVTWebView.Alert/Hello%20there", "Alert", {"Hello there"}},
        // No slash after the host: the whole text is split.
        {"kvt://KVTWebView.Alert", "Alert", {"kvt:", "", "KVTWebView.Alert"}},
        {"kvt://KVTWebView.PopToRoot/", "PopToRoot", {""}},
        {"kvt://Any.Search/women+shoes/priceasc/", "Search", {"women+shoes", "priceasc", ""}},
        // Parts after the second are ignored; the case of the command is kept.
        {"kvt://KVTWebView.closeWithUrl.extra/a/b", "closeWithUrl", {"a", "b"}},
        // A query stays inside the last argument.
        {"kvt://KVTWebView.Goto/x/y?z=1&w=2", "Goto", {"x", "y?z=1&w=2"}},
        // An escaped slash stays inside its argument; UTF-8 escapes decode.
        {"kvt://KVTWebView.GotoNoGap/https%3A%2F%2Fwww.kvt.test%2Fa", "GotoNoGap", {"https://www.kvt.test/a"}},
        {"kvt://KVTWebView.Alert/caf%C3%A9", "Alert", {"caf\xC3\xA9"}},
        // Escapes that are not UTF-8 are kept as the page wrote them.
        {"kvt://KVTWebView.Alert/%FF%FE/%zz", "Alert", {"%FF%FE", "%zz"}},
        // A host without a dot names no command.
        {"kvt://ReviewPrompt", "", {"kvt:", "", "ReviewPrompt"}},
        {"kvt://KVTWebView./a", "", {"a"}},
    };
    for (const auto& c : cases) {
        auto parsed = AppCommand::parse(c.url);
        // The lines below dereference the result, so a URL that does not parse has to end the test
        // here.
        ASSERT_TRUE(parsed) << c.url;
        EXPECT_EQ(parsed->command, c.command) << c.url;
        EXPECT_EQ(parsed->arguments, c.arguments) << c.url;
    }
    EXPECT_FALSE(AppCommand::parse("https://www.kvt.test/kvt://KVTWebView.Alert/x"));
    EXPECT_FALSE(AppCommand::parse("kvtapp://product/1")) << "the deep-link scheme is no command";
    EXPECT_FALSE(AppCommand::parse("KVT://KVTWebView.Alert/x")) << "the scheme is compared exactly";
    // User name and port are dropped, which leaves the dotted host that the command is taken from.
    EXPECT_EQ(AppCommand::hostOf("kvt://user@KVTWebView.Alert:80/x"), "KVTWebView.Alert");
}

TEST_F(AppCommandTest, TheSiteIsTheConfiguredDomainOrASubdomainByWholeLabels) {
    // The table below is written for this domain and would mean nothing under another one.
    ASSERT_EQ(platform::Configuration::shared().webDomain(), "kvt.test");
    // Case and one closing dot make no difference. A longer host needs a dot right before the
    // domain: "evilkvt.test" ends in the same letters but is a different label.
    const std::pair<const char*, bool> hosts[] = {
        {"kvt.test", true},          {"www.kvt.test", true},          {"WWW.KVT.TEST", true},
        {"m.qa1.kvt.test", true},    {"www.kvt.test.", true},         {"evilkvt.test", false},
        {"kvt.test.evil.test", false}, {"www.kvt.tester", false},     {"kvt", false},
        {"", false},
    };
    for (const auto& [host, site] : hosts) EXPECT_EQ(sitedomain::isSiteHost(host), site) << host;

    EXPECT_TRUE(sitedomain::isSecureSiteURL("https://www.kvt.test:8443/checkout/bag"));
    EXPECT_FALSE(sitedomain::isSecureSiteURL("http://www.kvt.test/checkout/bag")) << "plain http";
    EXPECT_FALSE(sitedomain::isSecureSiteURL("https://www.evil.test/?www.kvt.test"));
    EXPECT_FALSE(sitedomain::isSecureSiteURL("https://www.kvt.test@evil.test/"));
    EXPECT_TRUE(sitedomain::isSiteURL("http://www.kvt.test/x"));

    // Only the scheme matters here, http or https; example.test passes without being part of the
    // site.
    for (const char* url : {"https://help.kvt.test/app", "http://example.test/"})
        EXPECT_TRUE(sitedomain::isWebURL(url)) << url;
    for (const char* url : {"tel:18005551234", "file:///etc/hosts", "javascript:alert(1)", "kvtapp://product/1",
                            "app-settings:", "notaurl"})
        EXPECT_FALSE(sitedomain::isWebURL(url)) << url;

    // The selected environment's site counts too, LAB's outside the configured domain included.
    URLManager::sharedInstance().setApiserver("https://www.kvtlab.test:8443");
    for (const auto& [host, site] : std::vector<std::pair<const char*, bool>>{
             {"www.kvtlab.test", true}, {"kvtlab.test", true}, {"evilkvtlab.test", false}, {"www.kvt.test", true}})
        EXPECT_EQ(sitedomain::isSiteHost(host), site) << host;
    EXPECT_TRUE(sitedomain::isSecureSiteURL("https://www.kvtlab.test:8443/checkout/bag"));
    EXPECT_FALSE(sitedomain::isSecureSiteURL("http://www.kvtlab.test/checkout/bag")) << "plain http";
    // Matching subdomains of a one-label server name would let in every host ending in ".test".
    URLManager::sharedInstance().setApiserver("https://test:8443");
    EXPECT_FALSE(sitedomain::isSiteHost("evil.test")) << "no bare top-level name";
    URLManager::sharedInstance().setApiserver("https://127.0.0.1:8443");
    EXPECT_FALSE(sitedomain::isSiteHost("127.0.0.1")) << "an address is no site";

    // The reset comes first so that the address set above plays no part in the last check.
    URLManager::sharedInstance().reset();
    platform::Configuration::shared().set("webDomain", platform::Value(""));
    EXPECT_FALSE(sitedomain::isSiteHost("www.kvt.test")) << "no domain configured: no site";
}

TEST_F(AppCommandTest, OnlyAMainDocumentRequestFromAnHttpsSitePageIsTrusted) {
    auto web = std::make_shared<platform::WebView>();
    auto command = platform::URLRequest::withURL("kvt://KVTWebView.Alert/x");
    EXPECT_FALSE(AppCommand::isTrustedSender(command, *web)) << "no page yet";

    const std::pair<const char*, bool> pages[] = {
        {"https://www.kvt.test/checkout/bag", true},
        {"http://www.kvt.test/checkout/bag", false},
        {"https://www.evil.test/", false},
        {"https://kvt.test.evil.test/", false},
    };
    // One view is reloaded for each page, with the trusted page first, so the later rows also show
    // that trust does not outlast the page that earned it.
    for (const auto& [page, trusted] : pages) {
        web->loadHTMLString("<p>page</p>", page);
        EXPECT_EQ(AppCommand::isTrustedSender(command, *web), trusted) << page;
    }
    // The loop left an untrusted page loaded. With a trusted one back in place, only the frame can
    // be the reason for the refusal.
    web->loadHTMLString("<p>page</p>", "https://www.kvt.test/");
    platform::URLRequest frame = command;
    // Naming a main document marks the request as coming from a frame, and it is refused even
    // though that document is the trusted page itself.
    frame.mainDocumentURL = "https://www.kvt.test/";
    EXPECT_FALSE(AppCommand::isTrustedSender(frame, *web)) << "a frame inside the page";
}

} // namespace
