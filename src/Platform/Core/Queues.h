#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// A pool of worker threads taking tasks in FIFO order. Width 1 makes a serial
// queue: one task at a time, in call order. When the system cannot make all
// its workers the queue runs with those it got; with none, each new task
// tries again to start one, and is refused when that fails too. A task the
// queue cannot run is let go of unrun: what it stood for fails only if the
// caller passed a `refused`, or made its task fail it when let go of.
class WorkQueue {
public:
    // Upkeep (deleting what nothing needs any more) is work nobody waits for:
    // it does not count as background work under way.
    enum class Kind { work, upkeep };
    explicit WorkQueue(std::size_t width, Kind kind = Kind::work);
    ~WorkQueue(); // finishes queued tasks, then joins
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // Queues `task`. A task the queue refuses (no worker, or stopped) is let
    // go of unrun; when no worker could be started, `refused` runs instead,
    // on the caller's thread, so that the caller can fail what it stood for.
    // That the system refused is said once per cause, not once per task.
    void async(std::function<void()> task, std::function<void()> refused = {});
    // Blocks until every task queued so far (and those they queue) has finished.
    void drain();
    // The same for at most `seconds`; whether it was so.
    bool drainWithin(double seconds);
    // The workers running.
    std::size_t width() const { return started_.load(std::memory_order_acquire); }
    bool isWorkerThread() const;
    // Tasks queued or running on every queue of the process: zero when no
    // background work (a request, an image load) is under way.
    static std::size_t outstandingEverywhere();
    // The same for the upkeep queues.
    static std::size_t upkeepOutstanding();

    // Stops the queue: tasks not yet started are dropped, later ones are
    // refused, and the workers are joined once their running tasks finish.
    // Waits at most `seconds`, pumping the main run loop meanwhile when called
    // on its thread (a running task may wait on it). Returns whether the
    // workers finished.
    bool stop(double seconds = 10);

private:
    friend bool stopAllQueuesForExit(double seconds);
    std::size_t stopTaking();
    bool idle();
    void joinWorkers();
    void worker();
    // Starts the worker of the next free slot; false when the system refused,
    // with `toSay` set when that cause was not said yet. Under mutex_, or
    // before the queue is shared.
    bool startWorker(std::string& toSay);
    std::mutex mutex_;
    std::condition_variable cv_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> tasks_;
    std::size_t running_ = 0;
    // The workers leave once no task is left.
    bool stopping_ = false;
    // Stopped (stop(), or the stop at exit): tasks given from then on are
    // let go of unrun, without `refused`.
    bool stopped_ = false;
    // Why the system refused a worker, each said once.
    std::vector<std::string> causesSaid_;
    // One slot per worker wanted, sized once; the first started_ hold threads.
    std::vector<std::thread> threads_;
    std::atomic<std::size_t> started_{0};
    std::atomic<std::size_t>& outstanding_;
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
    void addOperation(std::function<void()> op, std::function<void()> refused = {}) {
        async(std::move(op), std::move(refused));
    }
    void waitUntilAllOperationsAreFinished() { drain(); }
    static std::size_t defaultWidth();
};

// The process-wide concurrent queue (the platform's global queue).
WorkQueue& globalQueue();

// Before the process exits: stops every queue that exists, as stop() does
// but without running the main loop, so no worker runs while static objects
// are destroyed. False when some task did not finish in time.
bool stopAllQueuesForExit(double seconds = 5);

} // namespace platform
