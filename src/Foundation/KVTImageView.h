#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "Platform/Core/Queues.h"
#include "Platform/Core/Value.h"
#include "Platform/UI/View.h"

// The image view of every remote image: a placeholder first, then the image
// from the cache or the network. Main thread only; make it with make_shared
// (a request keeps the view alive until its answer has been handled).
class KVTImageView : public platform::ImageView {
public:
    using Completion = std::function<void(std::shared_ptr<platform::Image>)>;
    using platform::ImageView::ImageView;
    ~KVTImageView() override;

    void setImageWithUrl(const std::optional<std::string>& url) { setImageWithUrl(url, {}); }
    // The completion runs once, after a download that is still current.
    void setImageWithUrl(const std::optional<std::string>& url, Completion completion);
    void setImageNamed(const std::string& name, const std::string& url);
    void setImageNamed(const std::string& name);
    // Applies a response dictionary to the view.
    void connectionDidFinishWithDictionary(const platform::Value& dictionary);

    // The payload the owning screen attaches.
    platform::Value dict() const { return dict_; }
    void setDict(platform::Value d) { dict_ = std::move(d); }
    // What the view is waiting for; nullopt when nothing.
    const std::optional<std::string>& mImageUrl() const { return mImageUrl_; }
    void setMImageUrl(std::optional<std::string> v) { mImageUrl_ = std::move(v); }
    const std::optional<std::string>& mImageName() const { return mImageName_; }
    void setMImageName(std::optional<std::string> v) { mImageName_ = std::move(v); }
    // The placeholder subview while one is shown.
    std::shared_ptr<platform::ImageView> comingSoonImageView() const { return mComingSoonImageView_; }

    std::string className() const override { return "KVTImageView"; }

    // Decoding runs here, off the main loop; results come back to it.
    static platform::WorkQueue& decodeQueue();
    // Bytes of answer bodies held in memory until a decode worker is done
    // with them; past the budget, bodies saved to the disk cache wait there.
    static std::size_t bodyBytesWaitingToDecode();
    static constexpr std::size_t kWaitingBodiesBudget = 16u * 1024 * 1024;

    // Images asked for by views and not answered yet (sent, or waiting their
    // turn); views that ask for an image already asked for wait for that
    // answer instead of sending another request.
    static std::size_t requestsInFlight();
    // Of those, the requests sent. An answer may be as large as any answer:
    // at most kMaxRequestsAtOnce requests of views are on their way at once,
    // the others wait their turn.
    static std::size_t requestsSent();
    static constexpr std::size_t kMaxRequestsAtOnce = 6;
    // One view waiting for such an answer.
    struct Waiter;

private:
    // Sends the request for `key` unless one is on its way; `view` gets the answer.
    static void requestOnce(const std::string& key, const std::string& url, Waiter waiter);
    static void sendQueuedRequests();
    static void answerArrived(const std::string& key, const platform::Value& dictionary);
    // The response dictionary applied; the completion gets the decoded picture.
    void apply(const platform::Value& dictionary, const Completion& completion);
    // Decodes off the main loop and shows the picture if the view still wants
    // it; a body saved to `file` may be read back from there. A decode that
    // finds no room in the decoded budget runs again after the pictures out
    // of sight have made some (`attempt` counts from 1).
    void showDecoded(std::shared_ptr<const platform::Bytes> body, const std::optional<std::filesystem::path>& file,
                     const std::string& memoryKey, Completion completion, int attempt = 1,
                     std::shared_ptr<const void> promisedRoom = {});
    // An entry of the disk cache: from memory at once, else decoded off the main loop.
    void showCached(const std::string& cacheKey, const std::string& memoryKey, int attempt = 1,
                    std::shared_ptr<const void> promisedRoom = {});
    // Shows a decoded picture (or none) as the view's own.
    void showPicture(std::shared_ptr<platform::Image> image);

    // Out of a window, a view lets go of its picture when decoded pictures
    // need room, and asks for it again once back in one.
    class PicturesOutOfSight;
    friend class PicturesOutOfSight;
    void didMoveToWindow() override;
    platform::PixelSize pixelsToShow() const;
    void showPlaceholder(const std::string& imageName);
    void removePlaceholder();
    std::shared_ptr<KVTImageView> self();

    std::shared_ptr<platform::ImageView> mComingSoonImageView_;
    platform::Value dict_;
    std::optional<std::string> mImageUrl_;
    std::optional<std::string> mImageName_;
    // Counts what the view was given to show; a decode for an older one is dropped.
    std::uint64_t generation_ = 0;
    // What the view was last given to show: the rewritten URL, or a name and
    // its URL; and the picture it showed for it, until let go of.
    std::optional<std::string> shownUrl_;
    std::optional<std::pair<std::string, std::string>> shownName_;
    const platform::Image* shownPicture_ = nullptr;
    bool pictureLetGo_ = false;
    // Known to the holder of the pictures of image views from construction to destruction.
    struct Listed {
        explicit Listed(KVTImageView* view);
        ~Listed();
        Listed(const Listed&) = delete;
        Listed& operator=(const Listed&) = delete;
        KVTImageView* view;
    };
    Listed listed_{this};
};
