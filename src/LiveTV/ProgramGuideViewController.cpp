#include "LiveTV/ProgramGuideViewController.h"

std::shared_ptr<ProgramGuideViewController> ProgramGuideViewController::initWithFrame(platform::Rect, bool) {
    return std::make_shared<ProgramGuideViewController>();
}
