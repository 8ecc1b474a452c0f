/*
 * Loads a page of widget cells, arranges it with a waterfall layout and shows it in a collection
 * view. drawLayout chooses between fetching the home page, fetching by term and drawing the model
 * already held; a page that arrives goes through drawView, which rebuilds the cell list, the
 * sizes, the layout and the collection view together. isDrawing_ spans that work and keeps network
 * and rotation events from interfering with it. Callbacks hold the controller weakly, so an answer
 * that comes after the screen is gone is dropped. The rest sends page view tags, runs the rating
 * prompt and carries out commands that arrive as lists of text arguments.
 */
#include "Browse/LayoutViewController.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "Analytics/CoreMetrics.h"
#include "Analytics/GoogleTagHelper.h"
#include "Browse/BrowseText.h"
#include "Browse/ProductCarouselView.h"
#include "Browse/WaterfallLayout.h"
#include "Foundation/Helpers.h"
#include "Foundation/UIColor+HexString.h"
#include "Foundation/UIDevice+Info.h"
#include "Foundation/URLEscaping.h"
#include "Model/KVTFetch.h"
#include "Model/KVTPageLayout.h"
#include "Platform/Core/Configuration.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/Numbers.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/Core/Value.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Overlays.h"
#include "Platform/UI/SystemServices.h"
#include "Product/FavoritesManager.h"
#include "Shell/AppCommand.h"
#include "Shell/AppDelegate.h"
#include "Shell/DeepLinkHelper.h"
#include "Shell/KVTFacadeAppDelegate.h"
#include "Shell/KVTSplashScreenLoader.h"
#include "Shell/PellixHelper.h"
#include "Shell/PushController.h"
#include "Shell/SharedManager.h"
#include "Shell/WebViewController.h"

namespace {

constexpr const char* kReviewEligibleKey = "RevewPromptEligible01232014";
constexpr const char* kRateLastCheckKey = "RateThisAppLastCheck";
constexpr const char* kReviewRemindDaysKey = "ReviewRemindDays";
constexpr const char* kPageBackground = "#E8E8E8";

std::string trimmed(const std::string& text) {
    // The parameter is an unsigned char because std::isspace is undefined for negative values,
    // which a plain char can hold for bytes above 127.
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    auto first = std::find_if(text.begin(), text.end(), notSpace);
    auto last = std::find_if(text.rbegin(), text.rend(), notSpace).base();
    // For text made only of spaces, first is the end and last is the beginning, so the test fails
    // and the result is empty instead of a reversed range.
    return first < last ? std::string(first, last) : std::string();
}

std::string withoutDots(const std::optional<std::string>& text) {
    std::string out = text.value_or("");
    out.erase(std::remove(out.begin(), out.end(), '.'), out.end());
    return out;
}

bool isVerticalCarousel(const std::string& type) {
    // The comparison is case sensitive, so the tag line type is listed in both of its spellings.
    return type == "ProductCardCarouselPriceVert" || type == "ProductCardCarouselRatingVert" ||
           type == "ProductCardCarouselTagLineVert" || type == "ProductCardCarouselTaglineVert";
}

bool isHorizontalCarousel(const std::string& type) {
    return type == "ProductCardCarouselPrice" || type == "ProductCardCarouselRating" ||
           type == "ProductCardCarouselTagLine";
}

std::shared_ptr<platform::View> childWithTag(const platform::View& parent, long tag) {
    // Looks at direct children only and takes the first match; configure uses this to find the
    // views it added to a cell on an earlier pass.
    for (const auto& sub : parent.subviews())
        if (sub->tag() == tag) return sub;
    return nullptr;
}

// The template's first two "%@" get the values, as plain text: nothing else
// in it is read as a format.
std::string fillTemplate(std::string text, const std::string& first, const std::string& second) {
    std::size_t at = 0;
    for (const std::string* value : {&first, &second}) {
        auto found = text.find("%@", at);
        if (found == std::string::npos) break;
        text.replace(found, 2, *value);
        // The search resumes after the inserted value, so a "%@" inside that value is left alone:
        // "%@/x/%@" with "a%@" and "b" gives "a%@/x/b".
        at = found + value->size();
    }
    return text;
}

double secondsSinceEpoch(std::chrono::system_clock::time_point t) {
    return std::chrono::duration<double>(t.time_since_epoch()).count();
}

// The web addresses and the store's own scheme may leave the app.
bool mayOpenOutside(const std::string& url) {
    return sitedomain::isWebURL(url) || urltext::startsWith(url, "itms-apps://");
}

} // namespace

