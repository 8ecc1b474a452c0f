/*
 * Presents the splash and error popups and keeps downloaded splash images for later starts.
 * saveImageOnDevice takes the image URLs from the settings and starts a download for each image
 * the device needs; a finished download is bookmarked under a key. When a splash is shown,
 * returnImageOnDevice follows the bookmark for the device and orientation, and splashImage turns
 * to the built-in images if that yields nothing. The bookmark keys are the only link between the
 * saving and the reading side.
 */
#include "Shell/KVTSplashScreenLoader.h"

#include "Foundation/KVTFileManager.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/Settings.h"
#include "Foundation/UIDevice+Info.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Overlays.h"

namespace {

// These names are stored on the device between runs. Saving and reading must use the same ones,
// and renaming a key loses track of the image already bookmarked under it.
constexpr const char* kPhonePortraitKey = "splashPortraitDirectoryBookmark";
constexpr const char* kTabletPortraitKey = "splashPortraitDirectoryBookmark_IPad";
constexpr const char* kTabletLandscapeKey = "splashLandscapeDirectoryBookmark_IPad";

} // namespace

// The view the splash popup shows.
class KVTSplashView : public platform::View {
public:
    using View::View;
};

// The content of the error popup.
class KVTErrorPopupView : public platform::View {
public:
    using View::View;
};

bool KVTSplashScreenLoader::shouldShowSplash() { return platform::UserDefaults::standard().boolValue("showSplash"); }

void KVTSplashScreenLoader::showPopup() {
    if (shouldShowSplash()) showSplash();
}

// The splash leaves by its duration, not by touch: its last two popup flags are false, where the
// error popup, which waits for a touch, passes true.
void KVTSplashScreenLoader::showSplash() {
    platform::Rect bounds = platform::Device::current().screenBounds();
    auto content = std::make_shared<KVTSplashView>(bounds);
    // The image view is placed relative to the content view, so it starts at 0,0 whatever the
    // origin of the screen bounds.
    auto image = std::make_shared<platform::ImageView>(platform::Rect{0, 0, bounds.width, bounds.height});
    image->setImage(splashImage());
    // Aspect fit shows the whole image undistorted and leaves margins where its proportions differ
    // from the screen's.
    image->setContentMode(platform::ContentMode::ScaleAspectFit);
    content->addSubview(image);
    auto popup = platform::Popup::make(content, platform::Popup::ShowType::SlideInFromBottom,
                                       platform::Popup::DismissType::BounceOutToTop, platform::Popup::MaskType::Dimmed,
                                       false, false);
    popup->showWithDuration(kSplashDuration, platform::Popup::Layout::Center);
}

void KVTSplashScreenLoader::showErrorPopup() {
    // Registered on every call, ahead of the instantiation that looks the name up, so no other
    // code has to run first.
    platform::Nib::registerViewController("ErrorView", [] { return std::make_shared<ErrorViewController>(); });
    auto error = platform::Nib::instantiate("ErrorView");
    if (!error) return;
    platform::Rect bounds = platform::Device::current().screenBounds();
    error->view()->setFrame(bounds);
    auto container = std::make_shared<KVTErrorPopupView>(bounds);
    container->addSubview(error->view());
    auto popup = platform::Popup::make(container, platform::Popup::ShowType::SlideInFromBottom,
                                       platform::Popup::DismissType::BounceOutToTop, platform::Popup::MaskType::Dimmed,
                                       true, true);
    // The popup keeps the screen while it is shown.
    popup->didFinishDismissingCompletion = [error] {};
    popup->show(platform::Popup::Layout::Center);
}

std::shared_ptr<platform::Image> KVTSplashScreenLoader::splashImage() {
    try {
        // No image on the device is the normal case before the first download, and falls through
        // to the built-in one.
        if (auto image = KVTFacadeSplashScreen::returnImageOnDevice()) return image;
        return platform::Image::named(UIDevice::isPortrait() ? "Splash-Portrait" : "Splash-Landscape");
    } catch (...) {
        // Reached when the lookup, the loading or the orientation query throws. The portrait image
        // is named outright, without asking for the orientation again, as that call may be the one
        // that failed.
        return platform::Image::named("Splash-Portrait");
    }
}

