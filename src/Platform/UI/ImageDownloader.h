#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Queues.h"
#include "Platform/UI/Image.h"

namespace platform {

// Downloads and decodes images on its own worker threads. The completion runs
// on a worker thread, never on the main loop: callers hop back themselves. A
// decode that finds no room in the decoded budget asks the main loop to let
// go of the pictures out of sight, then runs once more.
class ImageDownloader {
public:
    enum class Priority { Low, Default, High };
    // The image (nullptr when the download or the decoding failed).
    using Completion = std::function<void(std::shared_ptr<Image> image)>;
    // The body of an image (none when the download failed or was cancelled).
    using BodyCompletion = std::function<void(std::optional<Bytes> body)>;
    // Set (from any thread) to end a download: a transfer under way ends
    // and gives its connection up, one not begun never begins.
    using Cancel = std::shared_ptr<const std::atomic<bool>>;
    // How an image's body is fetched; replaced by tests that answer
    // downloads in an order of their own, and see their cancel flags. The
    // default GETs the URL. The body is decoded where the answer arrives.
    using Loader = std::function<void(const std::string& url, Cancel cancel, BodyCompletion done)>;

    static ImageDownloader& shared();

    // Decoded no larger than the screen.
    void downloadImage(const std::string& url, Priority priority, Completion completion);
    // Decoded at about `fit` pixels (Image::fromData).
    void downloadImage(const std::string& url, Priority priority, PixelSize fit, Completion completion);
    // Asked on the main loop when the decode finds no room: whether pictures
    // out of sight are to make room for this one (it is in sight now). When
    // not, the completion gets nullptr at once.
    using RoomWanted = std::function<bool()>;
    void downloadImage(const std::string& url, Priority priority, PixelSize fit, Completion completion,
                       RoomWanted roomWanted);
    // The body alone, as downloadImage fetches it (none when the download
    // failed), unless `stored` (run on a worker first) gives one kept from an
    // earlier download. Only a whole answer is a body: one cut short, by the
    // host or by `cancel`, is none. The completion runs on a worker thread.
    using StoredBody = std::function<std::optional<Bytes>()>;
    void downloadBody(const std::string& url, BodyCompletion done, StoredBody stored = {}, Cancel cancel = {});
    // Decodes a body as downloadImage decodes a download.
    void decodeImage(std::shared_ptr<const Bytes> body, PixelSize fit, Completion completion,
                     RoomWanted roomWanted = {});
    // Blocks until every download queued so far has completed.
    void waitUntilIdle();

    static void setLoader(Loader loader);

private:
    ImageDownloader();
    // How one download is decoded: its fit, completion and whether it wants room.
    struct Decode {
        PixelSize fit;
        Completion done;
        RoomWanted roomWanted;
    };
    static std::optional<Bytes> fetch(const std::string& url, Cancel cancel = {});
    // A decode that finds no room in the decoded budget runs again after the
    // pictures out of sight have made some (`attempt` counts from 1), with
    // the room promised to it until it has run.
    static void decode(std::shared_ptr<const Bytes> body, const Decode& how, int attempt,
                       std::shared_ptr<const void> promisedRoom = {});
    OperationQueue queue_;
};

} // namespace platform
