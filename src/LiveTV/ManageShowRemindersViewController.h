#pragma once

#include <memory>

#include "Platform/Core/Geometry.h"
#include "Shell/RootViewController.h"

// The list of the shopper's show reminders.
class ManageShowRemindersViewController : public RootViewController {
public:
    static std::shared_ptr<ManageShowRemindersViewController> initWithFrame(platform::Rect frame);
    platform::Rect mFrame() const { return mFrame_; }

private:
    platform::Rect mFrame_;
};
