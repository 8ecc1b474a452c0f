#pragma once

#include <string>
#include <vector>

#include "Shell/AppCommand.h"

namespace platform {
struct URLRequest;
class WebView;
} // namespace platform

// Executes the "kvt" commands that every web view of the app shares: the web
// page screen, the embedded web block and the product grid's banner. Stateless.
class HandleGap {
public:
    using Arguments = std::vector<std::string>;

    HandleGap() = delete;

    // Runs the command of a "kvt" request that the web view was about to
    // load, when the web view's page may send commands (AppCommand::isTrustedSender).
    static void processGap(const platform::URLRequest& request, const platform::WebView& sender);
    // The dispatch of processGap, for a command already checked.
    static void perform(const AppCommand& command);

    static void signin(const Arguments& arguments);
    static void TagLocalytics(const Arguments& arguments);
    static void ProgramGuide(const Arguments& arguments);
    static void Goto(const Arguments& arguments);
    static void GotoNoGap(const Arguments& arguments);
    static void ContentPage(const Arguments& arguments);
    static void Search(const Arguments& arguments);
    static bool doesArgumentContainsViewAll(const Arguments& arguments);
    static void AddRemoveFavoriteProduct(const Arguments& arguments);
    static void Product(const Arguments& arguments);
    static void Ensemble(const Arguments& arguments);
    static void Alert(const Arguments& arguments);
    static void PDVideo(const Arguments& arguments);
    static void ProductDetail(const Arguments& arguments, const std::string& productType);
    static void ProgramGuide();
    static bool programGuideGapCommandExist(const Arguments& arguments);
    static bool handleProgramGuideNative(const Arguments& arguments);
    static Arguments updateGapCommandInComponents(const Arguments& arguments, const std::string& newGapCommand);

    // A "Goto" template filled as plain text: its first "%@" becomes the API
    // server, its second the value; nothing else in it has any meaning.
    static std::string fillGotoTemplate(const std::string& templ, const std::string& apiServer,
                                        const std::string& value);
};
