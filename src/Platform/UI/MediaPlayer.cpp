/*
 * Plays a stream without showing pictures: it loads a playlist, keeps the position by the main
 * loop's clock and describes the state as text. Loading runs on the global queue and hands its
 * result to the main loop, where didLoad() starts the clock and scheduleEnd() sets a timer for the
 * end. The player's change handler leads the view controller to refresh its title and label. The
 * replaceable fetcher and the current cancel flag are shared by all players and guarded by one
 * mutex.
 */
#include "Platform/UI/MediaPlayer.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/Queues.h"
#include "Platform/Net/HTTP.h"
#include "Platform/Net/URL.h"

namespace platform {

namespace {

std::mutex& fetcherMutex() {
    static std::mutex m;
    return m;
}
Player::Fetcher& fetcherSlot() {
    static Player::Fetcher f;
    return f;
}

using CancelFlag = std::shared_ptr<const std::atomic<bool>>;

// Every load under way watches this flag; cancelAllLoads() sets it and
// puts a fresh one in its place for later loads.
std::shared_ptr<std::atomic<bool>>& loadsCancelSlot() {
    // The slot itself is never destroyed, so it can still be used while the process is exiting.
    static auto* flag = new std::shared_ptr<std::atomic<bool>>(std::make_shared<std::atomic<bool>>(false));
    return *flag;
}

// Hands out a copy of the pointer, so a load keeps watching the flag it started with after the
// slot gets a new one.
CancelFlag loadsCancelFlag() {
    std::lock_guard<std::mutex> lock(fetcherMutex());
    return loadsCancelSlot();
}

// Status 0 stands for no HTTP answer, with the error text in place of the body; load() turns that
// into the failure reason.
std::pair<int, std::string> transportFetch(const std::string& url, CancelFlag cancel) {
    HTTPRequest request;
    request.url = url;
    request.timeoutSeconds = 30;
    request.cancel = std::move(cancel);
    HTTPResponse response = HTTPTransport::perform(request);
    if (!response.ok()) return {0, response.error->description};
    // One byte past the bound is enough for the parse to name it.
    const std::size_t kept = std::min(response.body.size(), Playlist::kMaxBytes + 1);
    return {response.status, std::string(reinterpret_cast<const char*>(response.body.data()), kept)};
}

std::pair<int, std::string> fetch(const std::string& url, const CancelFlag& cancel) {
    Player::Fetcher f;
    {
        // The fetcher is copied under the lock but called after it is released. A fetch may last
        // many seconds, and holding the lock would stall cancelAllLoads() and the start of other
        // loads. A replaced fetcher is not given the cancel flag.
        std::lock_guard<std::mutex> lock(fetcherMutex());
        f = fetcherSlot();
    }
    return f ? f(url) : transportFetch(url, cancel);
}

// The playlist at the URL; an empty reason when it is one.
Playlist load(const std::string& url, const CancelFlag& cancel, std::string& reason) {
    auto [status, body] = fetch(url, cancel);
    // On success the reason is left untouched, so the caller must pass an empty one.
    if (status < 200 || status >= 300) {
        reason = status == 0 ? (body.empty() ? "no answer" : body) : "HTTP " + std::to_string(status);
        return {};
    }
    Playlist playlist = Playlist::parse(body);
    if (!playlist.valid) reason = playlist.failure;
    return playlist;
}

} // namespace

Player::~Player() { endTask_.cancel(); }

void Player::cancelAllLoads() {
    std::lock_guard<std::mutex> lock(fetcherMutex());
    // Both steps happen under one lock, so a load starting at this time gets either the old flag,
    // which is set, or the fresh one.
    loadsCancelSlot()->store(true);
    loadsCancelSlot() = std::make_shared<std::atomic<bool>>(false);
}

void Player::setFetcher(Fetcher fetcher) {
    std::lock_guard<std::mutex> lock(fetcherMutex());
    fetcherSlot() = std::move(fetcher);
}

// A missing or empty URL leaves the player idle, and an unsupported one fails at once without
// using the worker.
void Player::startLoading(const std::optional<std::string>& url) {
    url_ = url;
    if (!url || url->empty()) return;
    URL parsed(*url);
    if (!parsed.isValid() || !parsed.isHTTP()) {
        status_ = Status::Failed;
        failure_ = "unsupported URL";
        return;
    }
    status_ = Status::Loading;
    // Throws if no shared pointer owns the player yet. The load holds just the weak pointer, so it
    // does not keep an abandoned player alive.
    std::weak_ptr<Player> weak = shared_from_this();
    std::string address = *url;
    // Taken now, so a cancel right after the start reaches this load.
    CancelFlag cancel = loadsCancelFlag();
    globalQueue().async([weak, address, cancel] {
        std::string reason;
        Playlist playlist = load(address, cancel, reason);
        // A master playlist plays its first variant, which must be a media playlist.
        if (reason.empty() && playlist.isMaster && !playlist.entries.empty()) {
            // Resolved against the master's own address, since a playlist may name its variants by
            // relative paths.
            URL variant = URL(address).resolve(playlist.entries.front());
            if (!variant.isValid() || !variant.isHTTP()) reason = "unsupported variant URL";
            else playlist = load(variant.string(), cancel, reason);
            if (reason.empty() && playlist.isMaster) reason = "a master playlist whose first variant is another master";
        }
        // Nothing to play is no video.
        if (reason.empty() && playlist.entries.empty())
            reason = playlist.isMaster ? "a master playlist without a stream address" : "a playlist without a playable entry";
        bool ok = reason.empty();
        if (!ok) playlist = Playlist{};
        // The worker touches no member of the player; they change on the main loop, and the result
        // is dropped if the player is gone by then.
        RunLoop::main().post([weak, ok, playlist = std::move(playlist), reason] {
            if (auto self = weak.lock()) self->didLoad(ok, playlist, reason);
        });
    });
}

void Player::didLoad(bool ok, Playlist playlist, std::string reason) {
    if (!ok) {
        status_ = Status::Failed;
        failure_ = std::move(reason);
        changed();
        return;
    }
    playlist_ = std::move(playlist);
    status_ = Status::ReadyToPlay;
    // The clock starts when the stream is ready, so a rate set while loading takes effect from
    // here. Played at loop time 10 and ready at 14, the position is 6 at time 20.
    since_ = RunLoop::main().now();
    scheduleEnd();
    changed();
}

double Player::currentTime() const {
    if (status_ != Status::ReadyToPlay) return position_;
    // From position 30 at rate 2, five seconds later gives 40, or 35 if the video ends at 35.
    double t = position_ + rate_ * (RunLoop::main().now() - since_);
    if (playlist_.hasEnd && t > playlist_.totalDuration) t = playlist_.totalDuration;
    return t;
}

void Player::setRate(double rate) {
    if (!std::isfinite(rate)) rate = 0;
    // The position must be fixed before since_ and rate_ change, as it depends on both. After 10
    // seconds at rate 1, switching to 2 stores 10 and counts double from there; done later, the
    // time already played would be lost or counted at the new rate.
    position_ = currentTime();
    since_ = RunLoop::main().now();
    if (rate > 0 && ended_) {
        // Playing again after the end starts over, as the controls do.
        ended_ = false;
        position_ = 0;
    }
    rate_ = rate;
    scheduleEnd();
    changed();
}

void Player::scheduleEnd() {
    // Any earlier timer was computed for an old rate or position, so it goes first, even when no
    // new one is needed.
    endTask_.cancel();
    endTask_ = Cancelable();
    if (status_ != Status::ReadyToPlay || rate_ <= 0 || !playlist_.hasEnd || ended_) return;
    // Loop seconds, not video seconds: with 40 seconds of video left at rate 2, the timer runs for
    // 20.
    double left = (playlist_.totalDuration - currentTime()) / rate_;
    std::weak_ptr<Player> weak = weak_from_this();
    endTask_ = RunLoop::main().postAfter(left > 0 ? left : 0, [weak] {
        if (auto self = weak.lock()) self->reachEnd();
    });
}

void Player::reachEnd() {
    // Set to the exact duration, as the timer may fire a little off it. The state is complete
    // before the handler and the notification run, so both see an ended player with rate 0.
    position_ = playlist_.totalDuration;
    since_ = RunLoop::main().now();
    ended_ = true;
    // The item stops by itself: the rate drops without the rate setter.
    rate_ = 0;
    changed();
    NotificationCenter::defaultCenter().post(kPlayerItemDidPlayToEndTimeNotification, Value(), Value(), this);
}

std::string Player::stateText() const {
    switch (status_) {
    case Status::Idle: return "no video";
    case Status::Loading: return "loading";
    case Status::Failed: return "failed";
    case Status::ReadyToPlay: break;
    }
    // Tested before the rate, because reaching the end sets the rate to 0 and would otherwise read
    // as "paused".
    if (ended_) return "ended";
    return rate_ > 0 ? "playing" : "paused";
}

// ---------------------------------------------------------------------------

void PlayerViewController::setPlayer(std::shared_ptr<Player> player) {
    // The old player may live on elsewhere, and its handler would keep refreshing this controller.
    if (player_) player_->setChangeHandler(nullptr);
    player_ = std::move(player);
    if (player_) {
        // The handler uses the bare this only while the weak pointer still locks. The controller
        // must already be owned by a shared pointer here, otherwise the handler does nothing.
        std::weak_ptr<ViewController> weak = weak_from_this();
        player_->setChangeHandler([this, weak] {
            if (weak.lock()) refreshStatus();
        });
    }
    refreshStatus();
}

void PlayerViewController::loadView() {
    auto view = std::make_shared<View>(Rect{0, 0, 320, 180});
    view->setBackgroundColor(Color::black());
    status_ = std::make_shared<Label>(Rect{8, 8, 304, 20});
    status_->setTextColor(Color::white());
    status_->setFont(Font::systemFont(12));
    status_->setAutoresizingMask(Autoresizing::FlexibleWidth);
    view->addSubview(status_);
    setView(view);
    // The player may have been set before the view existed, when just the title could be updated.
    refreshStatus();
}

// Parts are added in a fixed order, for example "Video: playing, 12 playlist entries, AirPlay - "
// followed by the URL.
std::string PlayerViewController::statusText() const {
    if (!player_ || !player_->url() || player_->url()->empty()) return "Video: no video";
    std::string s = "Video: " + player_->stateText();
    if (player_->status() == Player::Status::ReadyToPlay) {
        std::size_t n = player_->playlist().entries.size();
        s += ", " + std::to_string(n) + (n == 1 ? " playlist entry" : " playlist entries");
    } else if (player_->status() == Player::Status::Failed && !player_->failureReason().empty()) {
        s += " (" + player_->failureReason() + ")";
    }
    if (pip_) s += ", picture in picture";
    if (player_->isExternalPlaybackActive()) s += ", AirPlay";
    return s + " - " + *player_->url();
}

void PlayerViewController::refreshStatus() {
    // The title carries the status too, so a screen list names what plays.
    setTitle(statusText());
    // The label does not exist until loadView() has run.
    if (status_) status_->setText(title());
}

void PlayerViewController::simulatePlayPauseButton() {
    if (!player_) return;
    // Resumes at rate 1, whatever the rate was before the pause.
    player_->setRate(player_->rate() > 0 ? 0.0 : 1.0);
    refreshStatus();
}

void PlayerViewController::simulateStartPictureInPicture() {
    // The delegate is told before the flag changes, so during the call isPictureInPictureActive()
    // still gives the earlier state; stopping follows the same order.
    if (auto d = playerDelegate()) d->playerViewControllerWillStartPictureInPicture(*this);
    pip_ = true;
    refreshStatus();
}

void PlayerViewController::simulateStopPictureInPicture() {
    if (auto d = playerDelegate()) d->playerViewControllerWillStopPictureInPicture(*this);
    pip_ = false;
    refreshStatus();
}

} // namespace platform
