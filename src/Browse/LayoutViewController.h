#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Browse/BreadBoxView.h"
#include "Browse/VerticleCarouselView.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/CollectionView.h"
#include "Platform/UI/Controls.h"
#include "Shell/RootViewController.h"
#include "Shell/SimpleWebView.h"

class KVTCells;
class KVTPageLayout;
class WaterfallLayout;

// One page the server composes from widgets: the SHOP tab's home page (made
// with plain init, fetches "Home" itself) or a page the navigation facade has
// already fetched. Each widget sits in a cell of the page's first-fit grid.
class LayoutViewController : public RootViewController,
                             public platform::CollectionViewDataSource,
                             public platform::CollectionViewDelegate,
                             public BreadBoxViewDelegate,
                             public SimpleWebViewDelegate,
                             public VerticleCarouselDelegate,
                             public platform::AlertViewDelegate {
public:
    // The subviews of a widget cell's content view, one of each kind at most.
    static constexpr long kHtmlBlockTag = 7001;
    static constexpr long kBreadBoxTag = 7002;
    static constexpr long kCarouselTag = 7003;
    static constexpr long kVerticalCarouselTag = 7004;
    static constexpr long kDebugLabelTag = 7005;
    static constexpr const char* kCellIdentifier = "WaterfallLayoutIdentifier";

    // The home page: sends its home-page tag unless a deep link is being
    // opened, and clears the deep-link flag.
    LayoutViewController();
    LayoutViewController(std::shared_ptr<KVTPageLayout> model, std::optional<std::string> link, bool isSearch);
    static std::shared_ptr<LayoutViewController> initWithModel(std::shared_ptr<KVTPageLayout> model,
                                                               const std::optional<std::string>& link);
    ~LayoutViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void drawLayout();
    void callHomePageLayout();
    void callPageLayoutWithTerm(const std::string& term);
    void pullToRefresh();
    // A reachability change, a return to the foreground or a SHOP tab tap.
    void networkChanged();
    // The device turns: the grid shows the frames of the new orientation.
    void viewWillTransitionToSize(platform::Size size);
    void handleRotation();
    // The home tag 2.0 s later.
    void throwHomePageTag(const std::string& url);
    static void throwHomeTag(const std::string& url);
    void coremetrics();

    // The rate-the-app prompt, when the shopper is due for it.
    void rateThisApp();
    void showRateThisApp();
    void clickedButtonAtIndex(platform::AlertView& alertView, long index) override;

    // The collection of widget cells.
    long numberOfItems(platform::CollectionView&, long section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView& collectionView,
                                                              const platform::IndexPath& indexPath) override;

    // Commands of the HTML blocks (true: the screen handles the command).
    bool Goto(const Arguments& arguments) override;
    bool ContentPage(const Arguments& arguments) override;
    bool PopToRoot(const Arguments& arguments) override;
    bool GotoNoGap(const Arguments& arguments) override;
    bool GotoExtBrowser(const Arguments& arguments) override;
    bool FavoritesReset(const Arguments& arguments) override;
    bool PopOverWithUrl(const Arguments& arguments) override;
    bool ReviewPrompt(const Arguments& arguments) override;
    // Carried for pages that send them; the HTML block never does.
    bool SetTitle(const Arguments& arguments) override;
    bool Product(const Arguments& arguments) override;

    void loadWebViewPopupForURL(const std::string& url) override { RootViewController::loadWebViewPopupForURL(url); }

    std::shared_ptr<KVTPageLayout> pageLayout() const { return pageLayout_; }
    const std::optional<std::string>& nav() const { return nav_; }
    bool isDrawing() const { return isDrawing_; }
    bool isShowingError() const { return isShowingError_; }
    std::shared_ptr<platform::CollectionView> mCollectionView() const { return mCollectionView_; }
    std::shared_ptr<WaterfallLayout> mWaterfallLayout() const { return mWaterfallLayout_; }
    std::shared_ptr<platform::RefreshControl> refreshControl() const { return refreshControl_; }
    const std::vector<std::shared_ptr<KVTCells>>& mDataArray() const { return mDataArray_; }
    const std::map<std::string, std::shared_ptr<SimpleWebView>>& simpleWebViews() const { return simpleWebViews_; }
    const std::optional<std::string>& pageTheme() const { return pageTheme_; }
    // The page cell shown in frame i of the grid, when there is one.
    std::shared_ptr<KVTCells> cellModelForItem(long item) const;

    // The dump says when the page's layout could not be fetched, and which.
    std::string screenNameForDump() const override;
    std::string noteForDump() const override;

private:
    void drawView(std::shared_ptr<KVTPageLayout> model);
    void drawUI(const std::shared_ptr<KVTPageLayout>& model);
    bool hasCells() const;
    static bool hasCells(const std::shared_ptr<KVTPageLayout>& page);
    void configure(platform::CollectionViewCell& cell, long item);
    void pushWebScreen(const std::shared_ptr<platform::ViewController>& screen);

    std::vector<std::shared_ptr<KVTCells>> mDataArray_;
    std::shared_ptr<WaterfallLayout> mWaterfallLayout_;
    std::shared_ptr<platform::CollectionView> mCollectionView_;
    platform::Rect mFrameP_, mFrameL_;
    std::vector<platform::Size> sizeList_;
    bool isDrawing_ = false;
    bool isShowingError_ = false;
    // The term of a page whose layout did not come.
    std::optional<std::string> failedTerm_;
    std::shared_ptr<platform::RefreshControl> refreshControl_;
    std::shared_ptr<KVTPageLayout> pageLayout_;
    std::map<std::string, std::shared_ptr<SimpleWebView>> simpleWebViews_;
    std::optional<std::string> nav_;
    std::optional<std::string> pageTheme_;
    std::shared_ptr<platform::AlertView> rateAlert_;
};
