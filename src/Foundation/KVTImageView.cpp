#include "Foundation/KVTImageView.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Foundation/Helpers.h"
#include "Foundation/ImageRequestQueue.h"
#include "Foundation/KVTEnvironment.h"
#include "Foundation/KVTImageCache.h"
#include "Foundation/URLConnection.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Paths.h"
#include "Platform/Core/Queues.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/ImageMemoryCache.h"
#include "Platform/UI/PictureSight.h"

using platform::Value;

namespace {

std::shared_ptr<const platform::Bytes> imageData(const Value& dictionary) {
    return dictionary.isDictionary() ? dictionary.objectForKey("data").dataPtr() : nullptr;
}

// Memory-cache keys, apart for names and URLs as the file names are.
std::string memoryKeyForURL(const std::string& url) { return "url\n" + KVTImageCache::keyForURL(url); }
std::string memoryKeyForName(const std::string& name) { return "name\n" + KVTImageCache::keyForName(name); }

std::shared_ptr<platform::Image> decode(const platform::Bytes& data, platform::PixelSize fit,
                                        const std::string& memoryKey, std::size_t* roomNeeded) {
    auto image = platform::Image::fromData(data, 1.0, fit, roomNeeded);
    if (!memoryKey.empty()) platform::ImageMemoryCache::shared().store(memoryKey, image);
    return image;
}

// `found` tells whether the file could be read.
std::shared_ptr<platform::Image> decodeFile(const std::filesystem::path& file, platform::PixelSize fit,
                                            const std::string& memoryKey, std::size_t* roomNeeded, bool* found) {
    // Read by descriptor: no link in place of a folder or of the entry is followed.
    auto body = KVTImageCache::storedBody(file.filename().string());
    *found = body.has_value();
    return body ? decode(*body, fit, memoryKey, roomNeeded) : nullptr;
}

// Answers arrive far faster than pictures decode: bodies waiting for a worker
// stay in memory only up to a budget, later ones are read back from the disk.
std::atomic<std::size_t> waitingBodyBytes{0};

// The body, counted against the budget for as long as a decode holds it,
// however the decode ends.
std::shared_ptr<const platform::Bytes> countedWhileWaiting(std::shared_ptr<const platform::Bytes> body) {
    const platform::Bytes* bytes = body.get();
    waitingBodyBytes += bytes->size();
    return {bytes, [body = std::move(body)](const platform::Bytes* b) { waitingBodyBytes -= b->size(); }};
}

// A new body replaces the entry's file, and what was decoded from the old one.
// The file, when it was written.
std::optional<std::filesystem::path> saveURL(const std::string& url, const platform::Bytes& data) {
    bool saved = KVTImageCache::saveImageWithURL(url, data);
    platform::ImageMemoryCache::shared().remove(memoryKeyForURL(url));
    if (!saved) return std::nullopt;
    return KVTImageCache::pathForKey(KVTImageCache::keyForURL(url));
}
std::optional<std::filesystem::path> saveName(const std::string& name, const platform::Bytes& data) {
    bool saved = KVTImageCache::saveImageNamed(name, data);
    platform::ImageMemoryCache::shared().remove(memoryKeyForName(name));
    if (!saved) return std::nullopt;
    return KVTImageCache::pathForKey(KVTImageCache::keyForName(name));
}

// A picture's body kept under its name, else its URL: the file written and
// the memory key of what is decoded from it. Nothing for a body that is no
// picture, or with neither.
struct Kept {
    std::optional<std::filesystem::path> file;
    std::string memoryKey;
};
Kept keep(const std::shared_ptr<const platform::Bytes>& body, const std::optional<std::string>& name,
          const std::optional<std::string>& url) {
    if (!body || !platform::Image::readStoredSize(*body)) return {};
    if (name) return {saveName(*name, *body), memoryKeyForName(*name)};
    if (url) return {saveURL(*url, *body), memoryKeyForURL(*url)};
    return {};
}

std::string lastPathComponent(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    auto slash = text.rfind('/');
    return slash == std::string::npos || text.size() == 1 ? text : text.substr(slash + 1);
}

// Every image view alive. Main thread.
std::set<KVTImageView*>& listedViews() {
    static auto* views = new std::set<KVTImageView*>(); // lives for the process
    return *views;
}

} // namespace

