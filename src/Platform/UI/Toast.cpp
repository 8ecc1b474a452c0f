/*
 * Records toasts with an end time on the main loop's clock and works out which are showing only
 * when asked; nothing is drawn and no timer is set.
 */
#include "Platform/UI/Toast.h"

#include "Platform/Core/RunLoop.h"
#include "Platform/UI/View.h"

namespace platform {

namespace {
std::vector<Toast::Shown>& shownList() {
    static std::vector<Toast::Shown> list;
    return list;
}
} // namespace

void Toast::show(const std::string& text, const std::shared_ptr<View>& inView, double duration) {
    shownList().push_back({text, inView, RunLoop::main().now() + duration});
}

std::vector<std::string> Toast::visible() {
    std::vector<std::string> out;
    const double now = RunLoop::main().now();
    for (const auto& t : shownList())
        if (now < t.until && !t.inView.expired()) out.push_back(t.text);
    return out;
}

// Expired toasts stay listed until reset, and the reference follows later changes to the list.
const std::vector<Toast::Shown>& Toast::history() { return shownList(); }

void Toast::reset() { shownList().clear(); }

} // namespace platform
