#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Core/Playlist.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/UI/ViewController.h"

namespace platform {

inline constexpr const char* kPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";

// A headless media player. Made with a stream URL, it fetches the playlist
// through the HTTP transport on a worker and reports on the main loop; the
// position moves with the loop clock while the rate is above 0. A video with
// an end stops there and posts kPlayerItemDidPlayToEndTimeNotification with
// the player as sender.
class Player : public std::enable_shared_from_this<Player> {
public:
    enum class Status { Idle, Loading, ReadyToPlay, Failed };

    // Made through make(): the fetch needs the shared pointer.
    Player() = default;
    virtual ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // initWithURL: starts loading at once; no URL gives an idle player.
    template <class P = Player>
    static std::shared_ptr<P> make(const std::optional<std::string>& url) {
        auto player = std::make_shared<P>();
        player->startLoading(url);
        return player;
    }

    const std::optional<std::string>& url() const { return url_; }
    Status status() const { return status_; }
    const std::string& failureReason() const { return failure_; }
    const Playlist& playlist() const { return playlist_; }

    double rate() const { return rate_; }
    // The platform's rate setter; subclasses may override it and call this.
    virtual void setRate(double rate);
    void play() { setRate(1.0); }
    void pause() { setRate(0.0); }
    bool hasEnded() const { return ended_; }
    double currentTime() const;

    // AirPlay.
    bool allowsExternalPlayback() const { return allowsExternal_; }
    void setAllowsExternalPlayback(bool a) { allowsExternal_ = a; }
    bool isExternalPlaybackActive() const { return externalActive_; }
    void setExternalPlaybackActive(bool a) { externalActive_ = a; }

    // Told after every change of status, rate or end (main thread).
    void setChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }
    // Ends every playlist load under way (it fails as cancelled): quitting
    // does not wait for a stalled server.
    static void cancelAllLoads();

    // "loading", "ready", "playing", "paused", "ended", "failed" or "no video".
    std::string stateText() const;

    // Replaces the fetch (tests): called on a worker with the URL, returns
    // the status and body.
    using Fetcher = std::function<std::pair<int, std::string>(const std::string& url)>;
    static void setFetcher(Fetcher fetcher);

private:
    void startLoading(const std::optional<std::string>& url);
    void didLoad(bool ok, Playlist playlist, std::string reason);
    void scheduleEnd();
    void reachEnd();
    void changed() { if (onChange_) onChange_(); }

    std::optional<std::string> url_;
    Status status_ = Status::Idle;
    std::string failure_;
    Playlist playlist_;
    double rate_ = 0;
    bool ended_ = false;
    // Position at the last rate change and the loop time of that change.
    double position_ = 0;
    double since_ = 0;
    Cancelable endTask_;
    bool allowsExternal_ = true;
    bool externalActive_ = false;
    std::function<void()> onChange_;
};

class PlayerViewController;

class PlayerViewControllerDelegate {
public:
    virtual ~PlayerViewControllerDelegate() = default;
    virtual void playerViewControllerWillStartPictureInPicture(PlayerViewController&) {}
    virtual void playerViewControllerWillStopPictureInPicture(PlayerViewController&) {}
};

// The platform's player screen: the player's picture and its controls. Its
// view holds one status label that says what the player is doing.
class PlayerViewController : public ViewController {
public:
    std::shared_ptr<Player> player() const { return player_; }
    void setPlayer(std::shared_ptr<Player> player);
    void setPlayerDelegate(std::weak_ptr<PlayerViewControllerDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<PlayerViewControllerDelegate> playerDelegate() const { return delegate_.lock(); }
    bool isPictureInPictureActive() const { return pip_; }

    void loadView() override;
    // The status text, refreshed by the dump and by state changes.
    std::string statusText() const;
    void refreshStatus();

    // Test face: the controls' play/pause button, and picture in picture
    // started and stopped by a person.
    void simulatePlayPauseButton();
    void simulateStartPictureInPicture();
    void simulateStopPictureInPicture();

private:
    std::shared_ptr<Player> player_;
    std::weak_ptr<PlayerViewControllerDelegate> delegate_;
    std::shared_ptr<Label> status_;
    bool pip_ = false;
};

// The system's volume and route view; the route button is the AirPlay button.
class VolumeView : public View {
public:
    using View::View;
    bool showsVolumeSlider() const { return showsSlider_; }
    void setShowsVolumeSlider(bool s) { showsSlider_ = s; }
    bool showsRouteButton() const { return showsRoute_; }
    void setShowsRouteButton(bool s) { showsRoute_ = s; }
    std::shared_ptr<Image> routeButtonImage() const { return routeImage_; }
    void setRouteButtonImage(std::shared_ptr<Image> image) { routeImage_ = std::move(image); }

private:
    bool showsSlider_ = true;
    bool showsRoute_ = true;
    std::shared_ptr<Image> routeImage_;
};

} // namespace platform
