/*
 * Answers questions about the device, its orientation and its phone service, and turns a view into
 * a log line or an image. Answers are read afresh from the platform's shared objects at each call;
 * only the orientation test keeps state, its last answer, which later calls may repeat.
 */
#include <atomic>
#include <cmath>
#include <cstdio>

#include "Foundation/Helpers.h"
#include "Platform/Core/Console.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/ImageContext.h"
#include "Platform/UI/ViewRendering.h"

bool Helpers::isAnIpad() { return platform::Device::current().idiom() == platform::Idiom::Tablet; }

// Truncating lets any scale from 2.0 up to just below 3.0 count; a scale of 3.0 gives false.
bool Helpers::isRetinaDisplay() { return std::trunc(platform::Device::current().scale()) == 2.0; }

std::string Helpers::returnHeaderFieldDeviceInfo() {
    return std::string(isAnIpad() ? "iPad" : "iPhone") + ":" + platform::Bundle::shortVersion();
}

bool Helpers::isPortrait(long orientation) {
    // Face up, face down and unknown say nothing about the interface: they
    // repeat the last definite answer (NO until there is one).
    static std::atomic<bool> lastAnswer{false};
    bool answer;
    switch (orientation) {
    case 1:
    case 2: answer = true; break;
    case 3:
    case 4: answer = false; break;
    case 0:
    case 5:
    case 6: answer = lastAnswer.load(); break;
    default: answer = true; break;
    }
    // Stored on every path, so 3 followed by 5 gives false twice, while 1 followed by 5 gives true
    // twice.
    lastAnswer.store(answer);
    return answer;
}

bool Helpers::checkCellService() {
    auto& app = platform::Application::shared();
    if (!app.canOpenURL("tel://")) return false;
    auto carrier = platform::Device::current().subscriberCellularProvider();
    if (!carrier || carrier->mobileNetworkCode.empty()) return false;
    return app.canOpenURL("sms:");
}

void Helpers::NSLogFrameForView(const platform::View& view) {
    const platform::Rect f = view.frame();
    char line[160];
    // snprintf stops at the buffer's size, so very large coordinates shorten the line instead of
    // overrunning it.
    std::snprintf(line, sizeof line, "%f, %f, %f, %f", f.x, f.y, f.width, f.height);
    platform::Console::log(line);
}

std::shared_ptr<platform::Image> Helpers::screenShotOfView(const platform::View& view) {
    platform::ImageContext context(view.frame().size(), false, 1.0);
    platform::renderViewInContext(view, context);
    return context.image();
}
