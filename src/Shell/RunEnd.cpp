#include "Shell/RunEnd.h"

#include <functional>

#include "Features/Account/NetworkingManager.h"
#include "Foundation/KVTImageCache.h"
#include "Foundation/KVTNetworkingManager.h"
#include "Foundation/URLConnection.h"
#include "Platform/Core/Console.h"
#include "Platform/Core/Queues.h"
#include "Platform/Core/RunLoop.h"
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
    auto& loop = platform::RunLoop::main();
    bool stopped = false;
    // The grace is counted on the main loop's clock: real time in the app, a
    // clock a test moves by hand, which is why it is looked at often while
    // the work ends rather than waited for once. It takes no thread of its
    // own, which the system may not give. A worker never waits for the main
    // thread here: the user agent a request carries was read at launch.
    auto waitFor = [&](const std::function<bool(double)>& endedWithin) {
        constexpr double kLookEvery = 0.05;
        while (!endedWithin(kLookEvery)) {
            if (!stopped && loop.now() >= graceEndsAt_) {
                platform::HTTPTransport::setAllStopped(true);
                stopped = true;
            }
        }
    };
    waitFor([](double s) { return URLConnection::connectionQueue().drainWithin(s); });
    waitFor([](double s) { return KVTNetworkingManager::waitUntilAllRequestsAreFinished(s); });
    waitFor([](double s) { return NetworkingManager::waitUntilAllRequestsAreFinished(s); });
    // Pages' posts and the tracking pixel go on the global queue.
    waitFor([](double s) { return platform::globalQueue().drainWithin(s); });

    std::vector<std::string> named;
    for (const auto& cut : platform::HTTPTransport::takeCutWrites()) {
        named.push_back(cut.method + " " + cut.url);
        platform::Console::log(named.back() + " was cut at the end of the run: " +
                               (cut.sent ? "sent, no answer" : "not sent"));
    }
    return named;
}
