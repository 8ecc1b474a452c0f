#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"

// Pictures asked for: one request for each picture however many wait for it.
// At most `places` requests are on their way at once; the others wait their
// turn, those with a waiter in sight first, then first asked, first sent. A
// request nobody waits for any more is dropped: not sent, at once; on its way,
// at the end of the main loop's turn, its transfer cancelled and its answer
// not handed to anyone. Asked for again before then (a view remade or
// reloaded), it goes on: a cancel would cost its connection and a second
// download. Main thread only; make it with make().
class ImageRequestQueue : public std::enable_shared_from_this<ImageRequestQueue> {
public:
    // One party waiting for a picture.
    class Waiter {
    public:
        virtual ~Waiter() = default;
        // Whether it is in sight (a view in a window): its request goes first.
        virtual bool inSight() const = 0;
    };
    // One wait, to withdraw it or to tell it among the waiters of an answer.
    struct Ticket {
        std::uint64_t request = 0;
        std::uint64_t wait = 0;
        friend bool operator==(const Ticket&, const Ticket&) = default;
    };
    struct Waiting {
        Ticket ticket;
        std::shared_ptr<Waiter> waiter;
    };
    // What a request asks for: the URL, and the name the answer is kept
    // under (by URL when none).
    struct Request {
        std::string url;
        std::optional<std::string> name;
    };
    using Answer = std::function<void(const platform::Value& dictionary)>;
    // Sends a request. `answer` runs once on the main loop with the response
    // dictionary (nil for a failure), or is let go of unrun on any thread;
    // setting `cancel` ends the transfer.
    using Send =
        std::function<void(const std::string& url, std::shared_ptr<const std::atomic<bool>> cancel, Answer answer)>;
    // A request answered, or failed (nil; so is one whose answer was let go
    // of unrun): handed the waiters still waiting, in the order they asked
    // (none when it came before the cancel of one nobody waits for).
    // Called once for each request, never for one cancelled.
    using Answered =
        std::function<void(const Request& request, const platform::Value& dictionary, const std::vector<Waiting>& waiters)>;

    static std::shared_ptr<ImageRequestQueue> make(std::size_t places, Send send, Answered answered);

    // Waits for the picture under `key`, asking for it unless it is asked
    // for already (then `url` and `name` of the first ask hold).
    Ticket ask(const std::string& key, const std::string& url, const std::optional<std::string>& name,
               std::shared_ptr<Waiter> waiter);
    // Ends a wait; nothing for one that ended.
    void withdraw(const Ticket& ticket);

    // Pictures asked for and not answered (sent, or waiting their turn).
    std::size_t requests() const { return requests_.size(); }
    // Places taken by requests on their way: one cancelled gives its place up
    // at once, one whose answer was let go of unrun once its failure is handed over.
    std::size_t placesTaken() const { return placesTaken_; }
    // The URLs of the requests waiting their turn, in the order they go.
    std::vector<std::string> waitingTurn() const;

    // Through make().
    ImageRequestQueue(std::size_t places, Send send, Answered answered);

private:
    class Place;
    struct Entry {
        std::string key;
        Request request;
        std::vector<Waiting> waiters;
        bool sent = false;
        std::shared_ptr<std::atomic<bool>> cancel;
        std::weak_ptr<Place> place;
        bool cancelPending = false;
    };
    bool anyInSight(const Entry& entry) const;
    // Cancels request `id` if it is still there and nobody waits for it.
    void cancelUnwaited(std::uint64_t id);
    void drop(std::map<std::uint64_t, Entry>::iterator found);
    void sendWaiting();
    // The answer or failure of request `id`; nothing for one cancelled.
    void arrived(std::uint64_t id, const platform::Value& dictionary);
    void giveBack();

    const std::size_t places_;
    const Send send_;
    const Answered answered_;
    // By request id, which is also the request's turn.
    std::map<std::uint64_t, Entry> requests_;
    std::map<std::string, std::uint64_t> byKey_;
    std::set<std::uint64_t> waitingTurn_;
    std::size_t placesTaken_ = 0;
    std::uint64_t nextId_ = 1;
    std::uint64_t nextWait_ = 1;
};
