#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Value.h"
#include "Platform/UI/View.h"

class ProgramGuideCarouselViewDelegate {
public:
    virtual ~ProgramGuideCarouselViewDelegate() = default;
    virtual void loadSimpleProductForDict(const platform::Value& product) = 0;
};

// One titled row of product cards of a show (300 high in the guide).
class ProgramGuideCarouselView : public platform::View {
public:
    ProgramGuideCarouselView(platform::Rect frame, const std::string& title, std::vector<platform::Value> productList);
    void setDelegate(std::weak_ptr<ProgramGuideCarouselViewDelegate> d) { delegate_ = std::move(d); }
    void productTapped(std::size_t index);
    const std::vector<platform::Value>& mProductList() const { return mProductList_; }
    std::shared_ptr<platform::ScrollView> scrollView() const { return scroll_; }
    const std::string& title() const { return title_; }
    std::string className() const override { return "ProgramGuideCarouselView"; }

private:
    std::vector<platform::Value> mProductList_;
    std::weak_ptr<ProgramGuideCarouselViewDelegate> delegate_;
    std::shared_ptr<platform::ScrollView> scroll_;
    std::string title_;
};

// One upcoming airing of a show with its reminder switch.
class UpcomingShowsView : public platform::View {
public:
    UpcomingShowsView(platform::Rect frame, platform::Value dictionary);
    // Builds the row (needs the shared pointer for the switch's action).
    void build();
    static std::string returnFormattedDateForPGDetailPage(double startSeconds, const std::string& range);
    void switchChanged(bool on);
    // The switch follows the scheduled reminders again.
    void notificationsChanged();
    const platform::Value& mDictionary() const { return mDictionary_; }
    std::shared_ptr<platform::Switch> reminderSwitch() const { return switch_; }
    std::shared_ptr<platform::Label> label() const { return label_; }
    std::string className() const override { return "UpcomingShowsView"; }

private:
    platform::Value mDictionary_;
    std::shared_ptr<platform::Switch> switch_;
    std::shared_ptr<platform::Label> label_;
};

// The reminder dictionary of an upcoming airing of a show-detail answer;
// a missing value leaves its key out.
platform::Value reminderDictionaryFor(const platform::Value& airing, const std::string& channelName,
                                      const platform::Value& firstHost);

// A reminder switch turned on or off: on schedules the reminder unless one is
// set on the other channel at that start (an alert says so) or it cannot be
// scheduled; off cancels it. A change that cannot be saved is undone and
// an alert says so. Returns whether the switch stays on.
bool switchShowReminder(const platform::Value& reminder, bool on);

// The guide's alert for a day or detail answer that did not come: offline,
// the app ("KVT <deviceName> application") needs a connection; else a timeout.
void showGuideFailureAlert(const std::string& deviceName);
