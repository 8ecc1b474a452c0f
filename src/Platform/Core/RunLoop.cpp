/*
 * Keeps timed tasks in a set ordered by due time and runs them one at a time through runOneDue(),
 * which run(), runFor(), advanceTo(), runUntilIdle() and runUntil() share. Other threads may post;
 * mutex_ guards the set, and tasks run with it released so they can post in turn. Time comes from
 * now(): seconds since construction on a real clock, or a stored number that moves as tasks are
 * run or the clock is advanced. Each task that runs is wrapped in a Turn, whose end runs what
 * atEndOfTurn() gathered on that thread.
 */
#include "Platform/Core/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Platform/Core/RunLoopTurn.h"
#include "Platform/Core/Threads.h"

namespace platform {

namespace {
std::mutex& mainMutex() {
    static auto* m = new std::mutex();
    return *m;
}
// Never destroyed: worker threads may still post while the process exits.
std::shared_ptr<RunLoop>& mainSlot() {
    static auto* loop = new std::shared_ptr<RunLoop>();
    return *loop;
}
// Replaced loops are kept alive: a worker may still hold and post to one.
std::vector<std::shared_ptr<RunLoop>>& retired() {
    static auto* v = new std::vector<std::shared_ptr<RunLoop>>();
    return *v;
}
// The turn the calling thread is in, and what waits for its end.
thread_local int turnDepth = 0;
thread_local std::vector<std::function<void()>>* turnEnd = nullptr;

// Turns nest when a task runs the loop itself, for instance through runUntil(). The end of an
// inner turn also runs what the outer one has gathered so far, since the list is one per thread.
struct Turn {
    Turn() { ++turnDepth; }
    ~Turn() {
        --turnDepth;
        while (turnEnd && !turnEnd->empty()) {
            // Moved out before running: within an outer turn a callback may call atEndOfTurn() and
            // append to the list, which would upset the iteration. The while loop then picks up
            // such additions.
            auto due = std::move(*turnEnd);
            turnEnd->clear();
            for (auto& fn : due) {
                // Nothing can fail alone here (a store's write): memory
                // running out ends the app as promised, not in an abort.
                try {
                    fn();
                } catch (const std::bad_alloc&) {
                    endForLackOfMemory("the end of a run loop's turn");
                }
            }
        }
    }
};
} // namespace

bool isInRunLoopTurn() { return turnDepth > 0; }

void atEndOfTurn(std::function<void()> fn) {
    // Outside a turn there is no end to wait for, so the function runs at once, before this call
    // returns.
    if (turnDepth == 0) {
        fn();
        return;
    }
    if (!turnEnd) turnEnd = new std::vector<std::function<void()>>(); // per thread, kept for its life
    turnEnd->push_back(std::move(fn));
}

void Timer::invalidate() {
    // Both are needed: valid_ is what armTimer() and the queued closure test, and pending_ stands
    // for the task now in the queue.
    valid_.store(false);
    pending_.cancel();
}

RunLoop::RunLoop(ClockKind kind)
    : kind_(kind), start_(std::chrono::steady_clock::now()), wallStart_(std::chrono::system_clock::now()) {
    // The creating thread becomes the loop's thread until bindToCurrentThread() says otherwise;
    // for main() that is whichever thread asks first.
    thread_.store(std::this_thread::get_id());
}

RunLoop::~RunLoop() = default;

RunLoop& RunLoop::main() {
    std::lock_guard<std::mutex> lock(mainMutex());
    auto& slot = mainSlot();
    if (!slot) slot = std::make_shared<RunLoop>(ClockKind::Real);
    return *slot;
}

void RunLoop::resetMain(ClockKind kind) {
    std::lock_guard<std::mutex> lock(mainMutex());
    auto& slot = mainSlot();
    if (slot) retired().push_back(slot);
    slot = std::make_shared<RunLoop>(kind);
}

void RunLoop::bindToCurrentThread() { thread_.store(std::this_thread::get_id()); }

bool RunLoop::isLoopThread() const { return thread_.load() == std::this_thread::get_id(); }

double RunLoop::realNow() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

namespace {
// Ten years: later than anything the app waits for, and far inside what the
// clocks' integer durations hold once added to now.
constexpr double kMaxDelay = 10 * 365.25 * 86400;

double boundedDelay(double seconds) {
    // NaN must not reach a due time: it compares false with everything and would break the order
    // of the task set.
    if (std::isnan(seconds) || seconds <= 0) return 0;
    return std::min(seconds, kMaxDelay);
}
} // namespace

double RunLoop::now() const { return kind_ == ClockKind::Virtual ? virtualNow_.load() : realNow(); }

std::chrono::system_clock::time_point RunLoop::wallNow() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kind_ == ClockKind::Real) return std::chrono::system_clock::now() + wallOffset_;
    return wallStart_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                            std::chrono::duration<double>(virtualNow_.load()));
}

