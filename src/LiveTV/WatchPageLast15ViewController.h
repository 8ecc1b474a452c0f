#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"
#include "Platform/UI/ViewController.h"

// One strip of product tiles of the on-air feed: ON AIR NOW (1 product) or
// RECENTLY AIRED (25). It asks again on the heartbeat once its last answer is
// more than 60 s old, with one request at a time.
class WatchPageLast15ViewController : public platform::ViewController {
public:
    static std::shared_ptr<WatchPageLast15ViewController> initWithFrame(platform::Rect frame,
                                                                        const std::optional<std::string>& channelName,
                                                                        const std::string& numProducts);
    ~WatchPageLast15ViewController() override;

    // "%@/catalog/roa/1/%@" for "KVT", ".../4/..." for any other channel.
    static std::string feedURL(const std::optional<std::string>& channelName, const std::string& count);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void fetchProducts();
    void requestForUrl(const std::string& url, const platform::Value& answer);
    void productTapped(std::size_t index);
    void respondToHeartbeatTimerFiredNotification();

    const std::optional<std::string>& mWebPID() const { return mWebPID_; }
    const std::optional<std::string>& mChannelName() const { return mChannelName_; }
    const std::string& mNumProducts() const { return mNumProducts_; }
    const std::vector<platform::Value>& mSimpleProductList() const { return mSimpleProductList_; }
    std::shared_ptr<platform::ScrollView> mScrollView() const { return mScrollView_; }
    bool isRequestPending() const { return pending_; }
    int drawCount() const { return draws_; }

private:
    platform::Rect mFrame_;
    std::optional<double> mLastUpdate_;
    std::string mNumProducts_;
    std::shared_ptr<platform::ScrollView> mScrollView_;
    std::shared_ptr<platform::ActivityIndicatorView> mActivityIndicatorView_;
    std::optional<std::string> mWebPID_;
    std::optional<std::string> mChannelName_;
    std::vector<platform::Value> mSimpleProductList_;
    bool pending_ = false;
    int draws_ = 0;
};
