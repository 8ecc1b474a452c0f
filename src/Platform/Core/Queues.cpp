#include "Platform/Core/Queues.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<std::size_t> gOutstanding{0};
} // namespace

std::size_t WorkQueue::outstandingEverywhere() { return gOutstanding.load(); }

WorkQueue::WorkQueue(std::size_t width) {
    if (width == 0) width = 1;
    threads_.reserve(width);
    for (std::size_t i = 0; i < width; ++i) threads_.emplace_back([this] { worker(); });
}

WorkQueue::~WorkQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    for (auto& t : threads_) t.join();
}

void WorkQueue::async(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.push_back(std::move(task));
        ++gOutstanding;
    }
    cv_.notify_one();
}

void WorkQueue::drain() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return tasks_.empty() && running_ == 0; });
}

bool WorkQueue::isWorkerThread() const {
    for (const auto& t : threads_)
        if (t.get_id() == std::this_thread::get_id()) return true;
    return false;
}

void WorkQueue::worker() {
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            cv_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (tasks_.empty()) return; // stopping and nothing left
            task = std::move(tasks_.front());
            tasks_.pop_front();
            ++running_;
        }
        task();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --running_;
            --gOutstanding;
            if (tasks_.empty() && running_ == 0) idle_.notify_all();
        }
    }
}

std::size_t OperationQueue::defaultWidth() {
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 2 : n;
}

WorkQueue& globalQueue() {
    static WorkQueue* queue = new WorkQueue(OperationQueue::defaultWidth()); // lives for the process
    return *queue;
}

} // namespace platform
