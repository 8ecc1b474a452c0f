#include "Foundation/ImageRequestQueue.h"

#include <algorithm>
#include <utility>

#include "Platform/Core/RunLoop.h"
#include "Platform/Net/HTTP.h"

using platform::Value;

// A place among the requests on their way, given back once: by the answer on
// the main loop, by a cancel, or when the answer goes unrun (perhaps on another
// thread), which fails the request so that it can be asked for again.
class ImageRequestQueue::Place {
public:
    Place(std::weak_ptr<ImageRequestQueue> queue, std::uint64_t id) : queue_(std::move(queue)), id_(id) {}
    ~Place() {
        if (done_.load()) return;
        platform::RunLoop::main().post([queue = queue_, id = id_] {
            auto q = queue.lock();
            if (!q) return;
            q->arrived(id, Value());
            q->giveBack();
        });
    }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    // Main thread. True when the place was still taken: the caller gives it back.
    bool release() { return !done_.exchange(true); }
    // Main thread.
    void answer(const Value& dictionary) {
        if (done_.exchange(true)) return;
        auto queue = queue_.lock();
        if (!queue) return;
        queue->arrived(id_, dictionary);
        queue->giveBack();
    }

private:
    std::weak_ptr<ImageRequestQueue> queue_;
    const std::uint64_t id_;
    std::atomic<bool> done_{false};
};

std::shared_ptr<ImageRequestQueue> ImageRequestQueue::make(std::size_t places, Send send, Answered answered) {
    return std::make_shared<ImageRequestQueue>(places, std::move(send), std::move(answered));
}

ImageRequestQueue::ImageRequestQueue(std::size_t places, Send send, Answered answered)
    : places_(places), send_(std::move(send)), answered_(std::move(answered)) {}

ImageRequestQueue::Ticket ImageRequestQueue::ask(const std::string& key, const std::string& url,
                                                 const std::optional<std::string>& name,
                                                 std::shared_ptr<Waiter> waiter) {
    auto [found, first] = byKey_.try_emplace(key, nextId_);
    const std::uint64_t id = found->second;
    if (first) {
        ++nextId_;
        Entry& entry = requests_[id];
        entry.key = key;
        entry.request = Request{url, name};
        waitingTurn_.insert(id);
    }
    const Ticket ticket{id, nextWait_++};
    requests_.at(id).waiters.push_back(Waiting{ticket, std::move(waiter)});
    if (first) sendWaiting();
    return ticket;
}

void ImageRequestQueue::withdraw(const Ticket& ticket) {
    auto found = requests_.find(ticket.request);
    if (found == requests_.end()) return;
    Entry& entry = found->second;
    std::vector<Waiting> gone; // let go of once the entry is put right
    for (auto it = entry.waiters.begin(); it != entry.waiters.end();) {
        if (it->ticket == ticket) {
            gone.push_back(std::move(*it));
            it = entry.waiters.erase(it);
        } else {
            ++it;
        }
    }
    if (!entry.waiters.empty()) return;
    // Nobody waits any more: not sent, it never goes. On its way, it is
    // cancelled once the turn's work is done, unless asked for again by then.
    if (!entry.sent) {
        drop(found);
        return;
    }
    if (entry.cancelPending) return;
    entry.cancelPending = true;
    platform::RunLoop::main().post([queue = weak_from_this(), id = ticket.request] {
        if (auto q = queue.lock()) q->cancelUnwaited(id);
    });
}

void ImageRequestQueue::cancelUnwaited(std::uint64_t id) {
    auto found = requests_.find(id);
    if (found == requests_.end()) return; // answered meanwhile
    found->second.cancelPending = false;
    if (found->second.waiters.empty()) drop(found);
}

// A transfer on its way ends, and its place goes to the next in turn.
void ImageRequestQueue::drop(std::map<std::uint64_t, Entry>::iterator found) {
    waitingTurn_.erase(found->first);
    byKey_.erase(found->second.key);
    const auto cancel = found->second.cancel;
    const auto place = found->second.place.lock();
    requests_.erase(found);
    if (cancel) platform::HTTPTransport::cancel(*cancel);
    if (place && place->release()) giveBack();
}

bool ImageRequestQueue::anyInSight(const Entry& entry) const {
    return std::any_of(entry.waiters.begin(), entry.waiters.end(),
                       [](const Waiting& w) { return w.waiter->inSight(); });
}

std::vector<std::string> ImageRequestQueue::waitingTurn() const {
    std::vector<std::string> inSight, others;
    for (std::uint64_t id : waitingTurn_) {
        const Entry& entry = requests_.at(id);
        (anyInSight(entry) ? inSight : others).push_back(entry.request.url);
    }
    inSight.insert(inSight.end(), others.begin(), others.end());
    return inSight;
}

void ImageRequestQueue::sendWaiting() {
    while (!waitingTurn_.empty() && placesTaken_ < places_) {
        auto next = std::find_if(waitingTurn_.begin(), waitingTurn_.end(),
                                 [&](std::uint64_t id) { return anyInSight(requests_.at(id)); });
        if (next == waitingTurn_.end()) next = waitingTurn_.begin();
        const std::uint64_t id = *next;
        waitingTurn_.erase(next);
        Entry& entry = requests_.at(id);
        entry.sent = true;
        entry.cancel = std::make_shared<std::atomic<bool>>(false);
        ++placesTaken_;
        const std::string url = entry.request.url;
        auto place = std::make_shared<Place>(weak_from_this(), id);
        entry.place = place;
        // The sender may answer at once: nothing of the entry is used after.
        send_(url, entry.cancel, [place](const Value& dictionary) { place->answer(dictionary); });
    }
}

void ImageRequestQueue::arrived(std::uint64_t id, const Value& dictionary) {
    auto node = requests_.extract(id);
    if (node.empty()) return;
    byKey_.erase(node.mapped().key);
    // The waiters are handed over from here: whatever they do meanwhile (ask
    // again, withdraw) finds this request gone.
    answered_(node.mapped().request, dictionary, node.mapped().waiters);
}

void ImageRequestQueue::giveBack() {
    --placesTaken_;
    sendWaiting();
}
