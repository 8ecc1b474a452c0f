/*
 * Keeps one process-wide menu whose items are worked out from its target on demand, not stored.
 * Showing, listing and choosing each lock the weakly held target anew, so a target that has gone
 * away yields no items and no action.
 */
#include "Platform/UI/EditMenu.h"

#include <utility>

namespace platform {

namespace {

// Title and selector of the standard actions, in menu order.
const std::pair<const char*, const char*> kStandardActions[] = {
    {"Cut", "cut:"}, {"Copy", "copy:"}, {"Paste", "paste:"}, {"Select", "select:"}, {"Select All", "selectAll:"}};

} // namespace

EditMenu& EditMenu::shared() {
    static EditMenu menu;
    return menu;
}

void EditMenu::setTargetRect(Rect rect, std::weak_ptr<View> inView) {
    rect_ = rect;
    view_ = std::move(inView);
}

void EditMenu::setMenuVisible(bool visible, std::weak_ptr<EditMenuTarget> target, bool) {
    target_ = std::move(target);
    auto t = target_.lock();
    // The target is stored before this test because visibleItems() reads target_, not the
    // argument.
    visible_ = visible && t && t->canBecomeFirstResponder() && !visibleItems().empty();
}

std::vector<std::string> EditMenu::visibleItems() const {
    std::vector<std::string> out;
    auto t = target_.lock();
    if (!t) return out;
    for (const auto& [title, action] : kStandardActions)
        if (t->canPerformAction(action)) out.push_back(title);
    return out;
}

bool EditMenu::simulateChoose(const std::string& title) {
    if (!visible_) return false;
    auto t = target_.lock();
    if (!t) return false;
    for (const auto& [name, action] : kStandardActions) {
        if (title != name || !t->canPerformAction(action)) continue;
        // Hidden before the action runs, so an action that shows the menu again is not undone.
        visible_ = false;
        t->performAction(action);
        return true;
    }
    return false;
}

void EditMenu::reset() {
    visible_ = false;
    rect_ = {};
    view_.reset();
    target_.reset();
}

} // namespace platform
