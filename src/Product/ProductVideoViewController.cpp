/*
 * Puts a video player under a header strip on a black screen and ties its playback to the screen's
 * appearances. A tablet drops the strip and lets the video area fill the root view, a phone gets a
 * button that dismisses the screen. The player is built late, in layoutPage(), from the stored
 * URL, so the video area must exist and the URL must be in place by then.
 */
#include "Product/ProductVideoViewController.h"

#include "Foundation/UIDevice+Info.h"
#include "LiveTV/VideoPlayerViewController.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/RunLoop.h"

namespace {
constexpr double kHeaderHeight = 44;
}

std::shared_ptr<ProductVideoViewController> ProductVideoViewController::instantiateFromStoryboard() {
    // The registry outlives a single screen, so the factory goes in only while the name is free;
    // later calls go straight on to instantiation.
    if (!platform::Storyboard::has("ProductVideo", "ProductVideoViewController"))
        platform::Storyboard::registerViewController("ProductVideo", "ProductVideoViewController",
                                                     [] { return std::make_shared<ProductVideoViewController>(); });
    return platform::Storyboard::instantiateAs<ProductVideoViewController>("ProductVideo", "ProductVideoViewController");
}

ProductVideoViewController::ProductVideoViewController() { setMShouldShowRightBarButton(true); }

void ProductVideoViewController::loadView() {
    // The nib "ProductVideoView": a header strip over the video area.
    auto bounds = platform::Device::current().screenBounds();
    auto root = std::make_shared<platform::View>(platform::Rect{0, 0, bounds.width, bounds.height});
    root->setBackgroundColor(platform::Color::black());
    headerView_ = std::make_shared<platform::View>(platform::Rect{0, 0, bounds.width, kHeaderHeight});
    headerView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth);
    videoUIView_ = std::make_shared<platform::View>(
        platform::Rect{0, kHeaderHeight, bounds.width, bounds.height - kHeaderHeight});
    videoUIView_->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    root->addSubview(headerView_);
    root->addSubview(videoUIView_);
    setView(root);
}

void ProductVideoViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    if (UIDevice::isIPad()) {
        // Without the header's height the video takes the room.
        headerView_->setHidden(true);
        headerConstraintRemoved_ = true;
        videoUIView_->setFrame(view()->bounds());
        // Leaving here means setHeader() does not run, so a tablet has no button in the hidden
        // strip.
        return;
    }
    setHeader();
}

void ProductVideoViewController::setHeader() {
    auto back = std::make_shared<platform::Button>(platform::Button::Type::System, platform::Rect{8, 6, 80, 32});
    back->setTitle("Back");
    // The header view ends up owning this closure and the controller owns the header view, so a
    // strong pointer would keep both alive.
    std::weak_ptr<ProductVideoViewController> weak = self<ProductVideoViewController>();
    back->addAction(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto self = weak.lock()) self->btnLeftTapped();
    });
    headerView_->addSubview(back);
}

void ProductVideoViewController::btnLeftTapped() { dismissViewController(false); }

void ProductVideoViewController::viewWillAppear(bool animated) {
    RootViewController::viewWillAppear(animated);
    layoutPage();
    std::weak_ptr<ProductVideoViewController> weak = self<ProductVideoViewController>();
    // The controller may be gone when the delay ends; with a weak pointer the late call then does
    // nothing.
    platform::RunLoop::main().postAfter(kPlayDelay, [weak] {
        if (auto self = weak.lock(); self && self->player_) self->player_->play();
    });
}

void ProductVideoViewController::layoutPage() {
    // One player serves every later appearance. The URL is read just below, so a change after the
    // first appearance does not reach the player.
    if (player_) return;
    player_ = std::make_shared<VideoPlayerViewController>();
    player_->setContentURL(videoURL_);
    videoUIView_->addSubview(player_->view());
    player_->view()->setFrame(videoUIView_->frame());
}

void ProductVideoViewController::viewWillDisappear(bool animated) {
    RootViewController::viewWillDisappear(animated);
    if (UIDevice::isIPhone()) platform::Device::current().setOrientation(platform::Orientation::Portrait);
    if (player_) player_->pause();
}
