/*
 * Two ways to cover the screen with a splash picture: one shows an image handed to it, the other
 * picks a launch image by orientation and swaps it on rotation. The second lays itself out once
 * when its view is built and again at each orientation notification.
 */
#include "Shell/SplashScreens.h"

#include "Foundation/InterfaceHelper.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/NotificationCenter.h"

using platform::Rect;

void SplashController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    const Rect screen = platform::Device::current().screenBounds();
    auto image = std::make_shared<platform::ImageView>(Rect{0, 0, screen.width, screen.height});
    // The image is read at this moment; one set later shows at the next appearance.
    image->setImage(splashScreenImage_);
    view()->addSubview(image);
}

SplashViewController::SplashViewController() {
    platform::NotificationCenter::defaultCenter().addObserver(
        this, platform::kOrientationDidChangeNotification, [this](const platform::Notification&) {
            // A rotation can be announced before loadView has run, when imageView_ is still null.
            if (isViewLoaded()) layoutForOrientation();
        });
}

// The observer block captures this and must not outlive it.
SplashViewController::~SplashViewController() { platform::NotificationCenter::defaultCenter().removeObserver(this); }

void SplashViewController::loadView() {
    auto root = std::make_shared<platform::View>(platform::Device::current().screenBounds());
    imageView_ = std::make_shared<platform::ImageView>();
    imageView_->setContentMode(platform::ContentMode::ScaleAspectFill);
    root->addSubview(imageView_);
    setView(root);
    // Comes after setView and the creation of imageView_, as it uses both.
    layoutForOrientation();
}

void SplashViewController::layoutForOrientation() {
    const Rect screen = platform::Device::current().screenBounds();
    view()->setFrame(screen);
    imageView_->setFrame({0, 0, screen.width, screen.height});
    const bool landscape = platform::Device::isLandscape(InterfaceHelper::statusBarOrientation());
    imageView_->setImage(platform::Image::named(landscape ? "LaunchImage-700-Landscape" : "LaunchImage-700-Portrait"));
}
