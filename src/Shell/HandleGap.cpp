/*
 * Turns command URLs met by a web view into native actions. processGap parses the request and
 * checks its sender, perform picks the handler by name, and the handler acts, in many cases by
 * asking PushController for a screen. Arguments are positional, so handlers test the count before
 * they index; some also record an analytics tag.
 */
#include "Shell/HandleGap.h"

#include <algorithm>

#include "Account/NativeAccountHelper.h"
#include "Analytics/CoreMetrics.h"
#include "Analytics/LocalyticsTagging.h"
#include "Foundation/Helpers.h"
#include "Foundation/URLEscaping.h"
#include "Model/KVTFetch.h"
#include "Platform/Net/URL.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/WebView.h"
#include "Product/FavoritesManager.h"
#include "Shell/PushController.h"

namespace {

using Arguments = HandleGap::Arguments;

bool anyContains(const Arguments& arguments, std::string_view text) {
    return std::any_of(arguments.begin(), arguments.end(),
                       [&](const std::string& a) { return a.find(text) != std::string::npos; });
}

void gapTag(const Arguments& arguments, const std::string& pageId) {
    CoreMetrics::throwCoreMetricsFromGapWithArguments(arguments, pageId);
}

// Percent-unescaped as ASCII; a broken escape or a non-ASCII byte gives nothing.
std::string asciiUnescaped(const std::string& text) {
    // The lambda takes unsigned char because a plain char may be signed, and a byte such as 0xC3
    // would then be negative and pass as ASCII.
    auto decoded = platform::URL::percentDecode(text);
    if (!decoded || std::any_of(decoded->begin(), decoded->end(), [](unsigned char c) { return c > 0x7f; })) return {};
    return *decoded;
}

} // namespace

// A request that fails either test has to stop here, because perform makes no check of its own.
void HandleGap::processGap(const platform::URLRequest& request, const platform::WebView& sender) {
    auto command = AppCommand::parse(request.url);
    if (!command || !AppCommand::isTrustedSender(request, sender)) return;
    perform(*command);
}

// Names match exactly, case included, and an unknown name does nothing. TagLocalytics and
// AddRemoveFavoriteProduct have no branch here, so a command of that name is dropped.
void HandleGap::perform(const AppCommand& command) {
    const std::string& name = command.command;
    const Arguments& args = command.arguments;
    if (name == "Search") Search(args);
    else if (name == "Product") Product(args);
    else if (name == "Ensemble") Ensemble(args);
    else if (name == "Alert") Alert(args);
    else if (name == "PDVideo") PDVideo(args);
    else if (name == "GotoNoGap") GotoNoGap(args);
    else if (name == "Goto") Goto(args);
    else if (name == "ContentPage") ContentPage(args);
    else if (name == "ProgramGuide") ProgramGuide(args);
    else if (name == "Signin") signin(args);
}

void HandleGap::signin(const Arguments& arguments) {
    NativeAccountHelper::signIn(!arguments.empty() && arguments[0] == "true" ? "Checkout" : "");
}

void HandleGap::TagLocalytics(const Arguments& arguments) { LocalyticsTagging::tagCustomEvent(arguments); }

void HandleGap::ProgramGuide(const Arguments& arguments) {
    if (arguments.size() >= 2) gapTag(arguments, "ProgramGuide");
    PushController::ProgramGuide();
}

// The scan moves through the template and not through the text put in, so a %@ inside the value
// stays as it is. For %@/p/%@?x=%@ with server S and value 7 the result is S/p/7?x=%@, as the loop
// stops after two.
std::string HandleGap::fillGotoTemplate(const std::string& templ, const std::string& apiServer,
                                        const std::string& value) {
    std::string out;
    std::size_t from = 0, filled = 0;
    while (filled < 2) {
        std::size_t at = templ.find("%@", from);
        if (at == std::string::npos) break;
        out.append(templ, from, at - from);
        out += filled == 0 ? apiServer : value;
        from = at + 2;
        ++filled;
    }
    out.append(templ, from, std::string::npos);
    return out;
}

