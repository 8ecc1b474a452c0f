/*
 * Gives three kinds of alert, two older ones that report to a delegate and a newer one that runs
 * action handlers, a common face: a kind, texts, button titles and a cancel index. A shared list
 * keeps the alerts on screen and a history of what was shown, and taps reach an alert through that
 * same face, so code acting as the person needs no knowledge of the concrete class. The older
 * kinds hold their delegate weakly, while the list and the newer kind's actions are held by shared
 * pointers. Button positions are signed numbers, with -1 as the starting value where no button is
 * known.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/ViewController.h"

namespace platform {

// What every kind of alert shows a person: a title, a message and buttons in
// the platform's button index order.
class AlertPresentable {
public:
    // AlertController stands for both of that class's styles, so the kind alone does not tell its
    // sheets from its alerts.
    enum class Kind { AlertView, ActionSheet, AlertController };
    virtual ~AlertPresentable() = default;
    virtual Kind alertKind() const = 0;
    virtual std::string alertTitle() const = 0;
    virtual std::string alertMessage() const = 0;
    virtual std::vector<std::string> buttonTitles() const = 0;
    // Can be negative: the older kinds start from -1, so test the value before using it as an
    // index into buttonTitles().
    virtual long cancelIndex() const = 0;
    // A person taps the button at the index.
    virtual void tapButtonAtIndex(long index) = 0;
};

// The one place where shown alerts are listed and tapped.
class AlertCenter {
public:
    // Holds copies of the texts and no pointer to the alert, so an entry stays readable after the
    // alert is gone and does not follow a later setTitle().
    struct Shown {
        AlertPresentable::Kind kind;
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
    };

    static AlertCenter& shared();

    // On screen now, oldest first; the last one is in front.
    std::vector<std::shared_ptr<AlertPresentable>> visible() const { return visible_; }
    // The empty test comes first because back() on an empty vector is undefined. The result shares
    // ownership, so the alert outlives its removal from the list for as long as the caller holds
    // it.
    std::shared_ptr<AlertPresentable> top() const { return visible_.empty() ? nullptr : visible_.back(); }
    // A person taps a button of the front alert; false when there is none.
    bool tapButton(long index);
    bool tapButton(const std::string& title);
    // Everything shown since the last clear, in order.
    const std::vector<Shown>& history() const { return history_; }
    void clear();

    // Called by the alert kinds themselves.
    void didShow(const std::shared_ptr<AlertPresentable>& alert);
    // A plain pointer is enough to identify an alert by its address. The list may hold the last
    // shared pointer to it, so a caller that goes on using the alert afterwards needs a reference
    // of its own.
    void didHide(const AlertPresentable* alert);

private:
    std::vector<std::shared_ptr<AlertPresentable>> visible_;
    // Handed out by reference, unlike visible_, which is copied. Showing another alert can
    // reallocate the vector, so do not hold on to a reference to an entry across that.
    std::vector<Shown> history_;
};

// ---------------------------------------------------------------------------

class AlertView;

// The bodies are empty, so a delegate overrides just the calls it wants. The alert comes along as
// an argument, which lets one delegate serve several alerts and tell them apart, for instance by
// tag().
class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void clickedButtonAtIndex(AlertView&, long index) {}
    virtual void willDismissWithButtonIndex(AlertView&, long index) {}
    virtual void didDismissWithButtonIndex(AlertView&, long index) {}
};

// The older alert: the cancel button has index 0, the others follow.
class AlertView : public AlertPresentable, public std::enable_shared_from_this<AlertView> {
public:
    enum class Style { Default, SecureTextInput, PlainTextInput, LoginAndPasswordInput };

    // The delegate is taken as a weak pointer, so the alert does not keep it alive: someone else
    // must own it for as long as the calls are wanted.
    AlertView(std::string title, std::string message, std::weak_ptr<AlertViewDelegate> delegate,
              std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles = {});

    const std::string& title() const { return title_; }
    void setTitle(std::string t) { title_ = std::move(t); }
    const std::string& message() const { return message_; }
    void setMessage(std::string m) { message_ = std::move(m); }
    // Null when no delegate was set or its owner has let it go, so test the result. While held, it
    // keeps the delegate alive through a call.
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }
    long addButtonWithTitle(std::string title);
    // Cast to a signed type so that it compares cleanly with button indices, which may be -1.
    long numberOfButtons() const { return static_cast<long>(buttons_.size()); }
    std::string buttonTitleAtIndex(long index) const;
    long cancelButtonIndex() const { return cancel_; }
    // Stored without a check against the button count, so the caller keeps it between 0 and
    // numberOfButtons() - 1, or at -1 for none.
    void setCancelButtonIndex(long i) { cancel_ = i; }
    long tag() const { return tag_; }
    void setTag(long t) { tag_ = t; }
    Style alertViewStyle() const { return style_; }
    void setAlertViewStyle(Style s);
    // With two fields, 0 and 1 return a field and 2 returns null. A negative argument turns into a
    // huge unsigned number and gives null as well.
    std::shared_ptr<TextField> textFieldAtIndex(std::size_t i) const { return i < fields_.size() ? fields_[i] : nullptr; }

    // The alert list takes a shared pointer, so create the alert with make_shared; one on the
    // stack has no such pointer to give.
    void show();
    bool isVisible() const { return visible_; }
    // Dismissal from code: only the will/did dismissal calls.
    void dismissWithClickedButtonIndex(long index, bool animated);

    Kind alertKind() const override { return Kind::AlertView; }
    std::string alertTitle() const override { return title_; }
    std::string alertMessage() const override { return message_; }
    std::vector<std::string> buttonTitles() const override { return buttons_; }
    long cancelIndex() const override { return cancel_; }
    void tapButtonAtIndex(long index) override;

private:
    std::string title_, message_;
    std::weak_ptr<AlertViewDelegate> delegate_;
    std::vector<std::string> buttons_;
    // Starts at -1 because 0 is a real button index and could not also mean that there is no
    // cancel button.
    long cancel_ = -1;
    long tag_ = 0;
    Style style_ = Style::Default;
    std::vector<std::shared_ptr<TextField>> fields_;
    bool visible_ = false;
};

class ActionSheet;

// The method names match those of AlertViewDelegate but take an ActionSheet, so one class can
// inherit both interfaces and override each set separately.
class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void clickedButtonAtIndex(ActionSheet&, long index) {}
    virtual void willDismissWithButtonIndex(ActionSheet&, long index) {}
    virtual void didDismissWithButtonIndex(ActionSheet&, long index) {}
};

// The older action sheet: the destructive button first, then the others,
// then the cancel button.
class ActionSheet : public AlertPresentable, public std::enable_shared_from_this<ActionSheet> {
public:
    // The cancel title is passed before the destructive one, the reverse of their button order. By
    // the order given above, a destructive Delete, others Copy and Move, and a cancel title take
    // indices 0, 1, 2 and 3.
    ActionSheet(std::string title, std::weak_ptr<ActionSheetDelegate> delegate, std::optional<std::string> cancelButtonTitle,
                std::optional<std::string> destructiveButtonTitle, std::vector<std::string> otherButtonTitles = {});

    const std::string& title() const { return title_; }
    long addButtonWithTitle(std::string title);
    long numberOfButtons() const { return static_cast<long>(buttons_.size()); }
    std::string buttonTitleAtIndex(long index) const;
    long cancelButtonIndex() const { return cancel_; }
    long destructiveButtonIndex() const { return destructive_; }
    long firstOtherButtonIndex() const { return firstOther_; }
    long tag() const { return tag_; }
    void setTag(long t) { tag_ = t; }

    void showInView(const std::shared_ptr<View>& view);
    void showFromRect(Rect rect, const std::shared_ptr<View>& view, bool animated);
    bool isVisible() const { return visible_; }
    void dismissWithClickedButtonIndex(long index, bool animated);
    // A person taps outside the sheet (a popover on a tablet): it cancels.
    void simulateTapOutside();

    Kind alertKind() const override { return Kind::ActionSheet; }
    std::string alertTitle() const override { return title_; }
    // A sheet has no message of its own; the empty string is there to satisfy the shared
    // interface.
    std::string alertMessage() const override { return {}; }
    std::vector<std::string> buttonTitles() const override { return buttons_; }
    long cancelIndex() const override { return cancel_; }
    void tapButtonAtIndex(long index) override;

private:
    void show();
    std::string title_;
    std::weak_ptr<ActionSheetDelegate> delegate_;
    std::vector<std::string> buttons_;
    // Each starts at -1, an index no button can have, so a caller can test for each button
    // separately.
    long cancel_ = -1, destructive_ = -1, firstOther_ = -1;
    long tag_ = 0;
    bool visible_ = false;
};

// ---------------------------------------------------------------------------

class AlertAction {
public:
    enum class Style { Default, Cancel, Destructive };
    using Handler = std::function<void(AlertAction&)>;
    AlertAction(std::string title, Style style, Handler handler = {})
        : title_(std::move(title)), style_(style), handler_(std::move(handler)) {}
    static std::shared_ptr<AlertAction> make(std::string title, Style style, Handler handler = {}) {
        return std::make_shared<AlertAction>(std::move(title), style, std::move(handler));
    }
    const std::string& title() const { return title_; }
    Style style() const { return style_; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }

private:
    // The handler has no accessor, so this friendship is what lets the controller run it when its
    // button is tapped.
    friend class AlertController;
    std::string title_;
    Style style_;
    // May be empty, as it is by default. Calling an empty std::function throws, so test it before
    // the call.
    Handler handler_;
    bool enabled_ = true;
};

// The newer alert or action sheet, a screen presented modally. Buttons are
// indexed in the order their actions were added.
class AlertController : public ViewController, public AlertPresentable {
public:
    enum class Style { ActionSheet, Alert };
    // The title is kept by the ViewController base, so it is set in the body and alertTitle()
    // reads it back from there.
    AlertController(std::string title, std::string message, Style style)
        : message_(std::move(message)), style_(style) { setTitle(std::move(title)); }
    static std::shared_ptr<AlertController> make(std::string title, std::string message, Style style) {
        return std::make_shared<AlertController>(std::move(title), std::move(message), style);
    }

    const std::string& message() const { return message_; }
    void setMessage(std::string m) { message_ = std::move(m); }
    Style preferredStyle() const { return style_; }
    void addAction(std::shared_ptr<AlertAction> action);
    const std::vector<std::shared_ptr<AlertAction>>& actions() const { return actions_; }
    void addTextField(const std::function<void(TextField&)>& configure = {});
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return fields_; }

    Kind alertKind() const override { return Kind::AlertController; }
    std::string alertTitle() const override { return title(); }
    std::string alertMessage() const override { return message_; }
    std::vector<std::string> buttonTitles() const override;
    // No index is stored, unlike in the older kinds; a cancel button is marked by its action's
    // Cancel style.
    long cancelIndex() const override;
    // Dismisses the controller, then runs the action's handler.
    void tapButtonAtIndex(long index) override;
    // An alert is shown over the current screen, whatever its style says.
    bool coversPresenter() const override { return false; }

protected:
    // There is no show() in this kind: it appears by being presented as a screen, and these two
    // hooks are where it learns that this began or ended.
    void presentationDidBegin() override;
    void presentationDidEnd() override;

private:
    std::string message_;
    Style style_;
    // The controller owns its actions and they own their handlers, so a handler that captures a
    // shared pointer to the controller forms a cycle that keeps all of them alive.
    std::vector<std::shared_ptr<AlertAction>> actions_;
    std::vector<std::shared_ptr<TextField>> fields_;
};

} // namespace platform
