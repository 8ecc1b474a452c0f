#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// A pool of worker threads taking tasks in FIFO order. Width 1 makes a serial
// queue: one task at a time, in call order.
class WorkQueue {
public:
    explicit WorkQueue(std::size_t width);
    ~WorkQueue(); // finishes queued tasks, then joins
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    void async(std::function<void()> task);
    // Blocks until every task queued so far (and those they queue) has finished.
    void drain();
    std::size_t width() const { return threads_.size(); }
    bool isWorkerThread() const;
    // Tasks queued or running on every queue of the process: zero when no
    // background work (a request, an image load) is under way.
    static std::size_t outstandingEverywhere();

private:
    void worker();
    std::mutex mutex_;
    std::condition_variable cv_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// Serial background queue (FIFO, one task at a time).
class SerialQueue : public WorkQueue {
public:
    SerialQueue() : WorkQueue(1) {}
};

// Concurrent operation queue; default width is the machine's core count.
class OperationQueue : public WorkQueue {
public:
    explicit OperationQueue(std::size_t width = defaultWidth()) : WorkQueue(width) {}
    void addOperation(std::function<void()> op) { async(std::move(op)); }
    void waitUntilAllOperationsAreFinished() { drain(); }
    static std::size_t defaultWidth();
};

// The process-wide concurrent queue (the platform's global queue).
WorkQueue& globalQueue();

} // namespace platform
