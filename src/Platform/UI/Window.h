#pragma once

#include <memory>

#include "Platform/UI/ViewController.h"

namespace platform {

// The app's window: a view at the top of the tree with one root screen.
// Screens presented modally put their views above the root's.
class Window : public View {
public:
    explicit Window(Rect frame);
    Window();

    std::shared_ptr<ViewController> rootViewController() const { return root_; }
    void setRootViewController(const std::shared_ptr<ViewController>& root);
    // Becomes the application's key window and shows its root screen.
    void makeKeyAndVisible();
    bool isKeyWindow() const;
    bool isVisible() const { return visible_; }

    // Follows the main screen's bounds (after a rotation) and tells the
    // screens whose traits changed.
    void resizeToScreen();

private:
    std::shared_ptr<ViewController> root_;
    bool visible_ = false;
};

} // namespace platform
