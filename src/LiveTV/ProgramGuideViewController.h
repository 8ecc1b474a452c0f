/*
 * Declares a programme guide screen and the channel menu it can hold in a popover. The guide
 * object is the data source and delegate for its show table and its day picker, so their choices
 * arrive as calls on that one object, which keeps the channel, day, show list and selected row as
 * shared state. Answers for a day and for a show's detail come in through separate callbacks, each
 * with a request number. The menu keeps its own copy of the reminders and reports a channel as a
 * row number.
 */
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LiveTV/ShowDetailViews.h"
#include "Platform/Core/Geometry.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Overlays.h"
#include "Platform/UI/PickerView.h"
#include "Platform/UI/TableView.h"
#include "Shell/RootViewController.h"

// Lets the menu report a choice without knowing the guide's class. The menu refers to its
// implementer weakly, so something else must own that object through a shared_ptr.
class ProgramGuideChannelMenuViewControllerDelegate {
public:
    virtual ~ProgramGuideChannelMenuViewControllerDelegate() = default;
    // A channel row (0 or 1), or -1 when the menu closed without one.
    virtual void didSelectChannel(long row) = 0;
};

// The guide's channel menu: the two channels and every scheduled reminder
// with a switch. The reminders are taken once when the menu opens; the rows,
// switches and cancellations work on that snapshot, by reminder identity.
class ProgramGuideChannelMenuViewController : public platform::TableViewController {
public:
    explicit ProgramGuideChannelMenuViewController(long selectedRow);
    // Held weakly because the guide owns the menu through a shared_ptr; a strong pointer back
    // would form a cycle and neither would be freed.
    void setDelegate(std::weak_ptr<ProgramGuideChannelMenuViewControllerDelegate> d) { delegate_ = std::move(d); }

    // The count stays two even when there are no reminders, so code that chooses by section number
    // need not allow for a missing section.
    long numberOfSections(platform::TableView&) override { return 2; }
    std::optional<std::string> titleForHeader(platform::TableView&, long section) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 60; }
    long numberOfRows(platform::TableView&, long section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void switchChanged(std::size_t row, bool on);

    const std::vector<platform::LocalNotification>& reminders() const { return reminders_; }
    const std::vector<bool>& mSelectedStateList() const { return mSelectedStateList_; }
    long mSelectedRow() const { return mSelectedRow_; }
    // The reminders of the snapshot switched off.
    std::vector<platform::LocalNotification> switchedOff() const;

private:
    // Position carries meaning here: row 0 is KVT and row 1 is KVT2, and the delegate is told the
    // row, not the name. Reordering the names changes what a reported row stands for.
    std::vector<std::string> mTableData_{"KVT", "KVT2"};
    long mSelectedRow_ = 0;
    std::vector<platform::LocalNotification> reminders_;
    std::vector<bool> mSelectedStateList_;
    std::weak_ptr<ProgramGuideChannelMenuViewControllerDelegate> delegate_;
};

