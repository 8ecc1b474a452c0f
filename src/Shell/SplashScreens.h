#pragma once

#include <memory>

#include "Platform/UI/Image.h"
#include "Platform/UI/ViewController.h"
#include "Platform/UI/WebView.h"

// A screen that shows its splash image over the whole screen: each
// appearance lays a new full-screen image view on top.
class SplashController : public platform::ViewController {
public:
    std::shared_ptr<platform::Image> splashScreenImage() const { return splashScreenImage_; }
    void setSplashScreenImage(std::shared_ptr<platform::Image> image) { splashScreenImage_ = std::move(image); }
    void viewWillAppear(bool animated) override;

private:
    std::shared_ptr<platform::Image> splashScreenImage_;
};

// The launch image as an overlay that follows the device between portrait
// ("LaunchImage-700-Portrait") and landscape ("LaunchImage-700-Landscape").
class SplashViewController : public platform::ViewController {
public:
    SplashViewController();
    ~SplashViewController() override;
    void loadView() override;
    // Fits the overlay to the screen and shows the orientation's image.
    void layoutForOrientation();
    std::shared_ptr<platform::ImageView> imageView() const { return imageView_; }

private:
    std::shared_ptr<platform::ImageView> imageView_;
};

// A screen for a web page that takes every navigation as it comes.
class InitViewController : public platform::ViewController, public platform::WebViewDelegate {};