// ---------------------------------------------------------------------------

void KVTFacadeSplashScreen::saveImageOnDevice() {
    auto folder = KVTFileManager::applicationCacheDirectory();
    if (!folder) return;
    // One snapshot serves both tablet downloads, so the portrait and landscape URLs come from the
    // same settings.
    auto settings = Settings::sharedInstance().snapshot();
    // A phone stores a single portrait image. A tablet stores both, because which one is needed
    // depends on how it is held when the splash appears.
    if (UIDevice::isIPhone()) {
        downloadFileWithBookMark(kPhonePortraitKey, "SplashPortrait.png", settings.splashPortrait, *folder);
        return;
    }
    downloadFileWithBookMark(kTabletPortraitKey, "SplashPortrait_IPad.png", settings.splashPortrait, *folder);
    downloadFileWithBookMark(kTabletLandscapeKey, "SplashLandscape_IPad.png", settings.splashLandscape, *folder);
}

std::shared_ptr<platform::Image> KVTFacadeSplashScreen::returnImageOnDevice() {
    // A phone uses the portrait key even when held sideways, since no other is saved for it; a
    // tablet held sideways uses the landscape key.
    const char* key = UIDevice::isIPhone() ? kPhonePortraitKey
                      : UIDevice::isPortrait() ? kTabletPortraitKey
                                               : kTabletLandscapeKey;
    auto file = KVTFileManager::urlForNSDefaultBookmark(key);
    if (!file) return nullptr;
    return platform::Image::fromFile(file->string());
}

void KVTFacadeSplashScreen::downloadFileWithBookMark(const std::string& bookmarkKey, const std::string& fileName,
                                                     const std::optional<std::string>& endPoint,
                                                     const std::filesystem::path& cacheDirectory) {
    // Settings without a URL leave the earlier file and its bookmark in place.
    if (!endPoint) return;
    if (auto previous = KVTFileManager::urlForNSDefaultBookmark(bookmarkKey))
        KVTFileManager::deleteIfFileExistsWithUrl(*previous);
    // The key is copied into the callback, which may run after this function's arguments are gone.
    // The bookmark is written only once a file has been saved; a failed download writes none.
    KVTNetworkingManager::requestFile(*endPoint, cacheDirectory, fileName,
                                      [bookmarkKey](const std::optional<std::filesystem::path>& saved) {
                                          if (saved) KVTFileManager::createAndSaveBookmark(*saved, bookmarkKey);
                                      });
}

// ---------------------------------------------------------------------------

void ErrorViewController::loadView() {
    platform::Rect bounds = platform::Device::current().screenBounds();
    auto root = std::make_shared<platform::View>(bounds);
    root->setBackgroundColor(platform::Color::white());
    // Both controls are centred on the screen's middle. On a 1024 by 768 screen the label covers x
    // 212 to 812 and y 324 to 404, and the button x 412 to 612 and y 424 to 468, which leaves 20
    // points between them.
    auto message = std::make_shared<platform::Label>(platform::Rect{bounds.width / 2 - 300, bounds.height / 2 - 60, 600, 80});
    message->setText("We are unable to load the page right now. Please check your connection and try again.");
    message->setNumberOfLines(2);
    message->setTextAlignment(platform::TextAlignment::Center);
    root->addSubview(message);
    auto dial = std::make_shared<platform::Button>(platform::Button::Type::System,
                                                   platform::Rect{bounds.width / 2 - 100, bounds.height / 2 + 40, 200, 44});
    dial->setTitle("Call to Order");
    root->addSubview(dial);
    // Held weakly because the root view owns the button; dialNumber() gives null once the button
    // is gone.
    dialNumber_ = dial;
    setView(root);
}

void ErrorViewController::hideMe() {
    // Asking first avoids building the whole view just to hide it.
    if (isViewLoaded()) view()->setHidden(true);
}