// The program guide: one channel's day of shows on the left, the selected
// show's detail on the right (carousels and upcoming airings with reminder
// switches), a 13-day picker and the channel menu on top.
class ProgramGuideViewController : public RootViewController,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate,
                                   public platform::PickerViewDataSource,
                                   public platform::PickerViewDelegate,
                                   public platform::PopoverControllerDelegate,
                                   public ProgramGuideChannelMenuViewControllerDelegate,
                                   public ProgramGuideCarouselViewDelegate {
public:
    using Date = std::chrono::system_clock::time_point;

    // Both arguments are ignored (the screen fills the main screen).
    static std::shared_ptr<ProgramGuideViewController> initWithFrame(platform::Rect frame, bool shopTheShow);

    void loadView() override;
    void viewDidLoad() override;
    ~ProgramGuideViewController() override;

    // The request number travels with the answer, so a late answer for an earlier day can be told
    // from the current one by comparing it with dayRequest_.
    void pgConnection(const platform::Value& answer, unsigned request);
    void pgDetailConnection(const platform::Value& answer, unsigned request);
    void createDetailViewForDict(const platform::Value& answer);
    // Reached from a carousel card: productTapped passes on the tapped entry of the carousel's own
    // product list.
    void loadSimpleProductForDict(const platform::Value& product) override;

    // The count is read straight from mDataArray_, so the table has to be reloaded whenever that
    // list changes, or its rows and the data disagree.
    long numberOfRows(platform::TableView&, long) override { return static_cast<long>(mDataArray_.size()); }
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 120; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;
    void selectShow(long row);

    void channelButtonPressed();
    void didSelectChannel(long row) override;
    void dateButtonPressed();
    // Shares its name with the table's row count; the type of the first argument decides which one
    // is called.
    long numberOfRows(platform::PickerView&, long) override { return static_cast<long>(mDatesData_.size()); }
    std::string titleForRow(platform::PickerView&, long row, long) override;
    // Only remembers where the wheel stands. Turning it from 6 to 8 sets mSelectedDateIndex_ to 8
    // while mDateIndex_ stays 6, and no request starts from here.
    void didSelectRow(platform::PickerView&, long row, long) override { mSelectedDateIndex_ = row; }
    // Two popovers are held by this class, so the argument is what tells which one has closed.
    void popoverControllerDidDismissPopover(platform::PopoverController&) override;
    void handleRotation();

    // The 13 days of the picker: today moved by -6..+6 calendar days.
    static std::vector<Date> pickerDays(Date now);
    // Being static, it cannot read mChannel_ or mDate_; the caller must pass the channel and day
    // it wants.
    static std::string dayScheduleURL(const std::string& channel, Date day);
    static std::string showDetailURL(const std::string& channel, Date day, const platform::Value& entry);

    const std::string& mChannel() const { return mChannel_; }
    const std::string& mChannelName() const { return mChannelName_; }
    Date mDate() const { return mDate_; }
    long mDateIndex() const { return mDateIndex_; }
    long mSelectedRow() const { return mSelectedRow_; }
    const std::vector<platform::Value>& mDataArray() const { return mDataArray_; }
    std::shared_ptr<platform::TableView> mTableView() const { return mTableView_; }
    std::shared_ptr<platform::ScrollView> mDetailView() const { return mDetailView_; }
    std::shared_ptr<platform::View> mBackgroundView() const { return mBackgroundView_; }
    std::shared_ptr<platform::Label> mTitleLabel() const { return mTitleLabel_; }
    std::shared_ptr<platform::Label> mDetailTitle() const { return mDetailTitle_; }
    std::shared_ptr<platform::Label> mDetailHost() const { return mDetailHost_; }
    std::shared_ptr<platform::Label> dateLabel() const { return dateLabel_; }
    std::shared_ptr<platform::Button> mDateButton() const { return mDateButton_; }
    std::shared_ptr<platform::Button> mChannelButton() const { return mChannelButton_; }
    std::shared_ptr<platform::PopoverController> mDatePopoverController() const { return mDatePopoverController_; }
    std::shared_ptr<platform::PopoverController> mChannelPopoverController() const { return mChannelPopoverController_; }
    std::shared_ptr<ProgramGuideChannelMenuViewController> channelMenu() const { return mProgramGuideChannelMenuViewController_; }
    std::shared_ptr<platform::PickerView> picker() const { return picker_; }
    // The returned pointers share ownership, so a caller that keeps the list keeps those rows
    // alive even after the detail area drops them.
    std::vector<std::shared_ptr<UpcomingShowsView>> upcomingRows() const;
    std::vector<std::shared_ptr<ProgramGuideCarouselView>> carousels() const;

private:
    // The action is a member function without arguments, the shape of channelButtonPressed and
    // dateButtonPressed.
    std::shared_ptr<platform::View> createMenuButtonWithText(const std::string& text, bool separator, void (ProgramGuideViewController::*action)());
    void requestDay(double overlayAlpha);
    void showDay();
    void showFailureAlert();
    void colourCell(const std::shared_ptr<platform::TableViewCell>& cell, bool selected);
    void clearDetail();

    // Number and name describe the same channel, so they have to change together.
    std::string mChannel_ = "1";
    std::string mChannelName_ = "KVT";
    // Starts at the clock's epoch, so it needs a real day before a schedule URL is built from it.
    Date mDate_;
    // Index into the 13 picker days, where index i is today moved by i - 6 days: 0 is six days
    // ago, 6 is today and 12 is six days ahead.
    long mDateIndex_ = 6;
    // Starts level with mDateIndex_, so an untouched wheel stands for today as well.
    long mSelectedDateIndex_ = 6;
    std::vector<Date> mDatesData_;
    std::vector<platform::Value> mDataArray_;
    // Is 0 even while mDataArray_ is empty, so check the list's size before using it as an index.
    long mSelectedRow_ = 0;
    // Day and detail requests are numbered apart, so a new detail request leaves the day's number
    // alone. Unsigned counters wrap to 0 rather than overflow, so compare them for equality, not
    // order.
    unsigned dayRequest_ = 0, detailRequest_ = 0;

    std::shared_ptr<platform::NavigationBar> mNavigationBar_;
    std::shared_ptr<platform::View> mRightBarButtonView_;
    std::shared_ptr<platform::Button> mDateButton_, mChannelButton_;
    std::shared_ptr<platform::Label> dateLabel_, mTitleLabel_;
    std::shared_ptr<platform::View> mDateView_;
    std::shared_ptr<platform::TableView> mTableView_;
    std::shared_ptr<platform::ScrollView> mDetailView_;
    std::shared_ptr<platform::Label> mDetailCalendarMonth_, mDetailCalendarDay_, mDetailTime_, mDetailTitle_, mDetailHost_;
    std::shared_ptr<platform::View> mDetailSeparator_, mShowTimesTitle_, mShowTimesSeparator_;
    std::shared_ptr<platform::Label> mShowTimesLabel_, mRemindMeLabel_;
    std::shared_ptr<platform::View> mBackgroundView_;
    std::shared_ptr<platform::PopoverController> mDatePopoverController_, mChannelPopoverController_;
    std::shared_ptr<ProgramGuideChannelMenuViewController> mProgramGuideChannelMenuViewController_;
    std::shared_ptr<platform::PickerView> picker_;
    std::shared_ptr<platform::ImageView> mHostImageView_;
};
