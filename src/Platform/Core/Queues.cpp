/*
 * Runs tasks on worker threads that share one deque per queue, and stops those threads in an
 * orderly way. async() puts a task in under mutex_, a worker takes it out, and running_ together
 * with the deque tells drain() and stop() when the queue is idle. Two process-wide counters follow
 * tasks from queueing to their end or their dropping. A registry of live queues lets
 * stopAllQueuesForExit() reach them.
 */
#include "Platform/Core/Queues.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>

#include "Platform/Core/Console.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Threads.h"

namespace platform {

namespace {
std::atomic<std::size_t> gOutstanding{0};
std::atomic<std::size_t> gUpkeep{0};

// Every queue alive, for the stop at exit; never destroyed.
std::mutex& registryMutex() {
    static auto* m = new std::mutex();
    return *m;
}
std::vector<WorkQueue*>& registry() {
    static auto* queues = new std::vector<WorkQueue*>();
    return *queues;
}

// On the main loop's own thread, with pumpMain set, the wait runs that loop's tasks; otherwise it
// polls `done` every 2 ms. `done` is called on the waiting thread.
bool waitUntil(const std::function<bool()>& done, double seconds, bool pumpMain) {
    if (pumpMain && RunLoop::main().isLoopThread()) return RunLoop::main().runUntil(done, seconds);
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
} // namespace

std::size_t WorkQueue::outstandingEverywhere() { return gOutstanding.load(); }
std::size_t WorkQueue::upkeepOutstanding() { return gUpkeep.load(); }

WorkQueue::WorkQueue(std::size_t width, Kind kind) : outstanding_(kind == Kind::upkeep ? gUpkeep : gOutstanding) {
    if (width == 0) width = 1;
    threads_.resize(width);
    // A failed attempt leaves started_ as it was, so the next one tries the same slot: with width
    // 4 and one failure, slots 0 to 2 are filled and slot 3 stays empty.
    for (std::size_t attempt = 0; attempt < width; ++attempt) {
        std::string toSay;
        if (!startWorker(toSay) && !toSay.empty()) Console::log(toSay);
    }
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().push_back(this);
}

WorkQueue::~WorkQueue() {
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        auto& queues = registry();
        queues.erase(std::remove(queues.begin(), queues.end(), this), queues.end());
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // stopped_ stays as it is: stopping_ alone lets the workers empty the deque before they
        // leave, whereas stopTaking() drops what is queued.
        stopping_ = true;
    }
    cv_.notify_all();
    joinWorkers();
}

bool WorkQueue::startWorker(std::string& toSay) {
    const std::size_t slot = started_.load();
    std::string why;
    auto thread = startThread("a worker thread", [this] { worker(); }, why);
    if (!thread) {
        if (std::find(causesSaid_.begin(), causesSaid_.end(), why) == causesSaid_.end()) {
            causesSaid_.push_back(why);
            toSay = "Could not start a worker thread: " + why;
        }
        return false;
    }
    threads_[slot] = std::move(*thread);
    // Published after the slot is filled: joinWorkers() and isWorkerThread() load this count with
    // acquire and read just the slots below it, without the lock.
    started_.store(slot + 1, std::memory_order_release);
    return true;
}

void WorkQueue::async(std::function<void()> task, std::function<void()> refused) {
    bool queued = false;
    bool noWorker = false;
    std::string toSay;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A queue that could not start any worker tries again with each
        // task; a task it cannot run fails now rather than wait for ever.
        if (!stopped_ && (started_.load() > 0 || startWorker(toSay))) {
            tasks_.push_back(std::move(task));
            // Counted under the lock, before a worker can take the task, so the worker's decrement
            // cannot come first.
            ++outstanding_;
            queued = true;
        } else {
            noWorker = !stopped_;
        }
    }
    if (queued) {
        cv_.notify_one();
        return;
    }
    if (!toSay.empty()) Console::log(toSay);
    task = nullptr; // what it holds goes before the caller hears of it
    if (noWorker && refused) refused();
}

