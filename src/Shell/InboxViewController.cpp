/*
 * Lists the inbox messages held by the marketing service and opens the one that is tapped. refresh
 * stores the campaigns, which the table rows then index. A tap goes to the push or the inbox
 * handler, which shows the detail screen or follows a deep link; an unread message is then marked
 * read and the list fetched again. InboxViewController hosts the list as a child screen.
 */
#include "Shell/InboxViewController.h"

#include "Analytics/LocalyticsGTM.h"
#include "Analytics/LocalyticsTagging.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Shell/DeepLinkHelper.h"

using platform::InboxCampaign;
using platform::MarketingService;

namespace {

// The first `count` characters of a UTF-8 text.
std::string firstCharacters(const std::string& text, std::size_t count) {
    std::size_t i = 0, seen = 0;
    // A byte of the form 10xxxxxx continues a character, so each pass takes one lead byte with its
    // continuation bytes and does not cut a character in two. With né, the bytes 6E C3 A9, and a
    // count of 2, i goes 0, 1, 3.
    while (i < text.size() && seen < count) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
        ++seen;
    }
    return text.substr(0, i);
}

std::size_t characterCount(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace

// ---- The message list ----------------------------------------------------------

LLKVTMessageCenterViewController::LLKVTMessageCenterViewController() {
    creativeLoadErrorView_ = std::make_shared<platform::View>();
    auto label = std::make_shared<platform::Label>(platform::Rect{0, 0, 320, 44});
    label->setText("This message could not be loaded.");
    creativeLoadErrorView_->addSubview(label);
}

void LLKVTMessageCenterViewController::viewDidLoad() { refresh(); }

void LLKVTMessageCenterViewController::refresh() {
    campaigns_ = MarketingService::shared().inboxCampaigns();
    if (auto table = tableView()) table->reloadData();
}

long LLKVTMessageCenterViewController::numberOfRows(platform::TableView&, long) {
    return static_cast<long>(campaigns_.size());
}

std::shared_ptr<platform::TableViewCell> LLKVTMessageCenterViewController::cellForRow(platform::TableView& table,
                                                                                    const platform::IndexPath& ip) {
    auto cell = table.dequeueReusableCell("Campaign");
    if (!cell) cell = std::make_shared<platform::TableViewCell>(platform::TableViewCell::Style::Subtitle, "Campaign");
    if (auto campaign = campaignForRowAtIndexPath(ip)) {
        cell->textLabel()->setText(campaign->title);
        // Set for read messages too, because a reused cell may still carry the bold font of an
        // unread one.
        cell->textLabel()->setFont(campaign->read ? platform::Font::systemFont(17) : platform::Font::boldSystemFont(17));
        if (cell->detailTextLabel()) cell->detailTextLabel()->setText(campaign->summary);
    }
    return cell;
}

// Returns a copy, so didSelectRow can go on using the campaign even if campaigns_ is replaced
// meanwhile. A row outside the list gives nullopt.
std::optional<InboxCampaign> LLKVTMessageCenterViewController::campaignForRowAtIndexPath(const platform::IndexPath& ip) const {
    if (ip.section != 0 || ip.row < 0 || static_cast<std::size_t>(ip.row) >= campaigns_.size()) return std::nullopt;
    return campaigns_[static_cast<std::size_t>(ip.row)];
}

void LLKVTMessageCenterViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& ip) {
    auto campaign = campaignForRowAtIndexPath(ip);
    if (!campaign) return;
    // Opening a screen or a link may release this one, and refresh still needs its members below.
    auto keep = shared_from_this();
    if (campaign->kind == InboxCampaign::Kind::Push) didSelectPushCampaign(*campaign);
    else didSelectInboxCampaign(*campaign);
    table.deselectRow(ip, true);
    // Runs after the handlers and only for an unread message, so opening a read one does not fetch
    // the list again.
    if (!campaign->read) {
        MarketingService::shared().setInboxCampaignRead(campaign->campaignId, true);
        refresh();
    }
}

void LLKVTMessageCenterViewController::didSelectPushCampaign(const InboxCampaign& campaign) {
    if (campaign.deepLinkURL && !campaign.deepLinkURL->empty()) {
        const std::string campaignId = std::to_string(static_cast<long>(campaign.campaignId));
        std::string title = campaign.title;
        // Titles of 22 characters or more are cut to 20; one of 21 is tagged whole.
        if (characterCount(title) >= 22) title = firstCharacters(title, 20);
        LocalyticsTagging::tagPushInboxMessageClicked(title);
        LocalyticsGTM::inboxReadWithOutCreative(campaignId);
        // deepLinkURL only decided the branch; the address that is opened is looked up by campaign
        // id in handleDeepLink.
        handleDeepLink(campaign);
        return;
    }
    LocalyticsGTM::inboxReadWithCreative();
    if (auto nav = navigationController())
        nav->pushViewController(std::make_shared<MarketingCampaignDetailViewController>(campaign), true);
}

// A creative id leads to the detail screen; without one the deeplink attribute is followed. The
// click is tagged even when that attribute is missing or not a string.
void LLKVTMessageCenterViewController::didSelectInboxCampaign(const InboxCampaign& campaign) {
    if (campaign.creativeId && !campaign.creativeId->empty()) {
        LocalyticsGTM::inboxReadWithCreative();
        auto detail = std::make_shared<MarketingCampaignDetailViewController>(campaign);
        detail->setCreativeLoadErrorView(creativeLoadErrorView_);
        if (auto nav = navigationController()) nav->pushViewController(detail, true);
        return;
    }
    const std::string campaignId = std::to_string(static_cast<long>(campaign.campaignId));
    LocalyticsTagging::tagInboxMessageClicked(campaign.title, campaignId);
    LocalyticsGTM::inboxReadWithOutCreative(campaignId);
    auto link = campaign.attributes.objectOrNilForKey("deeplink");
    if (link.isString() && !link.asString().empty()) DeepLinkHelper::handleDeepLink(link.asString());
}

// Hands the link to the application delegate's openURL, whereas an inbox campaign's deeplink
// attribute goes to DeepLinkHelper. With no link or no delegate nothing opens.
void LLKVTMessageCenterViewController::handleDeepLink(const InboxCampaign& campaign) {
    auto url = MarketingService::shared().inboxCampaignDeepLink(campaign.campaignId);
    if (!url || url->empty()) return;
    auto& application = platform::Application::shared();
    if (auto delegate = application.delegate()) delegate->openURL(application, *url, "", platform::Value());
}

// ---- The host ---------------------------------------------------------------------

void InboxViewController::viewDidLoad() {
    RootViewController::viewDidLoad();
    messageCenter_ = std::make_shared<LLKVTMessageCenterViewController>();
    addChildViewController(messageCenter_);
    auto list = messageCenter_->view();
    list->setFrame(view()->bounds());
    list->setAutoresizingMask(platform::Autoresizing::FlexibleWidth | platform::Autoresizing::FlexibleHeight);
    view()->addSubview(list);
}
