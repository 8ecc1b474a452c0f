#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"
#include "Platform/UI/TableView.h"

// The portrait list of the channel's products under the live player: the
// product on air under " On Air Now", the others under " Items Recently
// Aired". It asks again on the heartbeat once its last answer is more than
// 60 s old, with one request at a time, and caches new product images.
class WatchPageChatPortraitViewController : public platform::ViewController,
                                            public platform::TableViewDataSource,
                                            public platform::TableViewDelegate {
public:
    static std::shared_ptr<WatchPageChatPortraitViewController> initWithFrame(platform::Rect frame,
                                                                              const std::optional<std::string>& channelName);
    ~WatchPageChatPortraitViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void fetchProducts();
    void connectionDidFinishWithDictionary(const platform::Value& answer);
    void productTapped(const platform::Value& product);
    void respondToHeartbeatTimerFiredNotification();

    long numberOfRows(platform::TableView&, long) override { return static_cast<long>(mProductList_.size()); }
    double heightForRow(platform::TableView&, const platform::IndexPath& ip) override { return ip.row < 2 ? 150 : 120; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;

    platform::Rect mFrame() const { return mFrame_; }
    const std::optional<std::string>& mChannelName() const { return mChannelName_; }
    const std::optional<std::string>& mWebPid() const { return mWebPid_; }
    const std::vector<platform::Value>& mProductList() const { return mProductList_; }
    std::shared_ptr<platform::TableView> mTableView() const { return mTableView_; }
    bool isRequestPending() const { return pending_; }

    // Row view tags.
    enum Tag : long { kProduct = 1, kName = 2, kPrice = 3, kSale = 4, kWas = 5, kStrike = 6, kInstalment = 7, kBadge = 8,
                      kStars = 10, kReviews = 11, kImage = 13 };

private:
    platform::Rect mFrame_;
    std::optional<double> mLastUpdate_;
    std::shared_ptr<platform::TableView> mTableView_;
    std::optional<std::string> mWebPid_;
    std::optional<std::string> mChannelName_;
    std::vector<platform::Value> mProductList_;
    bool pending_ = false;
};