std::size_t WorkQueue::stopTaking() {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        stopped_ = true;
        dropped.swap(tasks_);
        // Dropped tasks do not reach the decrement in worker(), so they are taken off here. With
        // three queued and one running this subtracts 3, and the running one subtracts itself.
        outstanding_ -= dropped.size();
        if (running_ == 0) idle_.notify_all();
    }
    cv_.notify_all();
    return dropped.size(); // destroyed outside the lock
}

bool WorkQueue::idle() {
    std::lock_guard<std::mutex> lock(mutex_);
    return tasks_.empty() && running_ == 0;
}

// Passes over the calling thread, since a thread cannot join itself, and over threads already
// joined, so the destructor may follow a stop().
void WorkQueue::joinWorkers() {
    const std::size_t started = started_.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < started; ++i)
        if (threads_[i].joinable() && threads_[i].get_id() != std::this_thread::get_id()) threads_[i].join();
}

bool WorkQueue::stop(double seconds) {
    stopTaking();
    // Waits for idleness first because a join has no time limit. On a timeout nothing is joined
    // here, and the destructor's join still waits for the running tasks.
    if (!waitUntil([this] { return idle(); }, seconds, true)) return false;
    joinWorkers();
    return true;
}

bool stopAllQueuesForExit(double seconds) {
    std::vector<WorkQueue*> queues;
    {
        // Works on a copy, so the registry lock is not held during the wait.
        std::lock_guard<std::mutex> lock(registryMutex());
        queues = registry();
    }
    // Each queue is told to stop before any waiting begins, so `seconds` is one limit shared by
    // them together.
    for (auto* q : queues) q->stopTaking();
    // The main loop is not pumped here: its pending completions may point
    // into frames that have already returned.
    bool stopped = waitUntil(
        [&] { return std::all_of(queues.begin(), queues.end(), [](WorkQueue* q) { return q->idle(); }); }, seconds,
        false);
    if (stopped)
        for (auto* q : queues) q->joinWorkers();
    return stopped;
}

// Must not be called from one of this queue's own tasks: that task counts in running_, so the wait
// could not end.
void WorkQueue::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return tasks_.empty() && running_ == 0; });
}

bool WorkQueue::drainWithin(double seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, std::chrono::duration<double>(std::max(seconds, 0.0)),
                          [this] { return tasks_.empty() && running_ == 0; });
}

bool WorkQueue::isWorkerThread() const {
    const std::size_t started = started_.load(std::memory_order_acquire);
    for (std::size_t i = 0; i < started; ++i)
        if (threads_[i].get_id() == std::this_thread::get_id()) return true;
    return false;
}

void WorkQueue::worker() {
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            // stopping_ wakes a worker, but it leaves only when the deque is empty; tasks still
            // queued at destruction are run first.
            cv_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return; // stopping and nothing left
            task = std::move(tasks_.front());
            tasks_.pop_front();
            // Raised under the same lock as the pop, so idle() cannot see an empty deque while the
            // task is in neither count.
            ++running_;
        }
        try {
            task();
        } catch (const std::bad_alloc&) {
            // A job that ran out of memory ends alone; the process goes on.
            Console::log("A background task ran out of memory and was ended");
        }
        // What the task holds goes before the queue can read as idle: a drain
        // that returned does not race with a capture still being let go of.
        task = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --running_;
            --outstanding_;
            if (tasks_.empty() && running_ == 0) idle_.notify_all();
        }
    }
}

std::size_t OperationQueue::defaultWidth() {
    // The library may answer 0 when the core count is not known.
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 2 : n;
}

WorkQueue& globalQueue() {
    static WorkQueue* queue = new WorkQueue(OperationQueue::defaultWidth()); // lives for the process
    return *queue;
}

} // namespace platform
