#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/Image.h"
#include "Platform/UI/ViewController.h"

// Shows the splash that the previous run's settings asked for, for 3.0 s over
// the freshly built window, and the full-screen error screen when the home
// page cannot be loaded.
class KVTSplashScreenLoader {
public:
    KVTSplashScreenLoader() = delete;

    static constexpr double kSplashDuration = 3.0;

    // The user default "showSplash" (NO when absent: never on a first start).
    static bool shouldShowSplash();
    static void showPopup();
    static void showSplash();
    // Stays until touched.
    static void showErrorPopup();
    // The downloaded image, else the built-in one of the orientation.
    static std::shared_ptr<platform::Image> splashImage();
};

// Downloads the splash images of the next start after each settings answer.
class KVTFacadeSplashScreen {
public:
    KVTFacadeSplashScreen() = delete;

    static void saveImageOnDevice();
    static std::shared_ptr<platform::Image> returnImageOnDevice();
    // Nothing for no URL; otherwise deletes the bookmarked file and downloads
    // the new one, bookmarking it under the key.
    static void downloadFileWithBookMark(const std::string& bookmarkKey, const std::string& fileName,
                                         const std::optional<std::string>& endPoint,
                                         const std::filesystem::path& cacheDirectory);
};

// The full-screen error of the home page (nib "ErrorView").
class ErrorViewController : public platform::ViewController {
public:
    void loadView() override;
    void hideMe();
    std::shared_ptr<platform::Button> dialNumber() const { return dialNumber_.lock(); }

private:
    std::weak_ptr<platform::Button> dialNumber_;
};