LayoutViewController::LayoutViewController() {
    auto& shared = SharedManager::sharedInstance();
    // A screen opened by a deep link sends no home page tag. The flag is cleared in either case,
    // so it holds back the tag of one screen only.
    if (!shared.isDeepLink()) throwHomePageTag("");
    shared.setIsDeepLink(false);
}

LayoutViewController::LayoutViewController(std::shared_ptr<KVTPageLayout> model, std::optional<std::string> link,
                                           bool isSearch)
    : pageLayout_(std::move(model)), nav_(std::move(link)) {
    // The model may be null; viewDidLoad then leads to a fetch of the home page.
    if (pageLayout_) {
        setScreenType(pageLayout_->screenType);
        setScreenName(pageLayout_->screenName);
    }
    // Reads pageLayout_ and nav_, so it must come after both are set. A search page sends no tag
    // from here.
    if (!isSearch) coremetrics();
}

std::shared_ptr<LayoutViewController> LayoutViewController::initWithModel(std::shared_ptr<KVTPageLayout> model,
                                                                          const std::optional<std::string>& link) {
    return std::make_shared<LayoutViewController>(std::move(model), link, false);
}

LayoutViewController::~LayoutViewController() {
    // Uses the same token under which viewDidLoad registers its observers.
    platform::NotificationCenter::defaultCenter().removeObserver(observerToken());
}

void LayoutViewController::loadView() {
    setView(std::make_shared<platform::View>(platform::Device::current().screenBounds()));
}

void LayoutViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    PushController::startSpinner();
    auto& center = platform::NotificationCenter::defaultCenter();
    // The notification center and the refresh control keep these closures. A shared pointer in
    // them would keep the controller alive, and the destructor that removes the observers would
    // not run.
    std::weak_ptr<LayoutViewController> weak = self<LayoutViewController>();
    // A changed connection, the app becoming active and the choice of Home on the tab bar share
    // one handler: each is a chance to load a page that failed or to see whether the home page has
    // changed.
    for (const char* name : {platform::kReachabilityChangedNotification, platform::kApplicationDidBecomeActiveNotification,
                             "DidSelectHomeOnTabBar"})
        center.addObserver(observerToken(), name, [weak](const platform::Notification&) {
            if (auto self = weak.lock()) self->networkChanged();
        });
    center.addObserver(observerToken(), platform::kOrientationDidChangeNotification, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->viewWillTransitionToSize(platform::Device::current().screenBounds().size());
    });
    // Must exist before drawLayout, which draws at once when the model already has cells; drawUI
    // then attaches this control to the collection view.
    refreshControl_ = std::make_shared<platform::RefreshControl>();
    refreshControl_->addAction(platform::ControlEvent::ValueChanged, [weak](platform::Control&) {
        if (auto self = weak.lock()) self->pullToRefresh();
    });
    drawLayout();
}

void LayoutViewController::viewWillAppear(bool animated) {
    RootViewController::viewWillAppear(animated);
    PellixHelper::shouldShowPellixExperience(nav_);
    if (auto left = navigationItem().leftBarButtonItem()) left->setTitle("Back");
    if (auto nav = navigationController()) nav->setNavigationBarHidden(false, true);
}

void LayoutViewController::viewDidAppear(bool animated) {
    RootViewController::viewDidAppear(animated);
    // On the first run the deep link check takes the place of the rating prompt, so the two do not
    // start together.
    if (KVTFacadeAppDelegate::isFirstTimeAppRun()) DeepLinkHelper::checkDeepLink();
    else rateThisApp();
}

bool LayoutViewController::hasCells(const std::shared_ptr<KVTPageLayout>& page) {
    // A page without a layout, or with an empty one, counts as not loaded. That makes drawLayout
    // fetch it by its term and networkChanged try again.
    return page && page->layout && !page->layout->cells.empty();
}

bool LayoutViewController::hasCells() const { return hasCells(pageLayout_); }

// ---- Loading and drawing ------------------------------------------------------------

void LayoutViewController::drawLayout() {
    isDrawing_ = true;
    // The HTML blocks are cached by address; emptying the cache makes each address load afresh for
    // the new drawing.
    simpleWebViews_.clear();
    view()->setBackgroundColor(UIColor::colorFromHexString(kPageBackground));
    // No model means the home page, a model without cells only supplies the term to fetch, and a
    // model with cells is drawn without a request.
    if (!pageLayout_) {
        callHomePageLayout();
    } else if (!hasCells()) {
        callPageLayoutWithTerm(pageLayout_->term.value_or(""));
    } else {
        navigationItem().setTitle(pageLayout_->layout->taxonomyName.value_or(""));
        drawView(pageLayout_);
    }
}