// The pictures that image views out of a window show: let go of when decoded
// pictures need room, asked for again when the view is back in a window.
class KVTImageView::PicturesOutOfSight : public platform::PictureHolder {
public:
    static void listen() {
        static auto* holder = new std::shared_ptr<PicturesOutOfSight>(std::make_shared<PicturesOutOfSight>());
        static const bool added = (platform::addPictureHolder(*holder), true);
        (void)added;
    }
    std::size_t letGoOfPicturesOutOfSight(const platform::PicturesInSight& inSight, std::size_t bytes) override {
        std::size_t letGo = 0;
        for (KVTImageView* view : listedViews()) {
            if (letGo >= bytes) break;
            const auto image = view->image();
            // Only a picture the view showed for what it was given, which it can ask for again.
            if (!image || image.get() != view->shownPicture_ || inSight.count(image.get()) || view->window()) continue;
            view->setImage(nullptr);
            view->shownPicture_ = nullptr;
            view->askAgainInWindow_ = true;
            letGo += image->byteCount();
        }
        return letGo;
    }
};

KVTImageView::Listed::Listed(KVTImageView* v) : view(v) {
    PicturesOutOfSight::listen();
    listedViews().insert(v);
}
KVTImageView::Listed::~Listed() { listedViews().erase(view); }

KVTImageView::~KVTImageView() { dict_ = Value(); }

namespace {

// A view waiting for a picture.
struct ViewWaiter : ImageRequestQueue::Waiter {
    explicit ViewWaiter(std::shared_ptr<KVTImageView> v) : view(std::move(v)) {}
    bool inSight() const override { return view->window() != nullptr; }
    std::shared_ptr<KVTImageView> view;
};

} // namespace

ImageRequestQueue& KVTImageView::requestQueue() {
    static auto* queue = new std::shared_ptr<ImageRequestQueue>(ImageRequestQueue::make( // lives for the process
        kMaxRequestsAtOnce,
        [](const std::string& url, std::shared_ptr<const std::atomic<bool>> cancel, ImageRequestQueue::Answer answer) {
            URLConnection::getRequestForURL(url, std::move(cancel),
                                            [answer = std::move(answer)](const Value& d) { answer(d); });
        },
        [](const ImageRequestQueue::Request& request, const Value& dictionary,
           const std::vector<ImageRequestQueue::Waiting>& waiters) { answerArrived(request, dictionary, waiters); }));
    return **queue;
}

std::size_t KVTImageView::requestsInFlight() { return requestQueue().requests(); }
std::size_t KVTImageView::requestPlacesTaken() { return requestQueue().placesTaken(); }
std::vector<std::string> KVTImageView::requestsWaitingTurn() { return requestQueue().waitingTurn(); }

void KVTImageView::waitFor(const std::string& key, const std::string& url, const std::optional<std::string>& name) {
    waitingFor_ = requestQueue().ask(key, url, name, std::make_shared<ViewWaiter>(self()));
}

void KVTImageView::withdrawWait() {
    if (!waitingFor_) return;
    const auto ticket = *std::exchange(waitingFor_, std::nullopt);
    requestQueue().withdraw(ticket);
}

void KVTImageView::answerArrived(const ImageRequestQueue::Request& request, const Value& dictionary,
                                 const std::vector<ImageRequestQueue::Waiting>& waiters) {
    // Saved once, whoever still waits.
    auto body = imageData(dictionary);
    const Kept kept = keep(body, request.name, request.url);
    for (const auto& waiting : waiters) {
        const auto& view = static_cast<const ViewWaiter&>(*waiting.waiter).view;
        // One that was given other content meanwhile (by another's completion) waits no more.
        if (view->waitingFor_ != waiting.ticket) continue;
        view->waitingFor_.reset();
        view->showAnswer(body, kept.file, kept.memoryKey);
    }
}

platform::WorkQueue& KVTImageView::decodeQueue() {
    static auto* queue = new platform::WorkQueue(2); // lives for the process
    return *queue;
}

std::size_t KVTImageView::bodyBytesWaitingToDecode() { return waitingBodyBytes.load(); }

std::shared_ptr<KVTImageView> KVTImageView::self() {
    return std::static_pointer_cast<KVTImageView>(shared_from_this());
}

void KVTImageView::removePlaceholder() {
    if (mComingSoonImageView_) mComingSoonImageView_->removeFromSuperview();
    mComingSoonImageView_.reset();
}

void KVTImageView::showPlaceholder(const std::string& imageName) {
    removePlaceholder();
    auto placeholder = platform::Image::named(imageName);
    platform::Rect f = frame();
    if (f.width == f.height) {
        setImage(placeholder);
        return;
    }
    // A reused view must not keep showing the previous image around the placeholder.
    setImage(nullptr);
    setBackgroundColor(platform::Color::white());
    double side = std::min(f.width, f.height);
    double x = f.width > f.height ? (f.width - side) / 2 : 0;
    double y = f.height > f.width ? (f.height - side) / 2 : 0;
    auto view = std::make_shared<platform::ImageView>(platform::Rect{x, y, side, side});
    view->setImage(placeholder);
    addSubview(view);
    mComingSoonImageView_ = view;
}

