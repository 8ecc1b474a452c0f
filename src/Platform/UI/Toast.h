#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

class View;

// A short message laid over a view that fades away by itself.
class Toast {
public:
    static constexpr double kDefaultDuration = 2.0;
    struct Shown {
        std::string text;
        std::weak_ptr<View> inView;
        double until = 0; // on the main loop's clock
    };

    static void show(const std::string& text, const std::shared_ptr<View>& inView, double duration = kDefaultDuration);
    // Texts on screen now.
    static std::vector<std::string> visible();
    static const std::vector<Shown>& history();
    static void reset();
};

} // namespace platform