void LayoutViewController::callHomePageLayout() {
    isDrawing_ = true;
    std::weak_ptr<LayoutViewController> weak = self<LayoutViewController>();
    // Success is judged by the cells alone; the second callback argument is ignored. On failure
    // pageLayout_ stays as it was, so a page already drawn remains.
    KVTPageLayout::fetchHome([weak](std::shared_ptr<KVTPageLayout> page, bool) {
        auto self = weak.lock();
        if (!self) return;
        if (hasCells(page)) {
            // isShowingError_ lets repeated failures show a single popup, and the next page that
            // arrives takes it away.
            if (self->isShowingError_) {
                self->isShowingError_ = false;
                platform::Popup::dismissAllPopups();
            }
            self->pageLayout_ = page;
            self->setScreenType(page->screenType);
            self->setScreenName(page->screenName);
            self->drawView(page);
            return;
        }
        // Cleared on failure too: networkChanged returns at once while it is set, so a restored
        // connection could not start another attempt.
        self->isDrawing_ = false;
        if (!self->isShowingError_) {
            self->isShowingError_ = true;
            KVTSplashScreenLoader::showErrorPopup();
        }
    });
}

void LayoutViewController::callPageLayoutWithTerm(const std::string& term) {
    PushController::startSpinner();
    isDrawing_ = true;
    std::weak_ptr<LayoutViewController> weak = self<LayoutViewController>();
    KVTPageLayout::fetchPageLayout(term, std::string("default_sort/?tmp=npb"), false,
                                   [weak, term](std::shared_ptr<KVTPageLayout> page, bool answered) {
                                       auto self = weak.lock();
                                       if (!self) return;
                                       // The term of an unanswered fetch is remembered for the two
                                       // dump texts; the page's own term is preferred to the
                                       // requested one. The next answered fetch forgets it.
                                       if (answered) self->failedTerm_.reset();
                                       else self->failedTerm_ = page && page->term ? *page->term : term;
                                       // A refetch that brought no answer keeps the page drawn.
                                       if (!answered && self->hasCells()) {
                                           // drawView does not run on this path, so the flag, the
                                           // refresh control and the spinner have to be settled
                                           // here.
                                           self->isDrawing_ = false;
                                           if (self->refreshControl_) self->refreshControl_->endRefreshing();
                                           PushController::stopSpinner();
                                           return;
                                       }
                                       self->pageLayout_ = page;
                                       self->setScreenType(page->screenType);
                                       self->setScreenName(page->screenName);
                                       self->navigationItem().setTitle(
                                           page->layout ? page->layout->taxonomyName.value_or("") : "");
                                       self->drawView(page);
                                       PushController::stopSpinner();
                                   });
}

std::string LayoutViewController::screenNameForDump() const {
    std::string name = RootViewController::screenNameForDump();
    if (!failedTerm_) return name;
    // With the name "Grid" and the failed term "shoes" this gives "Grid failed: shoes"; without a
    // name it is "failed: shoes", with no leading space.
    return (name.empty() ? "" : name + " ") + "failed: " + *failedTerm_;
}

std::string LayoutViewController::noteForDump() const {
    // A failed refetch that left the old cells on screen gives no note, since there is still
    // something to show.
    return failedTerm_ && !hasCells() ? "this page could not be loaded: there is nothing to show" : "";
}

void LayoutViewController::drawView(std::shared_ptr<KVTPageLayout> model) {
    // Ends the spinner begun in viewDidLoad when the home page or a ready model is drawn, as those
    // paths do not stop it themselves. It captures nothing, so it may run after the screen is
    // gone.
    platform::RunLoop::main().postAfter(1.0, [] { PushController::stopSpinner(); });
    drawUI(model);
    isDrawing_ = false;
}