void RunLoop::setVirtualWallStart(std::chrono::system_clock::time_point start) {
    std::lock_guard<std::mutex> lock(mutex_);
    wallStart_ = start;
}

// Moves just the wall clock; now() and the tasks' due times stay put. On a virtual clock it solves
// for the start: with 30 seconds elapsed, setting 12:00:00 stores 11:59:30, and wallNow() adds the
// 30 back.
void RunLoop::setWallNow(std::chrono::system_clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (kind_ == ClockKind::Real) wallOffset_ = now - std::chrono::system_clock::now();
    else
        wallStart_ = now - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                               std::chrono::duration<double>(virtualNow_.load()));
}

namespace {
std::atomic<int> postsToFail{0};

bool injectPostFailure() {
    int left = postsToFail.load();
    // A failed exchange reloads `left`, so with several threads posting exactly the asked number
    // of posts fail.
    while (left > 0)
        if (postsToFail.compare_exchange_weak(left, left - 1)) return true;
    return false;
}
} // namespace

void RunLoop::failNextPosts(int count) { postsToFail.store(count > 0 ? count : 0); }

// Allocates the set node now, by way of a one-element set, so that the later post() merely links
// it in and needs no memory.
RunLoop::PreparedPost::PreparedPost(std::function<void()> task) {
    std::set<Task, Earlier> one;
    one.insert(Task{0, 0, std::move(task), nullptr});
    node_ = one.extract(one.begin());
}

void RunLoop::post(PreparedPost&& prepared) noexcept {
    if (prepared.empty()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        Task& task = prepared.node_.value();
        // The order depends on these fields, so they are set before the node goes in. now() is
        // called with mutex_ held here and elsewhere, so it must not take that lock.
        task.due = now();
        task.seq = nextSeq_++;
        tasks_.insert(std::move(prepared.node_));
    }
    cv_.notify_all();
}

void RunLoop::enqueue(double due, std::function<void()> fn, std::shared_ptr<std::atomic<bool>> cancelled, bool repeating) {
    // Thrown before anything is queued, so a failed post leaves the set as it was.
    if (injectPostFailure()) throw std::bad_alloc();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        tasks_.insert(Task{due, nextSeq_++, std::move(fn), std::move(cancelled), repeating});
    }
    cv_.notify_all();
}

void RunLoop::post(std::function<void()> task) { enqueue(now(), std::move(task), nullptr); }

Cancelable RunLoop::postAfter(double seconds, std::function<void()> task) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    enqueue(now() + boundedDelay(seconds), std::move(task), flag);
    return Cancelable(flag);
}

std::shared_ptr<Timer> RunLoop::scheduleTimer(double interval, bool repeats, std::function<void(Timer&)> fire) {
    std::shared_ptr<Timer> timer(new Timer(interval, repeats, std::move(fire)));
    armTimer(timer);
    return timer;
}

void RunLoop::armTimer(const std::shared_ptr<Timer>& timer) {
    if (!timer->isValid()) return;
    // The floor matters for a repeating timer on a virtual clock: with an interval of 0 it would
    // be due again at the same instant, and advanceTo() would not return.
    double interval = std::max(boundedDelay(timer->interval_), 0.0001);
    // The loop holds the timer while it is scheduled, as the platform's run loop does.
    auto flag = std::make_shared<std::atomic<bool>>(false);
    // A repeating timer is armed again before its callback runs, so invalidate() inside the
    // callback reaches the new task. The next due time counts from this firing, so a late one
    // shifts those after it. A one-shot already reads as invalid inside its callback.
    enqueue(now() + interval, [this, timer] {
        if (!timer->isValid()) return;
        if (!timer->repeats_) timer->valid_.store(false);
        else armTimer(timer);
        timer->fire_(*timer);
    }, flag, timer->repeats_);
    timer->pending_ = Cancelable(flag);
}

