/*
 * Models alerts without drawing them: AlertView, ActionSheet and AlertController report to
 * AlertCenter when they appear and go, and the center can tap their buttons by index or title. The
 * center owns each alert while it is visible and keeps a history entry for each showing. AlertView
 * and ActionSheet answer a tap through their delegate, in the order clicked, will dismiss, did
 * dismiss; AlertController asks for its dismissal first and then runs the action's handler. The
 * alerts must be owned by a shared_ptr before they are shown, because they hand themselves over
 * with shared_from_this().
 */
#include "Platform/UI/Alerts.h"

#include <algorithm>

namespace platform {

AlertCenter& AlertCenter::shared() {
    static AlertCenter center;
    return center;
}

// True means the index exists and the tap was passed on; the alert may still ignore it, as
// AlertController does for a disabled action.
bool AlertCenter::tapButton(long index) {
    auto alert = top();
    if (!alert || index < 0 || index >= static_cast<long>(alert->buttonTitles().size())) return false;
    alert->tapButtonAtIndex(index);
    return true;
}

bool AlertCenter::tapButton(const std::string& title) {
    auto alert = top();
    if (!alert) return false;
    auto buttons = alert->buttonTitles();
    // With equal titles the first button is tapped.
    auto it = std::find(buttons.begin(), buttons.end(), title);
    if (it == buttons.end()) return false;
    alert->tapButtonAtIndex(static_cast<long>(it - buttons.begin()));
    return true;
}

// Drops the center's own lists only; no alert is dismissed and no delegate is called.
void AlertCenter::clear() {
    visible_.clear();
    history_.clear();
}

void AlertCenter::didShow(const std::shared_ptr<AlertPresentable>& alert) {
    if (!alert) return;
    // Removing it first keeps an alert from being listed twice and moves one reported again to the
    // end.
    didHide(alert.get());
    visible_.push_back(alert);
    history_.push_back({alert->alertKind(), alert->alertTitle(), alert->alertMessage(), alert->buttonTitles()});
}

void AlertCenter::didHide(const AlertPresentable* alert) {
    visible_.erase(std::remove_if(visible_.begin(), visible_.end(), [&](const auto& a) { return a.get() == alert; }),
                   visible_.end());
}

// ---------------------------------------------------------------------------

AlertView::AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
                     std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(std::move(delegate)) {
    // The cancel button is added first and so takes index 0: cancel "No" with others "Yes" and
    // "Later" gives 0, 1 and 2.
    if (cancelButtonTitle) cancel_ = addButtonWithTitle(*cancelButtonTitle);
    for (auto& t : otherButtonTitles) addButtonWithTitle(std::move(t));
}

long AlertView::addButtonWithTitle(std::string title) {
    buttons_.push_back(std::move(title));
    return static_cast<long>(buttons_.size()) - 1;
}

std::string AlertView::buttonTitleAtIndex(long index) const {
    return index >= 0 && index < numberOfButtons() ? buttons_[static_cast<std::size_t>(index)] : std::string();
}

// Builds the fields anew, so text in the earlier ones is lost. Login style gets a plain field and
// then a secure one; the other non-default styles get one field, secure only for SecureTextInput.
void AlertView::setAlertViewStyle(Style s) {
    style_ = s;
    fields_.clear();
    if (s == Style::Default) return;
    auto field = std::make_shared<TextField>();
    field->setSecureTextEntry(s == Style::SecureTextInput);
    fields_.push_back(field);
    if (s == Style::LoginAndPasswordInput) {
        auto password = std::make_shared<TextField>();
        password->setSecureTextEntry(true);
        fields_.push_back(password);
    }
}

void AlertView::show() {
    if (visible_) return;
    visible_ = true;
    AlertCenter::shared().didShow(shared_from_this());
}

void AlertView::dismissWithClickedButtonIndex(long index, bool) {
    if (!visible_) return;
    // The center may hold the last owning pointer, and didHide drops it; without this the object
    // could be destroyed before the final callback.
    auto keep = shared_from_this();
    // Locked once for both callbacks, so they reach the same delegate, which cannot vanish in
    // between.
    auto d = delegate_.lock();
    if (d) d->willDismissWithButtonIndex(*this, index);
    // The alert counts as visible during the first callback and as hidden in the second, so the
    // delegate can show it again from didDismiss.
    visible_ = false;
    AlertCenter::shared().didHide(this);
    if (d) d->didDismissWithButtonIndex(*this, index);
}

void AlertView::tapButtonAtIndex(long index) {
    if (!visible_ || index < 0 || index >= numberOfButtons()) return;
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->clickedButtonAtIndex(*this, index);
    // If the delegate already dismissed the alert while handling the click, visible_ is false and
    // this call does nothing, so the dismissal is reported once.
    dismissWithClickedButtonIndex(index, true);
}

// ---------------------------------------------------------------------------

ActionSheet::ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate,
                         std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
                         std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(std::move(delegate)) {
    // Index order is destructive, others, cancel. "Delete", others "Save" and "Copy", and "Cancel"
    // get 0, 1, 2 and 3, with firstOther_ at 1; without a destructive button firstOther_ is 0.
    if (destructiveButtonTitle) destructive_ = addButtonWithTitle(*destructiveButtonTitle);
    if (!otherButtonTitles.empty()) firstOther_ = static_cast<long>(buttons_.size());
    for (auto& t : otherButtonTitles) addButtonWithTitle(std::move(t));
    if (cancelButtonTitle) cancel_ = addButtonWithTitle(*cancelButtonTitle);
}

long ActionSheet::addButtonWithTitle(std::string title) {
    buttons_.push_back(std::move(title));
    return static_cast<long>(buttons_.size()) - 1;
}

std::string ActionSheet::buttonTitleAtIndex(long index) const {
    return index >= 0 && index < numberOfButtons() ? buttons_[static_cast<std::size_t>(index)] : std::string();
}

void ActionSheet::show() {
    if (visible_) return;
    visible_ = true;
    AlertCenter::shared().didShow(shared_from_this());
}

// The view, and the rectangle in the overload below, have no effect on how the sheet is shown.
void ActionSheet::showInView(const std::shared_ptr<View>&) { show(); }
void ActionSheet::showFromRect(Rect, const std::shared_ptr<View>&, bool) { show(); }

void ActionSheet::dismissWithClickedButtonIndex(long index, bool) {
    if (!visible_) return;
    auto keep = shared_from_this();
    auto d = delegate_.lock();
    if (d) d->willDismissWithButtonIndex(*this, index);
    visible_ = false;
    AlertCenter::shared().didHide(this);
    if (d) d->didDismissWithButtonIndex(*this, index);
}

void ActionSheet::tapButtonAtIndex(long index) {
    if (!visible_ || index < 0 || index >= numberOfButtons()) return;
    // Keeps the sheet alive through a click callback that dismisses it and releases the last other
    // owner.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->clickedButtonAtIndex(*this, index);
    dismissWithClickedButtonIndex(index, true);
}

void ActionSheet::simulateTapOutside() {
    if (!visible_) return;
    // With a cancel button this is a full tap, click callback included. Without one the delegate
    // gets only the two dismissal callbacks, with index -1.
    if (cancel_ >= 0)
        tapButtonAtIndex(cancel_);
    else
        dismissWithClickedButtonIndex(-1, true);
}

// ---------------------------------------------------------------------------

void AlertController::addAction(std::shared_ptr<AlertAction> action) {
    // Null is refused here because the other methods use the stored actions without checking them.
    if (action) actions_.push_back(std::move(action));
}

void AlertController::addTextField(const std::function<void(TextField&)>& configure) {
    auto field = std::make_shared<TextField>();
    if (configure) configure(*field);
    fields_.push_back(field);
}

// Titles keep the order of actions_, so a position found here is a valid index for
// tapButtonAtIndex.
std::vector<std::string> AlertController::buttonTitles() const {
    std::vector<std::string> out;
    for (const auto& a : actions_) out.push_back(a->title());
    return out;
}

// The first action of Cancel style, or -1 if there is none.
long AlertController::cancelIndex() const {
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (actions_[i]->style() == AlertAction::Style::Cancel) return static_cast<long>(i);
    return -1;
}

void AlertController::tapButtonAtIndex(long index) {
    if (index < 0 || index >= static_cast<long>(actions_.size())) return;
    // A copy of the pointer, so the action survives until its handler returns even if actions_
    // changes meanwhile.
    auto action = actions_[static_cast<std::size_t>(index)];
    if (!action->isEnabled()) return;
    auto keep = shared_from_this();
    dismissViewController(true);
    if (action->handler_) action->handler_(*action);
}

void AlertController::presentationDidBegin() {
    // The cast shares ownership with the controller, so the center keeps it alive while listed; a
    // failed cast gives null, which didShow ignores.
    AlertCenter::shared().didShow(std::dynamic_pointer_cast<AlertPresentable>(shared_from_this()));
}

void AlertController::presentationDidEnd() { AlertCenter::shared().didHide(this); }

} // namespace platform
