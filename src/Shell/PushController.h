#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Value.h"
#include "Platform/UI/NavigationController.h"

class KVTPageLayout;
class PDPApiClient;

// The one place through which screens open other screens. Stateless; it
// always works on the navigation controller of the tab selected at the
// moment of the call (after any tab switch the operation itself makes).
class PushController {
public:
    PushController() = delete;

    // ---- Pages and grids --------------------------------------------------
    // Spinner, Pellix test, page-layout fetch; the answer opens a grid (a
    // "DefaultGrid" layout) or a page screen on the tab selected when it arrives.
    static void layoutOrGrid(const std::string& term, const std::optional<std::string>& sort, bool isViewEqualAll);
    static void layoutOrGrid(const std::string& term);
    // As layoutOrGrid, but always drawn as a page.
    static void layoutStorFrontPage(const std::string& term);
    // A banner or two products: the grid; one product: its page; none: "No products found".
    static void loadProductGridModel(const std::shared_ptr<KVTPageLayout>& pageLayout, const std::string& filterTerm,
                                     bool isSearch, bool fireCoremetrics);
    // The recently aired products on the WATCH tab.
    static void itemsRecentlyAired();

    // ---- Products ------------------------------------------------------------
    // Product types: "Simple", "Ensemble", "SpecialProduct" (a site path).
    static void productDetail(const std::string& productType, const std::string& term, const std::string& slug);
    static void iPadPDPage(const std::string& productType, const std::string& term, const std::string& slug);
    static std::string productDetailWebView(const std::string& productType, const std::string& term,
                                            const std::string& slug);
    static void displayProductVideos(const std::shared_ptr<PDPApiClient>& pdpApiClient);
    static void VideoViewController(const std::string& videoURL);

    // ---- Web pages -------------------------------------------------------------
    // Pushes a web page screen for the URL, without animation; with isGame
    // the ARCADE tab is selected first. A text without escapes is escaped.
    static void loadWebViewController(const std::string& url, bool isGame = false);
    static void loadWebViewControllerWithNav(const std::shared_ptr<platform::NavigationController>& nav,
                                             const std::string& url);
    // A site path, over https, on the selected tab popped to its root.
    static void loadWebViewControllerWithEndpoint(const std::string& path);

    // ---- Tabs and other screens --------------------------------------------------
    static void homePage();
    static void PopToRoot();
    // Presents the search screen over the full screen.
    static void searchHistory();
    // Selects the ACCOUNT tab.
    static void AccountViewController();
    // The debug panel (storyboard "KVTSettings"), animated.
    static void debugView();
    static void ProgramGuide();
    static void LiveVideo(const std::string& channelName);
    static void myShowReminder();
    // The inbox on the ACCOUNT tab, as the only screen above its root.
    static void inbox();

    // ---- Services ------------------------------------------------------------------
    static void startSpinner();
    static void startSpinnerWithView(const std::shared_ptr<platform::View>& view);
    static void stopSpinner();
    static void showAlert();
    static void pushGTM(const platform::Value& dictionary);
    static bool isSignedIn();
    // The selected tab's navigation controller.
    static std::shared_ptr<platform::NavigationController> getNavigationController();
    // Whether the user default "ShouldUseNewAPI" is "YES".
    static bool getDebugValue();
};
