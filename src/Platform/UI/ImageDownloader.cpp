/*
 * Fetches image bodies and decodes them on a worker queue, reporting through completions. A
 * download goes through downloadBody, which takes a stored body if there is one and otherwise the
 * network, and the body is then decoded on the thread where it arrived. A decode refused for want
 * of room goes to the main loop, where pictures out of sight are let go, and returns to the queue
 * for another attempt. An installed loader replaces queue and network for the fetch.
 */
#include "Platform/UI/ImageDownloader.h"

#include <mutex>

#include "Platform/Core/RunLoop.h"
#include "Platform/Net/HTTP.h"
#include "Platform/UI/ImageMemoryCache.h"
#include "Platform/UI/PictureSight.h"

namespace platform {

namespace {

// Guards the loader slot, which may be replaced while other threads start downloads.
std::mutex& loaderMutex() {
    static std::mutex m;
    return m;
}

ImageDownloader::Loader& loaderSlot() {
    static ImageDownloader::Loader loader;
    return loader;
}

// Images larger than this are not decoded.
constexpr std::size_t kMaxImageBytes = 32u * 1024 * 1024;

} // namespace

// Any status outside 200 to 299, a transport error or an oversized body counts as no body.
std::optional<Bytes> ImageDownloader::fetch(const std::string& url, Cancel cancel) {
    HTTPRequest request;
    request.url = url;
    request.cancel = std::move(cancel);
    HTTPResponse response = HTTPTransport::perform(request);
    if (response.error || response.status < 200 || response.status >= 300 || response.body.size() > kMaxImageBytes)
        return std::nullopt;
    return std::move(response.body);
}

void ImageDownloader::decode(std::shared_ptr<const Bytes> body, const Decode& how, int attempt,
                             std::shared_ptr<const void> promisedRoom) {
    // The last attempt reports a refusal itself.
    std::size_t needed = 0;
    // Without the out parameter `needed` stays 0, so the last attempt cannot start another round.
    auto image = attempt >= kDecodeAttemptsForRoom ? Image::fromData(*body, 1.0, how.fit)
                                                   : Image::fromData(*body, 1.0, how.fit, &needed);
    promisedRoom.reset();
    if (!image && needed > 0) {
        // The holders of pictures out of sight make room on the main loop,
        // when the picture is wanted; then it is decoded again.
        RunLoop::main().post([body = std::move(body), how, needed, attempt] {
            if (how.roomWanted && !how.roomWanted()) {
                // The completion goes back through the queue because it must not run on the main
                // loop.
                shared().queue_.addOperation([how] {
                    if (how.done) how.done(nullptr);
                });
                return;
            }
            auto room = letGoOfPicturesOutOfSight(needed);
            // When letting go would not help, the next attempt is made the last one, which fails
            // with its own report instead of asking for room again.
            const int next = room.worthTrying ? attempt + 1 : kDecodeAttemptsForRoom;
            shared().queue_.addOperation([body, how, next, promise = std::move(room.promise)] {
                decode(body, how, next, promise);
            });
        });
        return;
    }
    if (how.done) how.done(image);
}

ImageDownloader::ImageDownloader() : queue_(4) {}

ImageDownloader& ImageDownloader::shared() {
    static ImageDownloader* instance = new ImageDownloader(); // lives for the process
    return *instance;
}

void ImageDownloader::downloadImage(const std::string& url, Priority priority, Completion completion) {
    downloadImage(url, priority, pixelsToShow({}), std::move(completion));
}

void ImageDownloader::downloadImage(const std::string& url, Priority priority, PixelSize fit, Completion completion) {
    downloadImage(url, priority, fit, std::move(completion), {});
}

void ImageDownloader::downloadImage(const std::string& url, Priority, PixelSize fit, Completion completion,
                                    RoomWanted roomWanted) {
    // An empty completion is allowed, so it is tested before each call.
    downloadBody(url, [how = Decode{fit, std::move(completion), std::move(roomWanted)}](std::optional<Bytes> body) {
        if (!body) {
            if (how.done) how.done(nullptr);
            return;
        }
        decode(std::make_shared<const Bytes>(std::move(*body)), how, 1);
    });
}

// With a loader set, `stored` and the loader run on the calling thread, and `done` may be called
// before this returns. Otherwise everything happens on a worker, and the network is used only when
// `stored` gives nothing.
void ImageDownloader::downloadBody(const std::string& url, BodyCompletion done, StoredBody stored, Cancel cancel) {
    Loader loader;
    {
        // The loader is copied under the lock and called outside it, so it may itself call
        // setLoader or start another download without deadlock.
        std::lock_guard<std::mutex> lock(loaderMutex());
        loader = loaderSlot();
    }
    if (loader) {
        // Tests answer at once what they keep, and see every download as it is asked for.
        if (stored)
            if (auto body = stored()) return done(std::move(body));
        return loader(url, std::move(cancel), done);
    }
    queue_.addOperation([url, done = std::move(done), stored = std::move(stored), cancel = std::move(cancel)] {
        // Cancelled while it waited for a worker: nothing is read or sent.
        if (cancel && cancel->load()) return done(std::nullopt);
        if (stored)
            if (auto body = stored()) return done(std::move(body));
        // The flag goes along with the request, so it can still end a transfer that has begun.
        done(fetch(url, cancel));
    });
}

// Starts at attempt 1, so it gets the same retries for room as a download.
void ImageDownloader::decodeImage(std::shared_ptr<const Bytes> body, PixelSize fit, Completion completion,
                                  RoomWanted roomWanted) {
    queue_.addOperation([body = std::move(body), how = Decode{fit, std::move(completion), std::move(roomWanted)}] {
        decode(body, how, 1);
    });
}

void ImageDownloader::waitUntilIdle() { queue_.waitUntilAllOperationsAreFinished(); }

void ImageDownloader::setLoader(Loader loader) {
    std::lock_guard<std::mutex> lock(loaderMutex());
    loaderSlot() = std::move(loader);
}

} // namespace platform
