#pragma once

#include <memory>

#include "Platform/Core/Geometry.h"
#include "Shell/RootViewController.h"

// The program guide of both channels.
class ProgramGuideViewController : public RootViewController {
public:
    // Both arguments are ignored.
    static std::shared_ptr<ProgramGuideViewController> initWithFrame(platform::Rect frame, bool shopTheShow);
};