void LayoutViewController::drawUI(const std::shared_ptr<KVTPageLayout>& model) {
    if (!model) return;
    // The two lists are filled in step: the layout is built from the sizes, and the owners it
    // reports serve as indexes into mDataArray_. A null cell therefore still takes a place, with a
    // zero size, so that later cells do not shift.
    mDataArray_.clear();
    sizeList_.clear();
    if (model->layout) {
        for (const auto& cell : model->layout->cells) {
            mDataArray_.push_back(cell);
            sizeList_.push_back(cell ? platform::Size{cell->width, cell->height} : platform::Size{});
        }
        pageTheme_ = model->layout->pageTheme;
    } else {
        pageTheme_.reset();
    }
    // A width of 2.7 gives 2 columns, while 0.5 or a missing layout gives 0. NaN fails the first
    // comparison below, so the cast receives only values that a long can hold.
    double gridWidth = model->layout ? model->layout->gridWidth : 0;
    // Out-of-range column counts give an empty page, as a missing one does.
    long columns = gridWidth >= 1 && gridWidth < 1e6 ? static_cast<long>(gridWidth) : 0;
    mWaterfallLayout_ = std::make_shared<WaterfallLayout>(sizeList_, columns, UIDevice::isPortrait());

    // The collection view is built around its layout, so a new layout brings a new view. The old
    // one is taken out first, or the two would lie on top of each other.
    if (mCollectionView_) mCollectionView_->removeFromSuperview();
    mCollectionView_ = std::make_shared<platform::CollectionView>(view()->bounds(), mWaterfallLayout_);
    mCollectionView_->registerCell(kCellIdentifier, [] { return std::make_shared<platform::CollectionViewCell>(); });
    mCollectionView_->setBackgroundColor(UIColor::colorFromHexString(kPageBackground));
    mCollectionView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    // The controller owns the collection view and so hands itself over weakly; a strong reference
    // back would keep both alive.
    auto me = self<LayoutViewController>();
    mCollectionView_->setDataSource(std::weak_ptr<platform::CollectionViewDataSource>(me));
    mCollectionView_->setDelegate(std::weak_ptr<platform::CollectionViewDelegate>(me));
    if (refreshControl_) {
        // One control moves from each collection view to the next, so a refresh still running is
        // ended before it is attached again.
        refreshControl_->endRefreshing();
        mCollectionView_->setRefreshControl(refreshControl_);
    }
    view()->addSubview(mCollectionView_);
    mCollectionView_->reloadData();
}

long LayoutViewController::numberOfItems(platform::CollectionView&, long) {
    // Items are counted by the layout's frames, not by the model's cells, and cellModelForItem
    // leads from a frame back to its cell. Before the first drawing there are none.
    return mWaterfallLayout_ ? static_cast<long>(mWaterfallLayout_->frameList().size()) : 0;
}

std::shared_ptr<KVTCells> LayoutViewController::cellModelForItem(long item) const {
    if (!mWaterfallLayout_ || item < 0) return nullptr;
    const auto& owners = mWaterfallLayout_->frameOwners();
    if (static_cast<std::size_t>(item) >= owners.size()) return nullptr;
    // With owners {0, 2}, item 1 shows mDataArray_[2]. An item or owner out of range gives null,
    // which configure draws as a cell without a widget.
    std::size_t index = owners[static_cast<std::size_t>(item)];
    return index < mDataArray_.size() ? mDataArray_[index] : nullptr;
}

std::shared_ptr<platform::CollectionViewCell> LayoutViewController::cellForItem(platform::CollectionView& collectionView,
                                                                                const platform::IndexPath& indexPath) {
    auto cell = collectionView.dequeueReusableCell(kCellIdentifier, indexPath);
    configure(*cell, indexPath.row);
    return cell;
}

