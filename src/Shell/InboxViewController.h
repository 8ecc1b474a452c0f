#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Services/MarketingService.h"
#include "Platform/UI/TableView.h"
#include "Shell/RootViewController.h"

// The marketing service's screen for one message: a push message's text or
// an inbox campaign's creative, with the view shown when the creative fails
// to load.
class MarketingCampaignDetailViewController : public platform::ViewController {
public:
    explicit MarketingCampaignDetailViewController(platform::InboxCampaign campaign) : campaign_(std::move(campaign)) {}
    const platform::InboxCampaign& campaign() const { return campaign_; }
    std::shared_ptr<platform::View> creativeLoadErrorView() const { return creativeLoadErrorView_; }
    void setCreativeLoadErrorView(std::shared_ptr<platform::View> v) { creativeLoadErrorView_ = std::move(v); }

private:
    platform::InboxCampaign campaign_;
    std::shared_ptr<platform::View> creativeLoadErrorView_;
};

// The marketing service's message list (its campaigns, newest as the service
// keeps them), told what a tapped message does and how it is tagged.
class LLKVTMessageCenterViewController : public platform::TableViewController {
public:
    LLKVTMessageCenterViewController();

    void viewDidLoad() override;
    long numberOfRows(platform::TableView&, long section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

    std::optional<platform::InboxCampaign> campaignForRowAtIndexPath(const platform::IndexPath& ip) const;
    void didSelectPushCampaign(const platform::InboxCampaign& campaign);
    void didSelectInboxCampaign(const platform::InboxCampaign& campaign);
    // Reads the service's campaigns again.
    void refresh();

    std::shared_ptr<platform::View> creativeLoadErrorView() const { return creativeLoadErrorView_; }
    const std::vector<platform::InboxCampaign>& campaigns() const { return campaigns_; }

private:
    // The service opens a push message's deep link as the platform opens the
    // app's own URLs: through the application delegate.
    void handleDeepLink(const platform::InboxCampaign& campaign);

    std::vector<platform::InboxCampaign> campaigns_;
    std::shared_ptr<platform::View> creativeLoadErrorView_;
};

// The host of the message list, pushed on the ACCOUNT tab.
class InboxViewController : public RootViewController {
public:
    InboxViewController() = default;
    void viewDidLoad() override;
    std::shared_ptr<LLKVTMessageCenterViewController> messageCenter() const { return messageCenter_; }

private:
    std::shared_ptr<LLKVTMessageCenterViewController> messageCenter_;
};
