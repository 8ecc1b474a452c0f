#include "Shell/RunEnd.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "Features/Account/NetworkingManager.h"
#include "Foundation/KVTImageCache.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/URLConnection.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Queues.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Threads.h"
#include "Platform/Net/HTTP.h"
#include "Platform/UI/MediaPlayer.h"

RunEnd::RunEnd() {
    // Nothing stays in the loop's queue unread: a page of large pictures
    // would otherwise pile up every body there.
    platform::HTTPTransport::setReadsStopped(true);
    platform::Player::cancelAllLoads();
    URLConnection::setDiscardsAnswers(true);
    // The cache's deleting stops between files; the next start goes on.
    KVTImageCache::stopDeletingAfter(0);
    graceEndsAt_ = platform::RunLoop::main().now() + kGraceSeconds;
}

std::vector<std::string> RunEnd::finish() {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    const double endsAt = graceEndsAt_;
    // The grace is counted on the main loop's clock: real time in the app, a
    // clock a test moves by hand, which is why it is looked at often rather
    // than waited for once.
    auto cutter = platform::startThread("the end's grace timer", [&] {
        auto& loop = platform::RunLoop::main();
        std::unique_lock<std::mutex> lock(mutex);
        while (!done) {
            const double left = endsAt - loop.now();
            if (left <= 0) {
                platform::HTTPTransport::setAllStopped(true);
                return;
            }
            finished.wait_for(lock, std::chrono::duration<double>(std::min(left, 0.05)));
        }
    });
    // Without the timer (the system refused the thread) the writes still end
    // within their own timeouts. A worker never waits for the main thread
    // here: the user agent a request carries was read at launch.
    URLConnection::connectionQueue().waitUntilAllOperationsAreFinished();
    KVTNetworkingManager::waitUntilAllRequestsAreFinished();
    NetworkingManager::waitUntilAllRequestsAreFinished();
    // Pages' posts and the tracking pixel go on the global queue.
    platform::globalQueue().drain();
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    finished.notify_all();
    if (cutter) cutter->join();

    std::vector<std::string> named;
    for (const auto& cut : platform::HTTPTransport::takeCutWrites()) {
        named.push_back(cut.method + " " + cut.url);
        platform::Console::log(named.back() + " was cut at the end of the run: " +
                               (cut.sent ? "sent, no answer" : "not sent"));
    }
    return named;
}