// Fills a new or reused cell. The tagged subviews are found, or made on the first pass, then all
// hidden, and only the one that suits the widget's type is shown, so nothing from the cell's
// previous item stays visible.
void LayoutViewController::configure(platform::CollectionViewCell& cell, long item) {
    const auto& frames = mWaterfallLayout_->frameList();
    if (item >= 0 && static_cast<std::size_t>(item) < frames.size()) cell.setFrame(frames[static_cast<std::size_t>(item)]);
    auto content = cell.contentView();
    content->setFrame(cell.bounds());
    content->setBackgroundColor(platform::Color::white());
    content->setBorderWidth(2.0);
    content->setBorderColor(UIColor::colorFromHexString(kPageBackground));

    // The HTML block belongs to an address, not to the cell, so it is removed instead of hidden.
    // While simpleWebViews_ holds it, it can be put back without loading again.
    if (auto html = childWithTag(*content, kHtmlBlockTag)) html->removeFromSuperview();
    auto me = self<LayoutViewController>();
    // A child that has the tag but is of another class casts to null and is treated as absent.
    auto breadBox = std::dynamic_pointer_cast<BreadBoxView>(childWithTag(*content, kBreadBoxTag));
    if (!breadBox) {
        breadBox = std::make_shared<BreadBoxView>();
        breadBox->setTag(kBreadBoxTag);
        breadBox->setDelegate(std::weak_ptr<BreadBoxViewDelegate>(me));
        content->addSubview(breadBox);
    }
    auto carousel = std::dynamic_pointer_cast<ProductCarouselView>(childWithTag(*content, kCarouselTag));
    if (!carousel) {
        carousel = std::make_shared<ProductCarouselView>();
        carousel->setTag(kCarouselTag);
        content->addSubview(carousel);
    }
    auto vertical = std::dynamic_pointer_cast<VerticleCarouselView>(childWithTag(*content, kVerticalCarouselTag));
    if (!vertical) {
        vertical = std::make_shared<VerticleCarouselView>();
        vertical->setTag(kVerticalCarouselTag);
        vertical->setDelegate(std::weak_ptr<VerticleCarouselDelegate>(me));
        content->addSubview(vertical);
    }
    auto debugLabel = std::dynamic_pointer_cast<platform::Label>(childWithTag(*content, kDebugLabelTag));
    if (!debugLabel) {
        debugLabel = std::make_shared<platform::Label>();
        debugLabel->setTag(kDebugLabelTag);
        debugLabel->setTextAlignment(platform::TextAlignment::Center);
        debugLabel->setFont(platform::Font::systemFont(20));
        debugLabel->setNumberOfLines(2);
        debugLabel->setBackgroundColor(platform::Color::white());
        debugLabel->setBorderColor(platform::Color::black());
        debugLabel->setBorderWidth(1.0);
        content->addSubview(debugLabel);
    }
    // Taken after the cell got its frame above, since a reused cell may have had another size.
    platform::Rect box = content->bounds();
    for (const std::shared_ptr<platform::View>& v : {std::static_pointer_cast<platform::View>(breadBox),
                                                     std::static_pointer_cast<platform::View>(carousel),
                                                     std::static_pointer_cast<platform::View>(vertical)}) {
        v->setFrame(box);
        v->setHidden(true);
    }
    // Centres a label of 100 by 60: in a cell of 300 by 200 it starts at 100, 70.
    debugLabel->setFrame({box.width * 0.5 - 50, box.height * 0.5 - 30, 100, 60});
    debugLabel->setHidden(true);

    // Without a model or a widget the type is empty, no branch below matches and the cell stays
    // blank.
    auto model = cellModelForItem(item);
    auto widget = model ? model->widget : nullptr;
    std::string type = widget ? widget->type.value_or("") : "";
    // What the cell is and where it sits, for a reader of the page.
    const platform::Rect at = cell.frame();
    cell.setAccessibilityLabel((type.empty() ? std::string("(no widget)") : type) + " at " + platform::formatDouble(at.x) +
                               "," + platform::formatDouble(at.y) + " " + platform::formatDouble(at.width) + "x" +
                               platform::formatDouble(at.height));
    if (type == "BlankHtml") {
        auto address = widget->link ? widget->link->uri : std::nullopt;
        // An HTML widget without an address shows nothing.
        if (address && !address->empty()) {
            auto found = simpleWebViews_.find(*address);
            if (found != simpleWebViews_.end()) {
                // A block loaded earlier for this address is moved here from the cell that held
                // it, which keeps its content and saves a second load.
                auto block = found->second;
                block->removeFromSuperview();
                content->addSubview(block);
                block->setFrame(cell.bounds());
                block->setHidden(false);
            } else {
                auto block = SimpleWebView::initWithFrame({});
                // Set before loadURL, so that the controller can receive whatever the block
                // reports from the start of the load.
                block->setDelegate(std::weak_ptr<SimpleWebViewDelegate>(me));
                block->setTag(kHtmlBlockTag);
                content->addSubview(block);
                block->setFrame(box);
                block->loadURL(*address);
                // Cached under its address so that scrolling back to this item finds the loaded
                // block.
                simpleWebViews_[*address] = block;
                block->setHidden(false);
            }
        }
    } else if (type == "BreadBox") {
        breadBox->setBackgroundColor(platform::Color::white());
        breadBox->setHidden(false);
        breadBox->setNav(nav_);
        breadBox->setTheme(pageTheme_);
        // The data goes in last, here and in both carousels, when the view already has its link
        // and theme.
        breadBox->setItem(model);
    } else if (isVerticalCarousel(type)) {
        vertical->setHidden(false);
        vertical->setNav(nav_);
        vertical->setTheme(pageTheme_);
        vertical->setHeader(widget->title);
        vertical->setCarouselType(widget->type);
        vertical->setCellsData(model);
    } else if (isHorizontalCarousel(type)) {
        carousel->setHidden(false);
        carousel->setNav(nav_);
        carousel->setTheme(pageTheme_);
        carousel->setHeader(widget->title);
        carousel->setCarouselType(widget->type);
        carousel->setCellsData(model);
    }

    auto app = AppDelegate::sharedInstance();
    if (app && app->mShouldShowCMSDebugButtons()) {
        // The size of one grid unit in points depends on the orientation. At 80 points, a frame of
        // 160 by 240 is labelled "2 x 3".
        long cellSize = UIDevice::isPortrait() ? mWaterfallLayout_->portraitCellSize() : mWaterfallLayout_->landscapeCellSize();
        // Guards the division in units; without a positive size the label stays hidden.
        if (cellSize > 0) {
            // Large enough: each count has at most ten digits, so even an item number of 20
            // characters gives a text of 46.
            char text[96];
            // A frame from an answer's size may hold more units than an int.
            auto units = [&](double points) {
                return static_cast<long long>(platform::integerWithin(points / static_cast<double>(cellSize), 0, 1000000000).value_or(0));
            };
            std::snprintf(text, sizeof text, "(%ld)\n%lld x %lld", item, units(cell.frame().width),
                          units(cell.frame().height));
            debugLabel->setText(text);
            debugLabel->setHidden(false);
        }
    }
}

