#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"
#include "Platform/UI/Overlays.h"
#include "Platform/UI/TableView.h"

class WatchPageProgramGuidePopoverViewControllerDelegate {
public:
    virtual ~WatchPageProgramGuidePopoverViewControllerDelegate() = default;
    virtual void shouldDismissWatchPageProgramGuidePopoverViewController() = 0;
};

// Shared by the guide strip and its popover.
namespace watchguide {
// The host of a schedule entry (the first of a list); nil without one.
platform::Value hostOf(const platform::Value& entry);
// The image name of a host picture: the last path part of its ThumbnailPath without ".jpg".
std::string hostImageName(const platform::Value& host);
std::string hostLine(const platform::Value& host);
// The day schedule and show detail addresses for today (device zone).
std::string dayScheduleURL(const std::optional<std::string>& channelName);
std::string showDetailURL(const std::optional<std::string>& channelName, const platform::Value& entry);
} // namespace watchguide

// The popover of one show of the guide strip: title, host and its products.
class WatchPageProgramGuidePopoverViewController : public platform::ViewController,
                                                   public platform::TableViewDataSource,
                                                   public platform::TableViewDelegate {
public:
    static std::shared_ptr<WatchPageProgramGuidePopoverViewController> initWithTVScheduleDict(
        const platform::Value& entry, const std::optional<std::string>& channelName);

    void setDelegate(std::weak_ptr<WatchPageProgramGuidePopoverViewControllerDelegate> d) { delegate_ = std::move(d); }
    void viewDidLoad() override;
    void requestForUrl(const std::string& url, const platform::Value& answer);

    long numberOfRows(platform::TableView&, long) override { return static_cast<long>(mProductList_.size()); }
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 100; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    std::shared_ptr<platform::TableView> mTableView() const { return mTableView_; }
    const std::vector<platform::Value>& mProductList() const { return mProductList_; }
    const platform::Value& mTVScheduleDict() const { return mTVScheduleDict_; }

private:
    std::shared_ptr<platform::TableView> mTableView_;
    std::weak_ptr<WatchPageProgramGuidePopoverViewControllerDelegate> delegate_;
    std::optional<std::string> mChannelName_;
    std::vector<platform::Value> mProductList_;
    platform::Value mTVScheduleDict_;
};

// The PROGRAM GUIDE tab of the landscape bar: today's shows of the channel as
// tiles, scrolled to the show on air; a tile opens the show's popover.
class WatchPageProgramGuideViewController : public platform::ViewController,
                                            public platform::PopoverControllerDelegate,
                                            public WatchPageProgramGuidePopoverViewControllerDelegate {
public:
    static std::shared_ptr<WatchPageProgramGuideViewController> initWithFrame(platform::Rect frame,
                                                                              const std::optional<std::string>& channelName);
    void loadView() override;
    void viewDidLoad() override;
    void requestForUrl(const std::string& url, const platform::Value& answer);
    void showTapped(std::size_t index);
    void shouldDismissWatchPageProgramGuidePopoverViewController() override;
    void popoverControllerDidDismissPopover(platform::PopoverController&) override;

    const std::optional<std::string>& mChannelName() const { return mChannelName_; }
    const std::vector<platform::Value>& mTVScheduleList() const { return mTVScheduleList_; }
    std::shared_ptr<platform::ScrollView> mScrollView() const { return mScrollView_; }
    std::shared_ptr<platform::PopoverController> mPopoverController() const { return mPopoverController_; }
    std::size_t onAirIndex() const { return onAir_; }

    // The first entry whose start and end enclose the moment; 0 when none does.
    static std::size_t onAirIndexOf(const std::vector<platform::Value>& schedule, std::chrono::system_clock::time_point now);

private:
    platform::Rect mFrame_;
    std::shared_ptr<platform::ScrollView> mScrollView_;
    std::shared_ptr<platform::PopoverController> mPopoverController_;
    std::shared_ptr<platform::ActivityIndicatorView> mActivityIndicatorView_;
    std::optional<std::string> mChannelName_;
    std::vector<platform::Value> mTVScheduleList_;
    std::size_t onAir_ = 0;
};
