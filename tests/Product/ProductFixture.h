#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Foundation/Helpers.h"
#include "Foundation/URLManager.h"
#include "Platform/UI/ImageDownloader.h"
#include "Platform/UI/NavigationController.h"
#include "Product/PDPAltZoomViewController.h"
#include "Product/PDPViewController.h"
#include "SampleServer/Catalogue.h"
#include "Shell/ShellFixture.h"

namespace producttest {

// A distinct 1 x 1 image per number.
inline std::shared_ptr<platform::Image> pixel(int n) {
    return platform::Image::fromPixels(1, 1, {static_cast<std::uint8_t>(n), 0, 0, 255});
}

// A product page on a navigation stack against the sample server, with image
// downloads held until the test finishes them.
class ProductTest : public shelltest::ShellTest {
protected:
    struct Download {
        std::string url;
        platform::ImageDownloader::Cancel cancel;
        platform::ImageDownloader::BodyCompletion answer;
        // Answers with the picture as a PNG body (none: the download failed).
        void done(const std::shared_ptr<platform::Image>& image) const {
            answer(image ? std::optional<platform::Bytes>(image->pngData()) : std::nullopt);
        }
        bool cancelled() const { return cancel && cancel->load(); }
    };

    void SetUp() override {
        ShellTest::SetUp();
        Helpers::updateKVTServers();
        URLManager::sharedInstance().setApiserver(sampleServer().apiBase());
        platform::ImageDownloader::setLoader([this](const std::string& url, platform::ImageDownloader::Cancel cancel,
                                                    platform::ImageDownloader::BodyCompletion done) {
            std::lock_guard<std::mutex> lock(downloadsMutex_);
            downloads_.push_back({url, std::move(cancel), std::move(done)});
        });
    }

    void TearDown() override {
        // The pages go, and with them every body they asked for: a download
        // answered or cancelled, and one that waited its turn sent and failed.
        nav_.reset();
        for (int round = 0; round < 20; ++round) {
            auto downloads = takeDownloads();
            for (auto& d : downloads) d.done(nullptr);
            loop().runUntilIdle();
            if (downloads.empty() && PDPViewController::bodiesAskedFor() == 0) break;
        }
        EXPECT_EQ(PDPViewController::bodiesAskedFor(), 0u) << "bodies left for the next test";
        // The zoom screen's tutorial timer holds its pager, and with it the
        // photos and their pictures, until it has run: run it before the
        // loop is set aside with what it still holds.
        loop().advanceBy(PDPAltZoomViewController::kTutorialSeconds);
        ShellTest::TearDown();
    }

    // Until the answers given are decoded and shown: an answer goes to the
    // main loop, its decodes to a worker and back (a decode that found no
    // room once more).
    void settleDownloads() {
        for (int pass = 0; pass < 4; ++pass) {
            loop().runUntilIdle();
            platform::ImageDownloader::shared().waitUntilIdle();
        }
        loop().runUntilIdle();
    }

    std::vector<Download> takeDownloads() {
        std::lock_guard<std::mutex> lock(downloadsMutex_);
        return std::exchange(downloads_, {});
    }

    static std::shared_ptr<platform::Image> pixel(int n) { return producttest::pixel(n); }

    // The first catalogue product with that many videos (and images, when given).
    static const sampleserver::catalogue::Product& productWith(int videos, int images = 0) {
        for (const auto& p : sampleserver::catalogue::Catalogue::shared().products())
            if (p.videos == videos && (images == 0 || 3 + p.number % 3 == images)) return p;
        throw std::runtime_error("no such sample product");
    }

    // Opens the page on a navigation stack (`nav`, else the test's own) and waits for the record.
    std::shared_ptr<PDPViewController> open(const std::string& type, const std::string& term, const std::string& slug,
                                            bool waitForRecord = true,
                                            std::shared_ptr<platform::NavigationController>* nav = nullptr) {
        auto page = PDPViewController::instantiateFromStoryboard();
        page->setProductType(type);
        page->setTerm(term);
        page->setSlug(slug);
        (nav ? *nav : nav_) = platform::NavigationController::withRoot(page);
        page->loadViewIfNeeded();
        if (waitForRecord) {
            EXPECT_TRUE(waitFor([&] { return page->footer() != nullptr; })) << "record for " << term;
        }
        return page;
    }

    std::shared_ptr<platform::NavigationController> nav_;

private:
    std::mutex downloadsMutex_;
    std::vector<Download> downloads_;
};

// A shared photo list of named photos, with images for the given positions.
inline SharedGalleryPhotos namedPhotos(const std::vector<std::string>& names, std::vector<bool> withImage = {}) {
    auto list = std::make_shared<ProductGalleryPhotos>();
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto photo = std::make_shared<ProductGalleryPhoto>();
        photo->setImageName(names[i]);
        if (i < withImage.size() && withImage[i])
            photo->setImage(platform::Image::fromPixels(1, 1, {static_cast<std::uint8_t>(i), 0, 0, 255}));
        list->push_back(photo);
    }
    return list;
}

} // namespace producttest