void LayoutViewController::pullToRefresh() {
    // Ended before the request, so the control does not keep turning if a home page fetch fails.
    if (refreshControl_) refreshControl_->endRefreshing();
    // Without this the HTML blocks would come back from the cache and not be refreshed.
    simpleWebViews_.clear();
    // Without any page the home fetch is used, which can show the error popup. A page that has no
    // term is fetched as "Home".
    if (!pageLayout_) callHomePageLayout();
    else if (pageLayout_->term.value_or("").empty()) callPageLayoutWithTerm("Home");
    else callPageLayoutWithTerm(*pageLayout_->term);
}

void LayoutViewController::networkChanged() {
    // The fetch under way clears the flag when it ends; a second one would draw the same page
    // twice.
    if (isDrawing_) return;
    if (hasCells()) {
        // The term is optional, and a missing one is unequal to "Home", so any other page already
        // drawn is left as it is.
        if (pageLayout_->term != "Home") return;
        if (auto hub = GoogleTagHelper::shared()) {
            hub->trackPageView("Home Page", "Home Page");
            hub->trackPageCategorization("Home", "Home", pageLayout_->categoryChain, nullptr);
        }
        std::weak_ptr<LayoutViewController> weak = self<LayoutViewController>();
        // Asks first, because pullToRefresh drops the loaded HTML blocks and rebuilds the whole
        // view, which is wasted work for an unchanged page.
        KVTPageLayout::hasHomeChanged(pageLayout_, [weak](bool changed) {
            if (auto self = weak.lock(); self && changed) self->pullToRefresh();
        });
        return;
    }
    // Reached only while there are no cells to show, for example after a failed load, so the page
    // is requested again.
    drawLayout();
    KVTFacadeAppDelegate::callSetup();
}

// The size is not used; handleRotation reads the bounds and the orientation itself when its work
// runs.
void LayoutViewController::viewWillTransitionToSize(platform::Size) { handleRotation(); }

void LayoutViewController::handleRotation() {
    std::weak_ptr<LayoutViewController> weak = self<LayoutViewController>();
    // Put off to the run loop, so the orientation and bounds are read when the task runs and not
    // while the event is still being handled.
    platform::RunLoop::main().post([weak] {
        auto self = weak.lock();
        // A drawing under way can be left alone, since drawUI reads the orientation when it builds
        // the layout. The state is tested inside the task because it may change before the task
        // runs.
        if (!self || self->isDrawing_ || !self->pageLayout_ || !self->mWaterfallLayout_ || !self->mCollectionView_) return;
        // Called for its effect on the layout: numberOfItems and configure read the frames during
        // the reload, so they must suit the new orientation first.
        self->mWaterfallLayout_->getFrameList(UIDevice::isPortrait());
        self->mCollectionView_->setFrame(self->view()->bounds());
        self->mCollectionView_->invalidateLayout();
        self->mCollectionView_->reloadData();
        self->mCollectionView_->setNeedsDisplay();
    });
}

// ---- Tags ----------------------------------------------------------------------------

void LayoutViewController::throwHomePageTag(const std::string& url) {
    // The closure holds a copy of the url and no controller, so the tag is still sent after two
    // seconds if the screen has closed by then.
    platform::RunLoop::main().postAfter(2.0, [url] { throwHomeTag(url); });
}

void LayoutViewController::throwHomeTag(const std::string& url) {
    // A text shorter than two characters counts as no link; the empty one from the constructor
    // ends here.
    if (url.size() < 2) {
        CoreMetrics::throwPageViewTagForPageID("HOME PAGE", "HOME", std::nullopt, std::nullopt);
        return;
    }
    CoreMetrics::throwPageViewTagForPageIDWithUL("HOME PAGE", "HOME", std::nullopt, std::nullopt, trimmed(url));
    // Emptied once reported, or coremetrics would report the same link again for the next page.
    SharedManager::sharedInstance().setDeeplinkFullUrl("");
}