platform::PixelSize KVTImageView::pixelsToShow() const { return platform::pixelsToShow(frame().size()); }

void KVTImageView::showPicture(std::shared_ptr<platform::Image> image) {
    shownPicture_ = image.get();
    askAgainInWindow_ = false;
    setImage(std::move(image));
}

void KVTImageView::complete(const std::shared_ptr<platform::Image>& image) {
    if (!completion_) return;
    auto run = completion_; // the completion may give the view other content
    run(image);
}

std::string KVTImageView::placeholderName() const { return shownName_ ? "imageComingSoon" : "imageComingSoon1"; }

void KVTImageView::didMoveToWindow() {
    platform::ImageView::didMoveToWindow();
    if (!window()) {
        // Out of sight, the view gives its turn up; it keeps its placeholder.
        if (waitingFor_) {
            withdrawWait();
            askAgainInWindow_ = true;
        }
        return;
    }
    if (askAgainInWindow_) askAgain();
}

void KVTImageView::askAgain() {
    askAgainInWindow_ = false;
    auto completion = completion_;
    if (shownUrl_) {
        const std::optional<std::string> url = shownUrl_;
        setImageWithUrl(url, std::move(completion));
    } else if (shownName_) {
        const auto shown = *shownName_;
        setImageNamed(shown.first, shown.second);
    }
}

void KVTImageView::requestAfterCacheMiss() {
    if (shownUrl_) {
        const std::string url = *shownUrl_;
        mImageUrl_ = url;
        showPlaceholder(placeholderName());
        waitFor("url\n" + url, url, std::nullopt);
    } else if (shownName_) {
        const auto [name, url] = *shownName_;
        mImageName_ = name;
        showPlaceholder(placeholderName());
        waitFor("name\n" + name + "\n" + url, url, name);
    }
}

bool KVTImageView::answerNoRoom(std::size_t needed, int attempt,
                                const std::function<void(int, std::shared_ptr<const void>)>& again) {
    if (needed == 0) return false;
    if (attempt < platform::kDecodeAttemptsForRoom) {
        auto room = platform::letGoOfPicturesOutOfSight(needed);
        again(room.worthTrying ? attempt + 1 : platform::kDecodeAttemptsForRoom, std::move(room.promise));
        return true;
    }
    // Refused once more than it may try: said, as the decoder would.
    platform::Console::log("A picture was not decoded: decoded pictures leave no room for its " +
                           std::to_string(needed) + " bytes");
    showPlaceholder(placeholderName());
    complete(nullptr);
    return true;
}

void KVTImageView::showDecoded(std::shared_ptr<const platform::Bytes> body,
                               const std::optional<std::filesystem::path>& file, const std::string& memoryKey,
                               int attempt, std::shared_ptr<const void> promisedRoom) {
    // Only this thread adds to the count, so it cannot pass the budget. A
    // body decoded once more is counted already.
    if (attempt == 1) {
        if (!file || waitingBodyBytes.load() + body->size() <= KVTImageView::kWaitingBodiesBudget)
            body = countedWhileWaiting(std::move(body));
        else
            body.reset();
    }
    auto view = self();
    const auto generation = generation_;
    const auto fit = pixelsToShow();
    // The view travels to the worker and back by move, so it is never
    // released off the main loop.
    auto task = [view = std::move(view), generation, body = std::move(body), file, fit, memoryKey, attempt,
                 promisedRoom = std::move(promisedRoom)]() mutable {
        // Views that waited for one answer share the picture when their sizes allow.
        std::shared_ptr<platform::Image> image;
        std::size_t needed = 0;
        bool found = true;
        if (!memoryKey.empty()) image = platform::ImageMemoryCache::shared().find(memoryKey, fit);
        if (!image && body) image = decode(*body, fit, memoryKey, &needed);
        else if (!image) image = decodeFile(*file, fit, memoryKey, &needed, &found);
        promisedRoom.reset();
        if (needed == 0) body.reset();
        platform::RunLoop::main().post([view = std::move(view), generation, image, body = std::move(body), file,
                                        memoryKey, needed, attempt, found]() mutable {
            // Given other content since: only the cache keeps the picture.
            if (view->generation_ != generation) return;
            if (!found) {
                // Its body waited in the cache, and the cache let it go.
                view->requestAfterCacheMiss();
                return;
            }
            if (view->answerNoRoom(needed, attempt, [&](int next, std::shared_ptr<const void> room) {
                    view->showDecoded(std::move(body), file, memoryKey, next, std::move(room));
                }))
                return;
            // A body that does not decode is not kept: the next view downloads it again.
            if (!image && file) KVTImageCache::removeEntry(file->filename().string());
            view->removePlaceholder();
            view->showPicture(image);
            view->complete(image);
        });
    };
    decodeQueue().async(std::move(task), decodeRefused(generation));
}