bool RunLoop::runOneDue(double limit) {
    Task task;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (tasks_.empty() || tasks_.begin()->due > limit) return false;
        // Elements of a set are const; extracting the node allows the task to be moved out.
        task = std::move(tasks_.extract(tasks_.begin()).value());
        // The virtual clock jumps to the task's due time, so the task sees the moment it was set
        // for; a task already overdue does not turn the clock back.
        if (kind_ == ClockKind::Virtual && task.due > virtualNow_.load()) virtualNow_.store(task.due);
    }
    if (!task.cancelled || !task.cancelled->load()) {
        Turn turn;
        task.fn();
    }
    // True also for a cancelled task, which was removed without running: callers go on to the next
    // one.
    return true;
}

void RunLoop::run() {
    // Clears an earlier quit(), so one called before run() starts does not count.
    quit_.store(false);
    while (!quit_.load()) {
        if (runOneDue(now())) continue;
        std::unique_lock<std::mutex> lock(mutex_);
        if (quit_.load()) break;
        if (tasks_.empty()) {
            cv_.wait(lock);
        } else {
            // Sleeps until the earliest task is due; a post meanwhile notifies cv_, and the loop
            // works out the wait afresh.
            double wait = tasks_.begin()->due - now();
            if (wait > 0) cv_.wait_for(lock, std::chrono::duration<double>(wait));
        }
    }
}

void RunLoop::runFor(double seconds) {
    if (kind_ == ClockKind::Virtual) {
        advanceBy(seconds);
        return;
    }
    quit_.store(false);
    double end = now() + seconds;
    while (!quit_.load() && now() < end) {
        if (runOneDue(now())) continue;
        std::unique_lock<std::mutex> lock(mutex_);
        double until = end;
        // Wakes for the earlier of the next task and the end of the period.
        if (!tasks_.empty() && tasks_.begin()->due < until) until = tasks_.begin()->due;
        double wait = until - now();
        if (wait > 0) cv_.wait_for(lock, std::chrono::duration<double>(wait));
    }
}

void RunLoop::quit() {
    quit_.store(true);
    cv_.notify_all();
}

void RunLoop::advanceBy(double seconds) { advanceTo(virtualNow_.load() + (seconds > 0 ? seconds : 0)); }

void RunLoop::advanceTo(double when) {
    // Tasks posted along the way run too if due by `when`. With tasks at 1 and 3, advanceTo(5)
    // runs them with the clock at 1 and then 3, and the line below sets it to 5.
    while (runOneDue(when)) {
    }
    if (virtualNow_.load() < when) virtualNow_.store(when);
}

// Tasks due later stay queued and a virtual clock is not advanced to reach them.
void RunLoop::runUntilIdle() {
    while (runOneDue(now())) {
    }
}

// The timeout is in real time even on a virtual clock, which this does not advance to later tasks.
// `pred` is asked after each task, so tasks that are due may remain when it returns true.
bool RunLoop::runUntil(const std::function<bool()>& pred, double realTimeoutSeconds) {
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(realTimeoutSeconds));
    while (true) {
        while (runOneDue(now())) {
            if (pred()) return true;
        }
        if (pred()) return true;
        std::unique_lock<std::mutex> lock(mutex_);
        if (std::chrono::steady_clock::now() >= deadline) {
            // The predicate may ask the loop itself: never under its lock.
            lock.unlock();
            return pred();
        }
        // Looked at again under the lock: a task posted since the inner loop ended has already
        // sent its notification, and waiting would delay it.
        bool dueNow = !tasks_.empty() && tasks_.begin()->due <= now();
        if (!dueNow) {
            // Short slices: pred() may also depend on work that posts nothing.
            auto wake = std::min<std::chrono::steady_clock::time_point>(
                deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(2));
            if (kind_ == ClockKind::Real && !tasks_.empty()) {
                auto due = std::chrono::steady_clock::now() +
                           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                               std::chrono::duration<double>(tasks_.begin()->due - now()));
                if (due < wake) wake = due;
            }
            cv_.wait_until(lock, wake);
        }
    }
}

std::optional<double> RunLoop::secondsUntilNextOneShot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The set runs from the earliest due time, so the first match is the soonest; one already
    // overdue gives 0.
    for (const Task& task : tasks_)
        if (!task.repeating && !(task.cancelled && task.cancelled->load())) return std::max(0.0, task.due - now());
    return std::nullopt;
}

std::size_t RunLoop::pendingCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Includes cancelled tasks, which stay in the set until their due time comes up.
    return tasks_.size();
}

} // namespace platform