void LayoutViewController::coremetrics() {
    // The category is the link with its dots taken out: "1.20.3" becomes "1203", and no link gives
    // an empty category.
    std::string category = withoutDots(nav_);
    std::string pageId;
    // The page id is the taxonomy name with "&" written as "and", so "Bed & Bath" becomes "Bed and
    // Bath". If that has fewer than two characters, the category stands in for it.
    if (pageLayout_ && pageLayout_->layout)
        pageId = urltext::replaceAll(pageLayout_->layout->taxonomyName.value_or(""), "&", "and");
    if (pageId.size() < 2) pageId = category;
    auto& shared = SharedManager::sharedInstance();
    std::string deepLink = shared.deeplinkFullUrl();
    if (deepLink.size() < 2) {
        CoreMetrics::throwPageViewTagForPageID(pageId, category, std::nullopt, std::nullopt);
        return;
    }
    deepLink = trimmed(deepLink);
    // The shared link holds the trimmed text during the tag call and is emptied after it, so the
    // link is counted for one page.
    shared.setDeeplinkFullUrl(deepLink);
    CoreMetrics::throwPageViewTagForPageIDWithUL(pageId, category, std::nullopt, std::nullopt, deepLink);
    shared.setDeeplinkFullUrl("");
}

// ---- Rate the app ----------------------------------------------------------------------

void LayoutViewController::rateThisApp() {
    auto& defaults = platform::UserDefaults::standard();
    platform::Value eligible = defaults.object(kReviewEligibleKey);
    // Nothing is stored until ReviewPrompt writes "yes", and rating or declining replaces that
    // with "no"; the prompt appears only in between.
    if (eligible.isNil() || !eligible.boolValue()) return;
    platform::Value lastCheck = defaults.object(kRateLastCheckKey);
    // A date the clock cannot hold counts as no last check.
    auto last = lastCheck.isNil() ? std::nullopt : platform::dateFromEpochSeconds(lastCheck.doubleValue());
    // No reminder has been asked for yet, so an eligible shopper is prompted at once.
    if (!last) {
        showRateThisApp();
        return;
    }
    platform::Value remindDays = defaults.object(kReviewRemindDaysKey);
    // After "Remind me later" the prompt returns only if a number of days is stored.
    if (remindDays.isNil()) return;
    // The count must exceed the stored number with its fraction cut off: for 7.9 the limit is 7,
    // so day 7 is still quiet and day 8 prompts.
    long days = Helpers::daysBetweenDate(*last, platform::RunLoop::main().wallNow());
    // Compared as doubles: any number of days, however large, is a valid threshold.
    if (static_cast<double>(days) > std::trunc(remindDays.doubleValue())) showRateThisApp();
}

void LayoutViewController::showRateThisApp() {
    // clickedButtonAtIndex recognises the choice by these button texts, so a change to one must be
    // made in both places.
    rateAlert_ = std::make_shared<platform::AlertView>(
        "Rate KVT",
        "Do you use our app all the time and love it?\nWe\u2019d love to hear what you think.\nThanks for your help!",
        std::weak_ptr<platform::AlertViewDelegate>(self<LayoutViewController>()), std::nullopt,
        std::vector<std::string>{"Rate KVT", "Remind me later", "No, Thanks"});
    rateAlert_->show();
}

void LayoutViewController::clickedButtonAtIndex(platform::AlertView& alertView, long index) {
    // Works from the title and not the position, so the order of the buttons may change freely.
    std::string title = alertView.buttonTitleAtIndex(index);
    auto& defaults = platform::UserDefaults::standard();
    auto hub = GoogleTagHelper::shared();
    if (title == "Rate KVT") {
        CoreMetrics::throwRateKVTApp("Rate KVT", "Rate This App");
        if (hub) hub->trackRateKVT("Rate This App", "Rate KVT");
        std::string store = platform::Configuration::shared().string(UIDevice::isIPad() ? "rateApp.storeTablet"
                                                                                        : "rateApp.storePhone");
        // An address with another scheme opens nothing, yet the choice is still recorded below and
        // the prompt does not return.
        if (mayOpenOutside(store)) platform::Application::shared().openURL(store);
        defaults.set(kReviewEligibleKey, platform::Value("no"));
        defaults.synchronize();
    } else if (title == "Remind me later") {
        CoreMetrics::throwRateKVTApp("Remind me later", "Rate This App");
        if (hub) hub->trackRateKVT("Rate This App", "Remind me later");
        // Starts the wait that rateThisApp measures. The eligible key is left alone, so the prompt
        // can come back.
        defaults.set(kRateLastCheckKey, platform::Value(secondsSinceEpoch(platform::RunLoop::main().wallNow())));
        defaults.synchronize();
    } else if (title == "No, Thanks") {
        CoreMetrics::throwRateKVTApp("No, Thanks", "Rate This App");
        if (hub) hub->trackRateKVT("Rate This App", "No Thanks");
        defaults.set(kReviewEligibleKey, platform::Value("no"));
        defaults.synchronize();
    }
}

