/*
 * Provides the recorded-shows part of the watch page: a bar placed under the player and the tile
 * lists it holds. One list of entries is handed to the bar, which has a view controller for the
 * single entry on air and another for the whole playlist. A tapped tile leads to a two-row menu in
 * a popover, and the choice comes back to the tile list through the menu's delegate interface.
 * Ownership runs downwards, from bar to lists to popover and menu, while the links back up are
 * weak pointers.
 */
#pragma once

#include <memory>
#include <vector>

#include "Platform/Core/Value.h"
#include "Platform/UI/Overlays.h"
#include "Platform/UI/TableView.h"

// The declaration alone is enough here, because std::weak_ptr may refer to an incomplete type.
class WatchViewController;

// Neither callback carries an entry, so whoever implements this must remember for which tile the
// menu was opened.
class WatchPageVODMenuViewControllerDelegate {
public:
    virtual ~WatchPageVODMenuViewControllerDelegate() = default;
    virtual void didSelectShop() = 0;
    virtual void didSelectWatch() = 0;
};

// WATCH / SHOP for a tile of the playlist.
class WatchPageVODMenuViewController : public platform::TableViewController {
public:
    WatchPageVODMenuViewController() : TableViewController(platform::TableView::Style::Plain) {}
    // Held weakly because the tile list is itself the delegate and owns the menu; a strong pointer
    // would keep both alive for ever.
    void setDelegate(std::weak_ptr<WatchPageVODMenuViewControllerDelegate> d) { delegate_ = std::move(d); }
    void viewDidLoad() override;
    // The two rows match the two callbacks of the delegate; a third row would need a new callback
    // as well.
    long numberOfRows(platform::TableView&, long) override { return 2; }
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 44; }
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView&, const platform::IndexPath&) override;
    void didSelectRow(platform::TableView&, const platform::IndexPath&) override;

private:
    std::weak_ptr<WatchPageVODMenuViewControllerDelegate> delegate_;
};

// A list of recorded entries as tiles: the first one (on air) or all (playlist).
class WatchPageVODViewController : public platform::ViewController,
                                   public platform::PopoverControllerDelegate,
                                   public WatchPageVODMenuViewControllerDelegate {
public:
    // The list is taken by value, so the tiles keep their own vector whatever the caller later
    // does with its own.
    static std::shared_ptr<WatchPageVODViewController> initWithFrame(platform::Rect frame, std::vector<platform::Value> list,
                                                                      long numProducts, std::weak_ptr<WatchViewController> owner);
    ~WatchPageVODViewController() override;
    void loadView() override;
    void viewDidLoad() override;
    void productTapped(long index);
    void didSelectShop() override;
    void didSelectWatch() override;
    // Dropping the pointer when the popover is dismissed makes a null mPopoverController() mean
    // that none is open.
    void popoverControllerDidDismissPopover(platform::PopoverController&) override { mPopoverController_.reset(); }

    long mNumProducts() const { return mNumProducts_; }
    std::shared_ptr<platform::ScrollView> mScrollView() const { return mScrollView_; }
    std::shared_ptr<platform::PopoverController> mPopoverController() const { return mPopoverController_; }
    std::shared_ptr<WatchPageVODMenuViewController> menu() const { return menu_; }

private:
    platform::Rect mFrame_;
    long mNumProducts_ = 1;
    long mSelectedProductIndex_ = 0;
    std::vector<platform::Value> mSimpleProductList_;
    // Weak because the page owns the bar and the bar owns this list; a strong pointer would close
    // the circle.
    std::weak_ptr<WatchViewController> owner_;
    std::shared_ptr<platform::ScrollView> mScrollView_;
    std::shared_ptr<platform::PopoverController> mPopoverController_;
    std::shared_ptr<WatchPageVODMenuViewController> menu_;
};

// The recorded-shows bar: ON AIR NOW, PLAYLIST and a PROGRAM GUIDE that does nothing.
class WatchPageVODBottomBarViewController : public platform::ViewController {
public:
    // The page passes its own vector, which is copied into the parameter, so clearing the page's
    // list for the next department does not empty this bar. The yOffset is the player's bottom
    // edge in the page.
    static std::shared_ptr<WatchPageVODBottomBarViewController> initWithSimpleProductList(
        std::vector<platform::Value> list, double yOffset, std::weak_ptr<WatchViewController> owner);
    ~WatchPageVODBottomBarViewController() override;
    void loadView() override;
    void viewDidLoad() override;
    void onAirNowButtonPressed();
    void last15ButtonPressed();
    void guideButtonPressed() {}
    void respondToDeviceOrientationDidChangeNotification();

    double mYOffset() const { return mYOffset_; }
    // A new y offset, the view moved there.
    void moveTo(double yOffset);
    const std::vector<platform::Value>& mSimpleProductList() const { return mSimpleProductList_; }
    std::shared_ptr<WatchPageVODViewController> mOnAirNowViewController() const { return mOnAirNowViewController_; }
    std::shared_ptr<WatchPageVODViewController> mLast15ViewController() const { return mLast15ViewController_; }
    std::shared_ptr<platform::Label> mOnAirNowLabel() const { return mOnAirNowLabel_; }
    std::shared_ptr<platform::Label> mLast15Label() const { return mLast15Label_; }
    std::shared_ptr<platform::Label> mGuideLabel() const { return mGuideLabel_; }
    std::shared_ptr<platform::Button> mLast15Button() const { return mLast15Button_; }
    std::shared_ptr<platform::Button> mGuideButton() const { return mGuideButton_; }

private:
    // The label is a reference to the pointer, so the caption can be handed back through it
    // besides the returned button. The press argument is a member function without arguments, such
    // as last15ButtonPressed.
    std::shared_ptr<platform::Button> button(double x, const char* image, const char* caption, platform::Rect captionFrame, int lines,
                                             std::shared_ptr<platform::Label>& label, void (WatchPageVODBottomBarViewController::*press)());
    std::shared_ptr<WatchPageVODViewController> makeList(double x, long count);
    void select(const std::shared_ptr<platform::Label>& label);

    bool mIsPortrait_ = true;
    double mYOffset_ = 0;
    std::vector<platform::Value> mSimpleProductList_;
    std::weak_ptr<WatchViewController> owner_;
    std::shared_ptr<platform::View> mBackgroundView_;
    std::shared_ptr<platform::Button> mOnAirNowButton_, mLast15Button_, mGuideButton_;
    std::shared_ptr<platform::Label> mOnAirNowLabel_, mLast15Label_, mGuideLabel_;
    std::shared_ptr<WatchPageVODViewController> mOnAirNowViewController_, mLast15ViewController_;
};
