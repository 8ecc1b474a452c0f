#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/ImageRequestQueue.h"
#include "Platform/Core/Queues.h"
#include "Platform/Core/Value.h"
#include "Platform/UI/View.h"

// The image view of every remote image: a placeholder first, then the image
// from the cache or the network. Main thread only; make it with make_shared
// (a request holds the view only while the view waits for it, and a decode
// until its picture is shown or dropped; a view given other content or taken
// out of its window waits no more).
class KVTImageView : public platform::ImageView {
public:
    using Completion = std::function<void(std::shared_ptr<platform::Image>)>;
    using platform::ImageView::ImageView;
    ~KVTImageView() override;

    void setImageWithUrl(const std::optional<std::string>& url) { setImageWithUrl(url, {}); }
    // The completion runs once for each time the picture is asked for: when
    // it shows (from memory, the disk cache or the network) or its request
    // fails, with the picture or nothing. A view that asks again for what it
    // was given (back in a window) runs it again; one given other content
    // never runs it.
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
    // answer instead of sending another request. A view given other content,
    // or taken out of its window, stops waiting (it asks again once back in a
    // window). A request nobody waits for any more is not sent; one already
    // on its way is cancelled at the end of the main loop's turn, unless a
    // view asks for it again in that turn. Its answer, if it came before
    // then, is kept in the cache for the next view; one cancelled is not.
    static std::size_t requestsInFlight();
    // The places taken by requests on their way. An answer may be as large
    // as any answer: at most kMaxRequestsAtOnce requests of views are on
    // their way at once, the others wait their turn, those of views in a
    // window first. A request cancelled gives its place up at once.
    static std::size_t requestPlacesTaken();
    static constexpr std::size_t kMaxRequestsAtOnce = 6;
    // The URLs of the requests waiting their turn, in the order they go as
    // places free: those a view in a window waits for first, then the
    // others; first asked, first sent.
    static std::vector<std::string> requestsWaitingTurn();

private:
    static ImageRequestQueue& requestQueue();
    // The view waits for the picture under `key`, asked for unless it is already.
    void waitFor(const std::string& key, const std::string& url, const std::optional<std::string>& name);
    static void answerArrived(const ImageRequestQueue::Request& request, const platform::Value& dictionary,
                              const std::vector<ImageRequestQueue::Waiting>& waiters);
    // The view stops waiting for its request.
    void withdrawWait();
    // Asks for what the view was given once more (back in a window), with the same completion.
    void askAgain();
    // Runs the completion of what the view was given, if any.
    void complete(const std::shared_ptr<platform::Image>& image);
    // An answer for the view: the body (none when the request failed) and the
    // cache entry it was saved to.
    void showAnswer(const std::shared_ptr<const platform::Bytes>& body, const std::optional<std::filesystem::path>& file,
                    const std::string& memoryKey);
    // The picture could not be shown from the cache (the entry went, or does
    // not decode): the view asks the network for it.
    void requestAfterCacheMiss();
    // Decodes off the main loop and shows the picture if the view still wants
    // it; a body saved to `file` may be read back from there. A decode that
    // finds no room in the decoded budget runs again after the pictures out
    // of sight have made some (`attempt` counts from 1).
    void showDecoded(std::shared_ptr<const platform::Bytes> body, const std::optional<std::filesystem::path>& file,
                     const std::string& memoryKey, int attempt = 1,
                     std::shared_ptr<const void> promisedRoom = {});
    // An entry of the disk cache: from memory at once, else decoded off the
    // main loop; an entry gone or not decoding is asked from the network.
    void showCached(const std::string& cacheKey, const std::string& memoryKey, int attempt = 1,
                    std::shared_ptr<const void> promisedRoom = {});
    // A decode that found no room (`needed` bytes; 0: it did not lack room)
    // runs `again` once pictures out of sight have made some, or, past its
    // tries, shows the placeholder. True when it lacked room.
    bool answerNoRoom(std::size_t needed, int attempt,
                      const std::function<void(int, std::shared_ptr<const void>)>& again);
    // Shows a decoded picture (or none) as the view's own.
    void showPicture(std::shared_ptr<platform::Image> image);
    // For a decode the queue cannot run (no worker could be started): the
    // view shows its placeholder and its completion runs with nothing.
    std::function<void()> decodeRefused(std::uint64_t generation);

    // Out of a window, a view lets go of its picture when decoded pictures
    // need room, and stops waiting for a request; it asks again once back in one.
    class PicturesOutOfSight;
    friend class PicturesOutOfSight;
    void didMoveToWindow() override;
    platform::PixelSize pixelsToShow() const;
    void showPlaceholder(const std::string& imageName);
    // The placeholder of what the view was given: one for names, one for URLs.
    std::string placeholderName() const;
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
    // The completion of what the view was given.
    Completion completion_;
    // The request the view waits for.
    std::optional<ImageRequestQueue::Ticket> waitingFor_;
    // Out of a window, the view let go of its picture or stopped waiting:
    // back in one, it asks again.
    bool askAgainInWindow_ = false;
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