// ---- Commands of the HTML blocks -------------------------------------------------------

void LayoutViewController::pushWebScreen(const std::shared_ptr<platform::ViewController>& screen) {
    if (auto nav = navigationController()) nav->pushViewController(screen, true);
}

bool LayoutViewController::Goto(const Arguments& arguments) {
    if (arguments.size() < 2) return true;
    CoreMetrics::throwCoreMetricsFromGapWithArguments(arguments, std::string("Shop"));
    // The second argument is the template: the server fills its first "%@" and the first argument
    // the second. {"shoes", "%@/shop/%@"} gives the server followed by "/shop/shoes".
    std::string address = fillTemplate(arguments[1], kvtfetch::apiServer(), arguments[0]);
    pushWebScreen(WebViewController::initWithURL(address));
    return true;
}

bool LayoutViewController::ContentPage(const Arguments& arguments) {
    if (arguments.size() < 2) return true;
    std::string pageId = "ID." + arguments[0];
    auto parts = browsetext::split(arguments[1], "-_-");
    // "a-_-b-_-c" supplies the three parts of the click tag. With fewer parts the tag is left out,
    // but the page still opens.
    if (parts.size() >= 3)
        CoreMetrics::throwManualLinkClickTagForPageID("ContentPage", kvtfetch::apiServer(), std::string("ContentPage"),
                                                      parts[0], parts[1], parts[2]);
    PushController::layoutOrGrid(pageId);
    return true;
}

bool LayoutViewController::PopToRoot(const Arguments&) {
    if (auto nav = navigationController()) nav->popToRootViewController(true);
    return true;
}

bool LayoutViewController::GotoNoGap(const Arguments& arguments) {
    if (arguments.empty()) return true;
    // The frames a web screen made from its address alone would take.
    platform::Rect screen = platform::Device::current().screenBounds();
    // Taking the short and long side makes both frames independent of how the device is held now.
    // A screen of 768 by 1024 gives 768 by 911 for portrait and 1024 by 768 for landscape.
    double shortSide = std::min(screen.width, screen.height), longSide = std::max(screen.width, screen.height);
    mFrameP_ = {0, 0, shortSide, longSide - 113};
    mFrameL_ = {0, 0, longSide, shortSide};
    auto web = WebViewController::initWithFrameP(mFrameP_, mFrameL_, arguments[0]);
    web->setMShouldShowRightBarButton(mShouldShowRightBarButton());
    pushWebScreen(web);
    return true;
}

// Does not go through mayOpenOutside, so the store scheme which the rating prompt may open is not
// accepted from a page.
bool LayoutViewController::GotoExtBrowser(const Arguments& arguments) {
    // Only web addresses leave the app; another scheme could start any app.
    if (!arguments.empty() && sitedomain::isWebURL(arguments[0])) platform::Application::shared().openURL(arguments[0]);
    return true;
}

bool LayoutViewController::FavoritesReset(const Arguments&) {
    FavoritesManager::sharedInstance().fetchAllFavorites();
    return true;
}

bool LayoutViewController::PopOverWithUrl(const Arguments& arguments) {
    // Depends on the same flag as the right bar button; where that is off, the command does
    // nothing.
    if (!arguments.empty() && mShouldShowRightBarButton()) loadWebViewPopupForURL(arguments[0]);
    return true;
}

bool LayoutViewController::ReviewPrompt(const Arguments&) {
    auto& defaults = platform::UserDefaults::standard();
    // Any stored answer is kept, so a later command cannot turn a "no" back into "yes" and prompt
    // a shopper who has already rated or declined.
    if (!defaults.object(kReviewEligibleKey).isNil()) return true;
    defaults.set(kReviewEligibleKey, platform::Value("yes"));
    defaults.synchronize();
    return true;
}

bool LayoutViewController::SetTitle(const Arguments& arguments) {
    if (arguments.empty()) return true;
    // The title goes to the screen on top of the stack, which need not be this one. "New+Arrivals"
    // is shown as "New Arrivals".
    if (auto nav = navigationController())
        if (auto top = nav->topViewController()) top->navigationItem().setTitle(urltext::replaceAll(arguments[0], "+", " "));
    return true;
}

bool LayoutViewController::Product(const Arguments& arguments) {
    if (arguments.size() < 2) return true;
    // The arguments change places here: {"123", ""} passes "none" second and "123" last.
    PushController::productDetail("Simple", arguments[1].empty() ? "none" : arguments[1], arguments[0]);
    return true;
}
