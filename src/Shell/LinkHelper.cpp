/*
 * Dispatches a link row to a single navigation or account call. processLinkWithModel splits on the
 * row's rootName: account rows are matched by display name or identifier, and those that match
 * nothing rejoin the other rows in processLinkWithType. An unknown link type still navigates, as a
 * layout or grid. Comparisons made through is() ignore case, while those written with == are
 * exact.
 */
#include "Shell/LinkHelper.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "Account/AccountStatus.h"
#include "Account/NativeAccountHelper.h"
#include "Foundation/Helpers.h"
#include "Foundation/NSString+Helpers.h"
#include "Foundation/URLEscaping.h"
#include "Model/KVTFetch.h"
#include "Shell/DDCategory.h"
#include "Shell/PushController.h"

namespace {

std::string text(const std::optional<std::string>& value) { return value.value_or(""); }

// An absent value matches nothing, not even an empty expected text.
bool is(const std::optional<std::string>& value, std::string_view expected) {
    return value && isEqualIgnoringCase(*value, expected);
}

// Account entries that only open a page for a signed-in shopper.
constexpr std::array<std::string_view, 7> kSignedInPages = {
    "Quibbits", "Payment Methods", "Auto-Ship Manager", "Pacelet Manager", "My Alerts", "Order Status", "Address Book",
};

} // namespace

void LinkHelper::processLinkWithStringParam(const std::string& link, const std::string& linkType) {
    auto row = std::make_shared<DDCategory>();
    row->linkType = linkType;
    row->link = link;
    // The link fills both fields because web view rows read wapLink and the other link types read
    // link.
    row->wapLink = link;
    // With an empty name, a "Watch" link that comes this way opens "KVT2", since handleWatch looks
    // for "KVT Live".
    row->displayName = "";
    processLinkWithModel(row);
}

void LinkHelper::processLinkWithModel(const std::shared_ptr<DDCategory>& row) {
    if (!row) return;
    // A row with no rootName, or with "account" in lower case, goes by its link type.
    if (row->rootName == std::optional<std::string>("Account")) nativeAccountHandler(row);
    else processLinkWithType(row);
}

void LinkHelper::processLinkViewEqualAll(const std::shared_ptr<DDCategory>& row) {
    if (row) PushController::layoutOrGrid(text(row->link), std::string("default_sort/?tmp=npb"), true);
}

void LinkHelper::nativeAccountHandler(const std::shared_ptr<DDCategory>& row) {
    // Called before the null check, so it runs even when there is no row to follow.
    AccountStatus::details();
    if (!row) return;
    const auto& name = row->displayName;
    if (name == std::optional<std::string>("Inbox")) {
        PushController::inbox();
    } else if (is(name, "Sign In")) {
        NativeAccountHelper::signIn(text(row->wapLink));
    } else if (is(name, "Sign Out")) {
        NativeAccountHelper::signOut();
    } else if (is(name, "Change Email")) {
        NativeAccountHelper::changeEmail();
    } else if (is(row->identifier, "TouchId") || is(row->identifier, "Security Settings") ||
               is(name, "Security Settings")) {
        // The identifier counts as well as the name, so a row identified as "TouchId" gets here
        // whatever text it displays, unless one of the names tested above matched first.
        NativeAccountHelper::securitySettings();
    } else if (is(name, "Change Password")) {
        NativeAccountHelper::changePassword();
    } else if (std::any_of(kSignedInPages.begin(), kSignedInPages.end(), [&](auto page) { return is(name, page); })) {
        NativeAccountHelper::showdetailsWhenSignedIn(row);
    } else {
        // Other account rows are ordinary links: one named "Gift Cards" with link type "WebView"
        // ends in handleWebView.
        processLinkWithType(row);
    }
}

void LinkHelper::processLinkWithType(const std::shared_ptr<DDCategory>& row) {
    if (!row) return;
    const auto& type = row->linkType;
    const std::string link = text(row->link);
    if (is(type, "DebugView")) {
        PushController::debugView();
    } else if (is(type, "Product")) {
        PushController::productDetail("Simple", link, "slug");
    } else if (is(type, "Content") || is(type, "Grid")) {
        // The storefront flag matters only for these two types; the fallback at the end does not
        // look at it.
        if (row->showStoreFront) PushController::layoutStorFrontPage(link);
        else PushController::layoutOrGrid(link);
    } else if (is(type, "Watch")) {
        handleWatch(text(row->displayName));
    } else if (is(type, "Video")) {
        PushController::VideoViewController(link);
    } else if (is(type, "ROAList")) {
        PushController::itemsRecentlyAired();
    } else if (is(type, "ProgramGuide")) {
        PushController::ProgramGuide();
    } else if (is(type, "Article")) {
        handleArticleParam(link);
    } else if (is(type, "SpecialProduct")) {
        PushController::productDetail("SpecialProduct", link, "slug");
    } else if (is(type, "ManageShowReminders")) {
        PushController::myShowReminder();
    } else if (is(type, "WebView")) {
        handleWebView(row);
    } else {
        // A missing or unrecognised type lands here, with an empty link if the row has none.
        PushController::layoutOrGrid(link);
    }
}

void LinkHelper::handleWatch(const std::string& displayName) {
    // The comparison is exact, so "kvt live" selects "KVT2".
    PushController::LiveVideo(displayName == "KVT Live" ? "KVT" : "KVT2");
}

void LinkHelper::handleArticleParam(const std::string& link) {
    // A link of "spring-looks" becomes the API server's address followed by
    // "/Article/slug/spring-looks".
    PushController::loadWebViewController(Helpers::URLContainsHttpScheme(link)
                                              ? link
                                              : kvtfetch::apiServer() + "/Article/slug/" + link);
}

void LinkHelper::handleWebView(const std::shared_ptr<DDCategory>& row) {
    if (!row) return;
    // A row without a wapLink gives the server's address with a closing slash.
    std::string url = kvtfetch::apiServer() + "/" + text(row->wapLink);
    // Arcade rows leave before the scheme is looked at, so they keep the one the server's address
    // has.
    if (is(row->rootName, "Arcade")) {
        PushController::loadWebViewController(url, true);
        return;
    }
    // Only a row whose scheme is exactly "https" has its address rewritten; otherwise the server's
    // own scheme stands.
    if (row->scheme == std::optional<std::string>("https")) url = urltext::replaceAll(url, "http://", "https://");
    PushController::loadWebViewController(url);
}