// The value comes first and the template second, the reverse of the order fillGotoTemplate takes.
void HandleGap::Goto(const Arguments& arguments) {
    if (arguments.size() < 2) return;
    gapTag(arguments, "Shop");
    PushController::loadWebViewController(fillGotoTemplate(arguments[1], kvtfetch::apiServer(), arguments[0]));
}

void HandleGap::GotoNoGap(const Arguments& arguments) {
    if (arguments.empty()) return;
    PushController::loadWebViewController(arguments[0]);
}

void HandleGap::ContentPage(const Arguments& arguments) {
    if (arguments.empty()) return;
    if (arguments.size() >= 2) gapTag(arguments, "ContentPage");
    PushController::layoutOrGrid("ID." + arguments[0]);
}

// The tag is sent before the count is tested, so a command too short to search is still recorded.
// Plus signs change in the first argument, red+shoes to red-shoes, while viewall is looked for in
// the whole list.
void HandleGap::Search(const Arguments& arguments) {
    gapTag(arguments, "Shop");
    if (arguments.size() < 3) return;
    PushController::layoutOrGrid(urltext::replaceAll(arguments[0], "+", "-"), arguments[1],
                                 doesArgumentContainsViewAll(arguments));
}

bool HandleGap::doesArgumentContainsViewAll(const Arguments& arguments) { return anyContains(arguments, "viewall"); }

void HandleGap::AddRemoveFavoriteProduct(const Arguments& arguments) {
    if (arguments.empty()) return;
    FavoritesManager::sharedInstance().addRemoveFromArray(arguments[0]);
}

void HandleGap::Product(const Arguments& arguments) {
    gapTag(arguments, "Shop");
    if (arguments.size() >= 2) ProductDetail(arguments, "Default");
}

void HandleGap::Ensemble(const Arguments& arguments) {
    if (arguments.size() >= 2) ProductDetail(arguments, "Ensemble");
}

void HandleGap::Alert(const Arguments& arguments) {
    if (arguments.empty()) return;
    auto alert = std::make_shared<platform::AlertView>(arguments[0], "", std::weak_ptr<platform::AlertViewDelegate>(),
                                                       std::string("Ok"));
    alert->show();
}

// The first address is for Retina displays and the second for others; a lone argument serves both.
// If the chosen one unescapes to nothing, no video opens, even when the other is usable.
void HandleGap::PDVideo(const Arguments& arguments) {
    if (arguments.empty()) return;
    const std::string first = asciiUnescaped(arguments[0]);
    const std::string second = arguments.size() >= 2 ? asciiUnescaped(arguments[1]) : first;
    const std::string& chosen = Helpers::isRetinaDisplay() ? first : second;
    if (!chosen.empty()) PushController::VideoViewController(chosen);
}

void HandleGap::ProductDetail(const Arguments& arguments, const std::string& productType) {
    if (arguments.size() < 2) return;
    PushController::productDetail(productType, arguments[1].empty() ? "none" : arguments[1], arguments[0]);
}

void HandleGap::ProgramGuide() { PushController::ProgramGuide(); }

bool HandleGap::programGuideGapCommandExist(const Arguments& arguments) {
    return anyContains(arguments, "ProgramGuide");
}

// Narrower than programGuideGapCommandExist: a list that passes here passes there too, but a bare
// ProgramGuide passes only there.
bool HandleGap::handleProgramGuideNative(const Arguments& arguments) {
    return anyContains(arguments, "/m/ProgramGuide");
}

// Works on a copy and replaces the first argument containing Goto as a whole, not just the
// matching part. GotoNoGap matches as well; with no match the copy is returned unchanged.
Arguments HandleGap::updateGapCommandInComponents(const Arguments& arguments, const std::string& newGapCommand) {
    Arguments copy = arguments;
    for (auto& a : copy)
        if (a.find("Goto") != std::string::npos) {
            a = newGapCommand;
            break;
        }
    return copy;
}
