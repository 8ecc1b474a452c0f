#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <type_traits>
#include <vector>

namespace platform {

// Handle of a delayed perform; cancel() before it runs stops it.
class Cancelable {
public:
    Cancelable() = default;
    explicit Cancelable(std::shared_ptr<std::atomic<bool>> flag) : cancelled_(std::move(flag)) {}
    void cancel() {
        if (cancelled_) cancelled_->store(true);
    }
    bool isCancelled() const { return cancelled_ && cancelled_->load(); }
    bool valid() const { return cancelled_ != nullptr; }

private:
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

class RunLoop;

// A one-shot or repeating timer on a run loop.
class Timer {
public:
    void invalidate();
    bool isValid() const { return valid_.load(); }
    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }

private:
    friend class RunLoop;
    Timer(double interval, bool repeats, std::function<void(Timer&)> fire)
        : interval_(interval), repeats_(repeats), fire_(std::move(fire)) {}
    double interval_;
    bool repeats_;
    std::function<void(Timer&)> fire_;
    std::atomic<bool> valid_{true};
    Cancelable pending_;
};

// The app's main queue. One clock for the whole loop: real time in the app,
// a virtual clock in tests that only moves on advanceBy().
class RunLoop {
public:
    enum class ClockKind { Real, Virtual };

    explicit RunLoop(ClockKind kind = ClockKind::Real);
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The process's main loop; created on first use (real clock) and bound to
    // the thread that first asks for it.
    static RunLoop& main();
    // Replaces the main loop (tests); binds it to the calling thread.
    static void resetMain(ClockKind kind);

    ClockKind clockKind() const { return kind_; }
    void bindToCurrentThread();
    bool isLoopThread() const;

    // Seconds on this loop's clock since it was made.
    double now() const;
    // Wall-clock time: real, or the virtual start time plus the virtual elapsed time.
    std::chrono::system_clock::time_point wallNow() const;
    void setVirtualWallStart(std::chrono::system_clock::time_point start);
    // Sets the wall clock to `now` from here on, on either clock: a walk that
    // must read the same day and hour whenever it runs starts from a fixed time.
    void setWallNow(std::chrono::system_clock::time_point now);

    // A task whose place in the loop's queue is made beforehand, so that
    // posting it allocates nothing: for a failure owed from a destructor, or
    // where memory ran out.
    class PreparedPost;

    // All of these may be called from any thread.
    void post(std::function<void()> task);
    // Posts what was prepared and leaves it empty; an empty one posts nothing.
    void post(PreparedPost&& prepared) noexcept;
    Cancelable postAfter(double seconds, std::function<void()> task);
    void postFromAnyThread(std::function<void()> task) { post(std::move(task)); }
    std::shared_ptr<Timer> scheduleTimer(double interval, bool repeats, std::function<void(Timer&)> fire);

    // For a worker that needs a value made on the main thread. Never call it
    // on the loop's own thread.
    template <typename F>
    auto runOnMainAndWait(F&& fn) -> std::invoke_result_t<F> {
        using R = std::invoke_result_t<F>;
        auto promise = std::make_shared<std::promise<R>>();
        auto future = promise->get_future();
        post([promise, f = std::forward<F>(fn)]() mutable {
            try {
                if constexpr (std::is_void_v<R>) {
                    f();
                    promise->set_value();
                } else {
                    promise->set_value(f());
                }
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        });
        return future.get();
    }

    // Real clock: run until quit(), or for the given seconds.
    void run();
    void runFor(double seconds);
    void quit();

    // Virtual clock: run every task due at or before now+seconds in due-time
    // order (ties in post order), including tasks scheduled during the step.
    void advanceBy(double seconds);
    // The same up to the time `when` on the loop's clock (no move back).
    void advanceTo(double when);
    // Runs tasks that are due now until none is left (does not move the clock).
    void runUntilIdle();
    // Pumps due tasks, waiting on the real clock for posts from other threads,
    // until pred() holds or realTimeoutSeconds elapse. Returns pred().
    bool runUntil(const std::function<bool()>& pred, double realTimeoutSeconds = 10.0);

    std::size_t pendingCount() const;
    // Seconds until the next one-shot task is due (repeating timers left
    // out: a heartbeat never lets the loop rest); none when nothing waits.
    std::optional<double> secondsUntilNextOneShot() const;

    // Tests: the next `count` posts that allocate (not those prepared) fail
    // as if memory had run out.
    static void failNextPosts(int count);

private:
    struct Task {
        double due;
        std::uint64_t seq;
        std::function<void()> fn;
        std::shared_ptr<std::atomic<bool>> cancelled;
        bool repeating = false;
    };
    // Due-time order, ties in post order.
    struct Earlier {
        bool operator()(const Task& a, const Task& b) const {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        }
    };

    void enqueue(double due, std::function<void()> fn, std::shared_ptr<std::atomic<bool>> cancelled, bool repeating = false);
    bool runOneDue(double limit);
    void armTimer(const std::shared_ptr<Timer>& timer);
    double realNow() const;

    ClockKind kind_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::system_clock::time_point wallStart_;
    std::chrono::system_clock::duration wallOffset_{}; // real clock only
    std::atomic<double> virtualNow_{0.0};
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    // Ordered, so the idle check walks from the front without a copy.
    std::set<Task, Earlier> tasks_;
    std::uint64_t nextSeq_ = 0;
    std::atomic<bool> quit_{false};
    std::atomic<std::thread::id> thread_;
};

class RunLoop::PreparedPost {
public:
    PreparedPost() = default;
    explicit PreparedPost(std::function<void()> task);
    bool empty() const { return node_.empty(); }

private:
    friend class RunLoop;
    std::set<Task, Earlier>::node_type node_;
};

inline bool isMainThread() { return RunLoop::main().isLoopThread(); }

} // namespace platform
