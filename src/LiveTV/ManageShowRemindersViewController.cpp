#include "LiveTV/ManageShowRemindersViewController.h"

std::shared_ptr<ManageShowRemindersViewController> ManageShowRemindersViewController::initWithFrame(platform::Rect frame) {
    auto screen = std::make_shared<ManageShowRemindersViewController>();
    screen->mFrame_ = frame;
    return screen;
}