void KVTImageView::showCached(const std::string& cacheKey, const std::string& memoryKey, int attempt,
                              std::shared_ptr<const void> promisedRoom) {
    removePlaceholder();
    if (auto image = platform::ImageMemoryCache::shared().find(memoryKey, pixelsToShow())) {
        showPicture(image);
        complete(image);
        return;
    }
    // A reused view must not keep showing its previous picture meanwhile.
    setImage(nullptr);
    auto view = self();
    const auto generation = generation_;
    const auto fit = pixelsToShow();
    const auto file = KVTImageCache::pathForKey(cacheKey);
    auto task = [view = std::move(view), generation, file, fit, cacheKey, memoryKey, attempt,
                 promisedRoom = std::move(promisedRoom)]() mutable {
        std::size_t needed = 0;
        bool found = true;
        auto image = decodeFile(file, fit, memoryKey, &needed, &found);
        promisedRoom.reset();
        platform::RunLoop::main().post(
            [view = std::move(view), generation, image, cacheKey, memoryKey, needed, attempt, found] {
                if (view->generation_ != generation) return;
                if (view->answerNoRoom(needed, attempt, [&](int next, std::shared_ptr<const void> room) {
                        view->showCached(cacheKey, memoryKey, next, std::move(room));
                    }))
                    return;
                if (!image) {
                    // Gone since it was found (a trim, a settings answer), or not
                    // decoding (it goes): the network has it.
                    if (found) KVTImageCache::removeEntry(cacheKey);
                    view->requestAfterCacheMiss();
                    return;
                }
                view->showPicture(image);
                view->complete(image);
            });
    };
    decodeQueue().async(std::move(task), decodeRefused(generation));
}

std::function<void()> KVTImageView::decodeRefused(std::uint64_t generation) {
    // Runs on the caller's thread, the main one, while the view is held there.
    return [view = self(), generation] {
        if (view->generation_ != generation) return;
        view->showPlaceholder(view->placeholderName());
        view->complete(nullptr);
    };
}

void KVTImageView::setImageWithUrl(const std::optional<std::string>& url, Completion completion) {
    // Whatever was pending belongs to the view's previous content.
    withdrawWait();
    ++generation_;
    completion_ = std::move(completion);
    askAgainInWindow_ = false;
    mImageName_.reset();
    shownName_.reset();
    shownPicture_ = nullptr;
    if (!url) {
        mImageUrl_.reset();
        shownUrl_.reset();
        removePlaceholder();
        setImage(platform::Image::named("imageComingSoon"));
        return;
    }
    std::string fixed = DecodeHelper::preFixURL(*url);
    shownUrl_ = fixed;
    if (KVTImageCache::imageWithUrlIsCached(fixed)) {
        mImageUrl_.reset();
        showCached(KVTImageCache::keyForURL(fixed), memoryKeyForURL(fixed));
        return;
    }
    requestAfterCacheMiss();
}

void KVTImageView::setImageNamed(const std::string& name) {
    std::string imageName = name.find("http") != std::string::npos ? lastPathComponent(name) : name;
    setImageNamed(imageName, Helpers::imagePathForImageName(imageName));
}

void KVTImageView::setImageNamed(const std::string& name, const std::string& url) {
    withdrawWait();
    ++generation_;
    completion_ = nullptr;
    askAgainInWindow_ = false;
    mImageUrl_.reset();
    shownUrl_.reset();
    shownName_ = std::make_pair(name, url);
    shownPicture_ = nullptr;
    if (KVTImageCache::imageIsCached(name)) {
        mImageName_.reset();
        showCached(KVTImageCache::keyForName(name), memoryKeyForName(name));
        return;
    }
    requestAfterCacheMiss();
}

void KVTImageView::connectionDidFinishWithDictionary(const Value& dictionary) {
    auto body = imageData(dictionary);
    const Kept kept = keep(body, mImageName_, mImageUrl_);
    showAnswer(body, kept.file, kept.memoryKey);
}

void KVTImageView::showAnswer(const std::shared_ptr<const platform::Bytes>& body,
                              const std::optional<std::filesystem::path>& file, const std::string& memoryKey) {
    mImageUrl_.reset();
    mImageName_.reset();
    if (!body) {
        // The request failed: the placeholder stays.
        complete(nullptr);
        return;
    }
    if (!platform::Image::readStoredSize(*body)) {
        // No picture: nothing is stored or decoded, and the view shows none.
        removePlaceholder();
        showPicture(nullptr);
        complete(nullptr);
        return;
    }
    // The body is decoded once, off the main loop, for the view and the
    // completion; the placeholder goes when the picture is there.
    showDecoded(body, file, memoryKey);
}
