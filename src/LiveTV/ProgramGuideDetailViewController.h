/*
 * Declares a tappable product carousel and a show-detail screen that acts as the carousel's
 * delegate. The screen is reached through factories returning shared_ptr, which the weak delegate
 * link needs. Answers of the two requests come in as platform::Value through separate handlers,
 * and the products are kept in one list per group. The same screen is data source and delegate of
 * its table, so row counts, heights, cells and taps are all answered here. Everything else is
 * read-only access to state the screen keeps.
 */
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"
#include "Platform/UI/TableView.h"
#include "Shell/RootViewController.h"

// Implemented by whoever wants a carousel's taps. Both calls pass the tapped data itself rather
// than a view or an index, so the receiver needs no access to the carousel.
class CarouselViewDelegate {
public:
    virtual ~CarouselViewDelegate() = default;
    virtual void carouselImageTappedWithDict(const platform::Value& product) = 0;
    virtual void carouselHeaderTappedWithDict(const platform::Value& dict) = 0;
};

// A rounded card of a titled row of product images: the header (title and a
// chevron) and every image report their taps to the delegate.
class CarouselView : public platform::View {
public:
    // Wraps the title and the list into {"Title", "ProductList"}.
    CarouselView(platform::Rect frame, const std::vector<platform::Value>& list, const std::string& title,
                 platform::Color background, platform::Color text);
    // dict: "Title", "ProductList", and optionally "TitleFontSize" and "BriefNumber".
    CarouselView(platform::Rect frame, platform::Value dict, platform::Color background, platform::Color text);
    void layoutViewWithDict(const platform::Value& dict, platform::Color background, platform::Color text);

    void productImageTapped(std::size_t index);
    void carouselHeaderTapped();
    // Held weakly because a screen that owns its carousels and is also their delegate would
    // otherwise form a cycle, and neither side would be freed.
    void setDelegate(std::weak_ptr<CarouselViewDelegate> d) { delegate_ = std::move(d); }
    // The delegate may be gone by the time this is used, so lock the result and test it first.
    std::weak_ptr<CarouselViewDelegate> delegate() const { return delegate_; }

    // A reference into the carousel: copy the value if it has to outlive the view.
    const platform::Value& dict() const { return dict_; }
    std::shared_ptr<platform::Label> titleLabel() const { return titleLabel_; }
    std::shared_ptr<platform::Button> debugButton() const { return debugButton_; }
    std::shared_ptr<platform::ScrollView> scrollView() const { return scroll_; }
    std::string className() const override { return "CarouselView"; }

private:
    platform::Value dict_;
    std::vector<platform::Value> products_;
    std::weak_ptr<CarouselViewDelegate> delegate_;
    std::shared_ptr<platform::Label> titleLabel_;
    std::shared_ptr<platform::Button> debugButton_;
    std::shared_ptr<platform::ScrollView> scroll_;
};

