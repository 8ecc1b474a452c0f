#include "Foundation/KVTImageView.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "Foundation/Helpers.h"
#include "Foundation/KVTEnvironment.h"
#include "Foundation/KVTImageCache.h"
#include "Foundation/URLConnection.h"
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

std::shared_ptr<platform::Image> decodeFile(const std::filesystem::path& file, platform::PixelSize fit,
                                            const std::string& memoryKey, std::size_t* roomNeeded) {
    auto text = platform::readFile(file);
    return text ? decode(platform::Bytes(text->begin(), text->end()), fit, memoryKey, roomNeeded) : nullptr;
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

// Requests for views by image: the views waiting for each. Main thread only.
std::map<std::string, std::vector<KVTImageView::Waiter>>& inFlight() {
    static auto* waiting = new std::map<std::string, std::vector<KVTImageView::Waiter>>(); // lives for the process
    return *waiting;
}

std::string lastPathComponent(std::string text) {
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    auto slash = text.rfind('/');
    return slash == std::string::npos || text.size() == 1 ? text : text.substr(slash + 1);
}

// Requests for views not sent yet (main thread), and how many are on their way.
std::deque<std::pair<std::string, std::string>>& queuedRequests() {
    static auto* queued = new std::deque<std::pair<std::string, std::string>>(); // lives for the process
    return *queued;
}
std::atomic<std::size_t> sentRequests{0};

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
            view->pictureLetGo_ = true;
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

// A view waiting for an answer, by URL or by name, and what it runs then.
struct KVTImageView::Waiter {
    std::shared_ptr<KVTImageView> view;
    std::optional<std::string> url;  // asked by URL: the rewritten URL
    std::optional<std::string> name; // asked by name
    Completion completion;
};

KVTImageView::~KVTImageView() { dict_ = Value(); }

std::size_t KVTImageView::requestsInFlight() { return inFlight().size(); }
std::size_t KVTImageView::requestsSent() { return sentRequests.load(); }

void KVTImageView::requestOnce(const std::string& key, const std::string& url, Waiter waiter) {
    auto& waiting = inFlight();
    auto [entry, first] = waiting.try_emplace(key);
    entry->second.push_back(std::move(waiter));
    if (!first) return;
    queuedRequests().push_back({key, url});
    sendQueuedRequests();
}

void KVTImageView::sendQueuedRequests() {
    auto& queued = queuedRequests();
    while (!queued.empty() && sentRequests < kMaxRequestsAtOnce) {
        auto request = std::move(queued.front());
        queued.pop_front();
        ++sentRequests;
        // The request's place is given back with its block, whether it runs or is dropped.
        std::shared_ptr<void> place(nullptr, [](void*) { --sentRequests; });
        URLConnection::getRequestForURL(request.second, [key = std::move(request.first), place = std::move(place)](
                                                            const Value& dictionary) mutable {
            place.reset();
            answerArrived(key, dictionary);
            sendQueuedRequests();
        });
    }
}

void KVTImageView::answerArrived(const std::string& key, const Value& dictionary) {
    auto node = inFlight().extract(key);
    if (node.empty()) return;
    auto data = imageData(dictionary);
    bool stored = false;
    for (auto& waiter : node.mapped()) {
        // An answer for an image the view no longer waits for only fills the
        // cache, so a reused row never shows another row's image.
        const auto& view = waiter.view;
        if (waiter.url ? view->mImageUrl_ == waiter.url : view->mImageName_ == waiter.name) {
            view->apply(dictionary, waiter.completion);
            stored = true;
        } else if (data && !stored) {
            if (waiter.url) saveURL(*waiter.url, *data);
            else if (waiter.name) saveName(*waiter.name, *data);
            stored = true;
        }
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
    pictureLetGo_ = false;
    setImage(std::move(image));
}

void KVTImageView::didMoveToWindow() {
    platform::ImageView::didMoveToWindow();
    if (!pictureLetGo_ || !window()) return;
    pictureLetGo_ = false;
    if (shownUrl_) setImageWithUrl(*shownUrl_);
    else if (shownName_) setImageNamed(shownName_->first, shownName_->second);
}

void KVTImageView::showDecoded(std::shared_ptr<const platform::Bytes> body,
                               const std::optional<std::filesystem::path>& file, const std::string& memoryKey,
                               Completion completion, int attempt, std::shared_ptr<const void> promisedRoom) {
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
    decodeQueue().async([view = std::move(view), generation, body = std::move(body), file, fit, memoryKey,
                         completion = std::move(completion), attempt, promisedRoom = std::move(promisedRoom)]() mutable {
        // Views that waited for one answer share the picture when their sizes allow.
        std::shared_ptr<platform::Image> image;
        std::size_t needed = 0;
        if (!memoryKey.empty()) image = platform::ImageMemoryCache::shared().find(memoryKey, fit);
        // The last attempt reports a refusal itself.
        std::size_t* refusal = attempt >= platform::kDecodeAttemptsForRoom ? nullptr : &needed;
        if (!image) image = body ? decode(*body, fit, memoryKey, refusal) : decodeFile(*file, fit, memoryKey, refusal);
        promisedRoom.reset();
        if (needed == 0) body.reset();
        platform::RunLoop::main().post([view = std::move(view), generation, image, body = std::move(body), file,
                                        memoryKey, completion = std::move(completion), needed, attempt]() mutable {
            // Given other content since: only the cache keeps the picture.
            if (view->generation_ != generation) return;
            if (needed > 0 && (body || file)) {
                auto room = platform::letGoOfPicturesOutOfSight(needed);
                const int next = room.worthTrying ? attempt + 1 : platform::kDecodeAttemptsForRoom;
                view->showDecoded(std::move(body), file, memoryKey, std::move(completion), next, std::move(room.promise));
                return;
            }
            view->removePlaceholder();
            view->showPicture(image);
            if (completion) completion(image);
        });
    });
}

void KVTImageView::showCached(const std::string& cacheKey, const std::string& memoryKey, int attempt,
                              std::shared_ptr<const void> promisedRoom) {
    removePlaceholder();
    if (auto image = platform::ImageMemoryCache::shared().find(memoryKey, pixelsToShow())) {
        showPicture(image);
        return;
    }
    // A reused view must not keep showing its previous picture meanwhile.
    setImage(nullptr);
    auto view = self();
    const auto generation = generation_;
    const auto fit = pixelsToShow();
    const auto file = KVTImageCache::pathForKey(cacheKey);
    decodeQueue().async([view = std::move(view), generation, file, fit, cacheKey, memoryKey, attempt,
                         promisedRoom = std::move(promisedRoom)]() mutable {
        std::size_t needed = 0;
        auto image = decodeFile(file, fit, memoryKey, attempt >= platform::kDecodeAttemptsForRoom ? nullptr : &needed);
        promisedRoom.reset();
        platform::RunLoop::main().post([view = std::move(view), generation, image, cacheKey, memoryKey, needed, attempt] {
            if (view->generation_ != generation) return;
            if (needed > 0) {
                auto room = platform::letGoOfPicturesOutOfSight(needed);
                const int next = room.worthTrying ? attempt + 1 : platform::kDecodeAttemptsForRoom;
                view->showCached(cacheKey, memoryKey, next, std::move(room.promise));
                return;
            }
            view->showPicture(image);
        });
    });
}

void KVTImageView::setImageWithUrl(const std::optional<std::string>& url, Completion completion) {
    // Whatever was pending belongs to the view's previous content.
    ++generation_;
    mImageName_.reset();
    shownName_.reset();
    shownPicture_ = nullptr;
    pictureLetGo_ = false;
    if (!url) {
        mImageUrl_.reset();
        shownUrl_.reset();
        removePlaceholder();
        setImage(platform::Image::named("imageComingSoon"));
        return;
    }
    std::string fixed = DecodeHelper::preFixURL(*url);
    mImageUrl_ = fixed;
    shownUrl_ = fixed;
    if (KVTImageCache::imageWithUrlIsCached(fixed)) {
        showCached(KVTImageCache::keyForURL(fixed), memoryKeyForURL(fixed));
        return;
    }
    showPlaceholder("imageComingSoon1");
    requestOnce("url\n" + fixed, fixed, Waiter{self(), fixed, std::nullopt, std::move(completion)});
}

void KVTImageView::setImageNamed(const std::string& name) {
    std::string imageName = name.find("http") != std::string::npos ? lastPathComponent(name) : name;
    setImageNamed(imageName, Helpers::imagePathForImageName(imageName));
}

void KVTImageView::setImageNamed(const std::string& name, const std::string& url) {
    ++generation_;
    mImageUrl_.reset();
    shownUrl_.reset();
    shownName_ = std::make_pair(name, url);
    shownPicture_ = nullptr;
    pictureLetGo_ = false;
    if (KVTImageCache::imageIsCached(name)) {
        mImageName_.reset();
        showCached(KVTImageCache::keyForName(name), memoryKeyForName(name));
        return;
    }
    mImageName_ = name;
    showPlaceholder("imageComingSoon");
    requestOnce("name\n" + name + "\n" + url, url, Waiter{self(), std::nullopt, name, {}});
}

void KVTImageView::connectionDidFinishWithDictionary(const Value& dictionary) { apply(dictionary, {}); }

void KVTImageView::apply(const Value& dictionary, const Completion& completion) {
    auto body = imageData(dictionary);
    if (body && !platform::Image::readStoredSize(*body)) {
        // No picture: nothing is stored or decoded, and the view shows none.
        removePlaceholder();
        showPicture(nullptr);
        mImageUrl_.reset();
        mImageName_.reset();
        if (completion) completion(nullptr);
        return;
    }
    if (body) {
        // The body is decoded once, off the main loop, for the view and the
        // completion; the placeholder goes when the picture is there.
        std::string memoryKey;
        std::optional<std::filesystem::path> file;
        if (mImageName_) {
            file = saveName(*mImageName_, *body);
            memoryKey = memoryKeyForName(*mImageName_);
        } else if (mImageUrl_) {
            file = saveURL(*mImageUrl_, *body);
            memoryKey = memoryKeyForURL(*mImageUrl_);
        }
        showDecoded(body, file, memoryKey, completion);
    }
    mImageUrl_.reset();
    mImageName_.reset();
    if (!body && completion) completion(nullptr);
}
