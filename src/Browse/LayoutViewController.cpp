#include "Browse/LayoutViewController.h"

#include <algorithm>
#include <cctype>

#include "Analytics/CoreMetrics.h"
#include "Analytics/GoogleTagHelper.h"
#include "Foundation/URLEscaping.h"
#include "Model/KVTPageLayout.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Overlays.h"
#include "Platform/UI/SystemServices.h"
#include "Shell/DeepLinkHelper.h"
#include "Shell/KVTFacadeAppDelegate.h"
#include "Shell/KVTSplashScreenLoader.h"
#include "Shell/PellixHelper.h"
#include "Shell/SharedManager.h"

namespace {

std::string trimmed(const std::string& text) {
    auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    auto first = std::find_if(text.begin(), text.end(), notSpace);
    auto last = std::find_if(text.rbegin(), text.rend(), notSpace).base();
    return first < last ? std::string(first, last) : std::string();
}

std::string withoutDots(const std::optional<std::string>& text) {
    std::string out = text.value_or("");
    out.erase(std::remove(out.begin(), out.end(), '.'), out.end());
    return out;
}

} // namespace

LayoutViewController::LayoutViewController() {
    auto& shared = SharedManager::sharedInstance();
    if (!shared.isDeepLink()) throwHomePageTag("");
    shared.setIsDeepLink(false);
}

LayoutViewController::LayoutViewController(std::shared_ptr<KVTPageLayout> model, std::optional<std::string> link,
                                           bool isSearch)
    : pageLayout_(std::move(model)), nav_(std::move(link)) {
    if (pageLayout_) {
        setScreenType(pageLayout_->screenType);
        setScreenName(pageLayout_->screenName);
    }
    if (!isSearch) coremetrics();
}

std::shared_ptr<LayoutViewController> LayoutViewController::initWithModel(std::shared_ptr<KVTPageLayout> model,
                                                                          const std::optional<std::string>& link) {
    return std::make_shared<LayoutViewController>(std::move(model), link, false);
}

LayoutViewController::~LayoutViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(observerToken());
}

void LayoutViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    auto& center = platform::NotificationCenter::defaultCenter();
    for (const char* name : {platform::kReachabilityChangedNotification, platform::kApplicationDidBecomeActiveNotification,
                             "DidSelectHomeOnTabBar"})
        center.addObserver(observerToken(), name, [this](const platform::Notification&) { networkChanged(); });
    drawLayout();
}

void LayoutViewController::viewWillAppear(bool animated) {
    RootViewController::viewWillAppear(animated);
    PellixHelper::shouldShowPellixExperience(nav_);
}

void LayoutViewController::viewDidAppear(bool animated) {
    RootViewController::viewDidAppear(animated);
    if (KVTFacadeAppDelegate::isFirstTimeAppRun()) DeepLinkHelper::checkDeepLink();
}

bool LayoutViewController::hasCells() const {
    return pageLayout_ && pageLayout_->layout && !pageLayout_->layout->cells.empty();
}

void LayoutViewController::drawLayout() {
    isDrawing_ = true;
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
    KVTPageLayout::fetchHome([weak](std::shared_ptr<KVTPageLayout> page, bool) {
        auto self = weak.lock();
        if (!self) return;
        if (page && page->layout && !page->layout->cells.empty()) {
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
        self->isDrawing_ = false;
        if (!self->isShowingError_) {
            self->isShowingError_ = true;
            KVTSplashScreenLoader::showErrorPopup();
        }
    });
}

void LayoutViewController::callPageLayoutWithTerm(const std::string& term) {
    isDrawing_ = true;
    std::weak_ptr<LayoutViewController> weak = self<LayoutViewController>();
    KVTPageLayout::fetchPageLayout(term, std::string("default_sort/?tmp=npb"), false,
                                   [weak](std::shared_ptr<KVTPageLayout> page, bool) {
                                       auto self = weak.lock();
                                       if (!self) return;
                                       self->pageLayout_ = page;
                                       self->setScreenType(page->screenType);
                                       self->setScreenName(page->screenName);
                                       self->navigationItem().setTitle(
                                           page->layout ? page->layout->taxonomyName.value_or("") : "");
                                       self->drawView(page);
                                   });
}

// The widgets themselves are laid out by the page's grid.
void LayoutViewController::drawView(std::shared_ptr<KVTPageLayout>) { isDrawing_ = false; }

void LayoutViewController::networkChanged() {
    if (isDrawing_) return;
    if (hasCells()) {
        if (pageLayout_->term != "Home") return;
        if (auto hub = GoogleTagHelper::shared()) {
            hub->trackPageView("Home Page", "Home Page");
            hub->trackPageCategorization("Home", "Home", pageLayout_->categoryChain, nullptr);
        }
        std::weak_ptr<LayoutViewController> weak = self<LayoutViewController>();
        KVTPageLayout::hasHomeChanged(pageLayout_, [weak](bool changed) {
            if (auto self = weak.lock(); self && changed) self->callPageLayoutWithTerm("Home");
        });
        return;
    }
    drawLayout();
    KVTFacadeAppDelegate::callSetup();
}

void LayoutViewController::throwHomePageTag(const std::string& url) {
    platform::RunLoop::main().postAfter(2.0, [url] { throwHomeTag(url); });
}

void LayoutViewController::throwHomeTag(const std::string& url) {
    if (url.size() < 2) {
        CoreMetrics::throwPageViewTagForPageID("HOME PAGE", "HOME", std::nullopt, std::nullopt);
        return;
    }
    CoreMetrics::throwPageViewTagForPageIDWithUL("HOME PAGE", "HOME", std::nullopt, std::nullopt, trimmed(url));
    SharedManager::sharedInstance().setDeeplinkFullUrl("");
}

void LayoutViewController::coremetrics() {
    std::string category = withoutDots(nav_);
    std::string pageId;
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
    shared.setDeeplinkFullUrl(deepLink);
    CoreMetrics::throwPageViewTagForPageIDWithUL(pageId, category, std::nullopt, std::nullopt, deepLink);
    shared.setDeeplinkFullUrl("");
}