// The phone-style show-detail screen: one show of a channel with its hosts,
// upcoming airings (each with a reminder switch), the products in the show
// and what the hosts, guests and model wear and what is on the set.
class ProgramGuideDetailViewController : public RootViewController,
                                         public platform::TableViewDataSource,
                                         public platform::TableViewDelegate,
                                         public CarouselViewDelegate {
public:
    using Date = std::chrono::system_clock::time_point;

    // The main screen less 113 points of height; channel "1", today.
    static std::shared_ptr<ProgramGuideDetailViewController> init();
    static std::shared_ptr<ProgramGuideDetailViewController> initWithFrame(platform::Rect frame);
    static std::shared_ptr<ProgramGuideDetailViewController> initWithFrame(platform::Rect frame, const std::string& channel,
                                                                           Date date, const platform::Value& tvScheduleDict,
                                                                           const std::string& title);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void requestForScheduleConnection(const platform::Value& answer);
    void requestForDetailConnection(const platform::Value& answer);
    void layoutViewWithDict(const platform::Value& answer);
    std::shared_ptr<CarouselView> createCarouselViewWithList(const std::vector<platform::Value>& list, const std::string& title,
                                                             double y, platform::Color color);
    // Header taps do nothing on this screen. The empty body is still needed, since the interface
    // method is pure virtual and the class could not be created without it.
    void carouselHeaderTappedWithDict(const platform::Value&) override {}
    void carouselImageTappedWithDict(const platform::Value& product) override;

    long numberOfRows(platform::TableView&, long) override;
    // Row 0 is a low row of 30 points and the others are 120, whatever the section. A section of
    // five rows is therefore 30 + 4 * 120 = 510 points high.
    double heightForRow(platform::TableView&, const platform::IndexPath& ip) override { return ip.row == 0 ? 30 : 120; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    // The airing is given by position, as in reminderFor, not by its dictionary.
    void switchChanged(std::size_t airing, bool on);

    // "<browse>/show/detail/<channel>/<offset>/<yyyy-MM-dd of day>/<start hour of entry>".
    static std::string detailURL(const std::string& channel, Date day, const platform::Value& entry);
    // Only "1" reads as "KVT"; any other channel string, "4" for example, reads as "KVT2".
    std::string channelName() const { return mChannel_ == "1" ? "KVT" : "KVT2"; }

    platform::Rect mFrame() const { return mFrame_; }
    const std::string& mChannel() const { return mChannel_; }
    Date mDate() const { return mDate_; }
    const std::string& mTitle() const { return mTitle_; }
    const platform::Value& mTVScheduleDict() const { return mTVScheduleDict_; }
    // This and the list getters below return references to the members, so a caller sees later
    // changes and must copy a list it wants to keep.
    const std::vector<platform::Value>& mSimpleProductList() const { return mSimpleProductList_; }
    const std::vector<platform::Value>& mHostProductList() const { return mHostProductList_; }
    const std::vector<platform::Value>& mGuestProductList() const { return mGuestProductList_; }
    const std::vector<platform::Value>& mModelProductList() const { return mModelProductList_; }
    const std::vector<platform::Value>& mTVSetProductList() const { return mTVSetProductList_; }
    const std::vector<platform::Value>& mTVScheduleUpComingList() const { return mTVScheduleUpComingList_; }
    std::shared_ptr<platform::View> mBackgroundView() const { return mBackgroundView_; }
    std::shared_ptr<platform::ScrollView> mScrollView() const { return mScrollView_; }
    std::shared_ptr<platform::TableView> productTable() const { return productTable_; }
    std::vector<std::shared_ptr<CarouselView>> carousels() const;
    // The vector is a copy but the switches in it are shared, so changing one changes the switch
    // on the screen.
    std::vector<std::shared_ptr<platform::Switch>> reminderSwitches() const { return switches_; }

private:
    void requestDetail(const platform::Value& entry);
    void failed();
    platform::Value reminderFor(std::size_t airing) const;

    platform::Rect mFrame_;
    std::string mChannel_ = "1";
    // Starts at the clock's epoch, not at today, until a date is assigned.
    Date mDate_;
    std::string mTitle_;
    platform::Value mTVScheduleDict_;
    // Products by group: in the show, worn by the hosts, guests and model, on the set.
    std::vector<platform::Value> mSimpleProductList_, mHostProductList_, mGuestProductList_, mModelProductList_,
        mTVSetProductList_;
    std::vector<platform::Value> mTVScheduleUpComingList_;
    platform::Value firstHost_;
    // This pointer and the view pointers after it start out null, so their getters return null
    // until the screen has assigned them.
    std::shared_ptr<platform::View> mBackgroundView_;
    std::shared_ptr<platform::ActivityIndicatorView> mActivityIndicatorView_;
    std::shared_ptr<platform::ScrollView> mScrollView_;
    std::shared_ptr<platform::TableView> productTable_;
    std::vector<std::shared_ptr<platform::Switch>> switches_;
};
