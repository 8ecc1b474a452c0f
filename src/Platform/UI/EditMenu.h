#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Geometry.h"

namespace platform {

class View;

// What the edit menu asks of the responder it acts for.
class EditMenuTarget {
public:
    virtual ~EditMenuTarget() = default;
    virtual bool canBecomeFirstResponder() { return false; }
    // Actions by their selector names, such as "copy:".
    virtual bool canPerformAction(const std::string& action) { return false; }
    virtual void performAction(const std::string& action) {}
};

// The shared edit menu (cut, copy, paste...). It shows only the standard
// actions its target can perform; with none it stays hidden.
class EditMenu {
public:
    static EditMenu& shared();

    void setTargetRect(Rect rect, std::weak_ptr<View> inView);
    // Asks the menu to show for the target (which must be able to become
    // first responder) or to hide.
    void setMenuVisible(bool visible, std::weak_ptr<EditMenuTarget> target, bool animated);
    bool isMenuVisible() const { return visible_; }
    Rect targetRect() const { return rect_; }
    // The item titles shown now ("Copy").
    std::vector<std::string> visibleItems() const;
    // A person chooses an item; false when it is not shown.
    bool simulateChoose(const std::string& title);
    void reset();

private:
    bool visible_ = false;
    Rect rect_;
    std::weak_ptr<View> view_;
    std::weak_ptr<EditMenuTarget> target_;
};

} // namespace platform
