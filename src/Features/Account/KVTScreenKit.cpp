/*
 * Gives the account screens their common colours, e-mail check, phone call, layer settings and
 * small screen helpers. The functions are free and keep no state of their own: a screen passes
 * itself in, and the helper works on its view or presents an alert on it. A spinner is made first,
 * then handed to the start and stop functions, which attach and detach it. Alert answers come back
 * through the completion the caller supplies.
 */
#include "Features/Account/KVTScreenKit.h"

#include <memory>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "Features/Account/KVTConstants.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/Application.h"

using platform::AlertAction;
using platform::AlertController;
using platform::Color;

namespace KVTColors {
Color kvtBlue() { return Color::rgba(0.0, 0.7010236, 0.9032259); }
Color kvtPasswordStrengthWeak() { return Color::rgba(0.7882353, 0.03137255, 0.02745098); }
Color kvtPasswordStrengthMedium() { return Color::rgba(1.0, 0.8196078, 0.0); }
Color kvtPasswordStrengthStrong() { return Color::rgba(0.47058824, 0.8392157, 0.29411766); }
// The same colour as the strong-password bar, so a change to that one shows up here as well.
Color kvtGreen() { return kvtPasswordStrengthStrong(); }
Color kvtBackgroundGray() { return Color::rgba(0.8352941, 0.8352941, 0.8352941); }
} // namespace KVTColors

bool isValidEmail(const std::string& text) {
    // ICU's matcher backtracks without recursion, so long input is safe.
    static const char* pattern = "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}";
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
    // The matcher refers to the input string instead of copying it, so the string has to be a
    // named variable that outlives the matcher.
    std::unique_ptr<icu::RegexMatcher> matcher(
        new icu::RegexMatcher(icu::UnicodeString::fromUTF8(pattern), input, 0, status));
    // A matcher that could not be built counts as "not valid", so callers need no separate error
    // path.
    if (U_FAILURE(status)) return false;
    bool matched = matcher->matches(status);
    // ICU reports a problem met during matching, such as a reached limit, through the status; that
    // too counts as not valid.
    return U_SUCCESS(status) && matched;
}

void callToOrder() {
    std::string url = "tel://" + KVTConstants::PhoneNumber::callToOrderDial();
    platform::Application::shared().openURL(url);
}

namespace kvtview {
std::optional<Color> borderColor(const platform::View& view) { return view.borderColor(); }
void setBorderColor(platform::View& view, Color color) { view.setBorderColor(color); }
double borderWidth(const platform::View& view) { return view.borderWidth(); }
void setBorderWidth(platform::View& view, double width) { view.setBorderWidth(width); }
double cornerRadius(const platform::View& view) { return view.cornerRadius(); }
void setCornerRadius(platform::View& view, double radius) {
    view.setCornerRadius(radius);
    // Clipping follows the radius in both directions: setting it back to 0 turns clipping off,
    // even if the view had it switched on for another reason.
    view.setClipsToBounds(radius > 0);
}
} // namespace kvtview

namespace kvtscreen {

void hideKeyboard(platform::ViewController& screen) {
    // Held weakly because the view keeps the recognizer and the recognizer keeps this block; a
    // strong reference would close a circle and keep the screen alive.
    auto weak = screen.weakSelf<platform::ViewController>();
    auto tap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto s = weak.lock()) dismissKeyboard(*s);
    });
    // Lets the tap also reach the control under the finger, so a button still works while the
    // keyboard is closing.
    tap->setCancelsTouchesInView(false);
    screen.view()->addGestureRecognizer(tap);
}

void dismissKeyboard(platform::ViewController& screen) {
    auto* current = platform::Responder::current();
    // Tested before view() is used below, so that a screen whose view isn't loaded is left alone.
    if (!current || !screen.isViewLoaded()) return;
    // Only a field inside this screen loses the focus; one that belongs to another screen keeps
    // it.
    if (current != screen.view().get() && !current->isDescendantOf(*screen.view())) return;
    // Forced: the field gives up the keyboard whatever its delegate says.
    platform::Responder::set(nullptr);
}

std::shared_ptr<platform::ActivityIndicatorView> activityIndicator(platform::ViewController& screen) {
    platform::Point c = screen.view()->center();
    // The offsets put the spinner's middle 80 points above the centre. For a centre at (160, 240)
    // the origin is (128, 128), and the 64-point square has its middle at (160, 160). The position
    // is computed once and doesn't follow later layout changes.
    return std::make_shared<platform::ActivityIndicatorView>(platform::ActivityIndicatorView::Style::Gray,
                                                             platform::Rect{c.x - 32, c.y - 32 - 80, 64, 64});
}

void activityIndicatorStartAnimating(platform::ViewController& screen,
                                     const std::shared_ptr<platform::ActivityIndicatorView>& spinner) {
    if (!spinner) return;
    // Attached only for the time it spins. The stop function takes it out again, so the same
    // spinner can be started anew.
    screen.view()->addSubview(spinner);
    spinner->startAnimating();
}

void activityIndicatorStopAnimating(const std::shared_ptr<platform::ActivityIndicatorView>& spinner) {
    if (!spinner) return;
    spinner->stopAnimating();
    spinner->removeFromSuperview();
}

void displayErrorAlert(platform::ViewController& screen, const std::string& title, const std::string& message) {
    auto alert = AlertController::make(title, message, AlertController::Style::Alert);
    alert->addAction(AlertAction::make("OK", AlertAction::Style::Default));
    screen.presentViewController(alert, true);
}

void displayAlert(platform::ViewController& screen, const std::string& title, const std::string& message,
                  const std::string& defaultButton, const std::string& cancelButton,
                  std::function<void(bool)> completion) {
    auto alert = AlertController::make(title, message, AlertController::Style::Alert);
    // Both actions hold their own copy of the completion, and what it captures lives as long as
    // they do. A completion that needs the screen should therefore hold it weakly.
    alert->addAction(AlertAction::make(defaultButton, AlertAction::Style::Default, [completion](AlertAction&) {
        if (completion) completion(true);
    }));
    alert->addAction(AlertAction::make(cancelButton, AlertAction::Style::Cancel, [completion](AlertAction&) {
        if (completion) completion(false);
    }));
    screen.presentViewController(alert, true);
}

void displayCustomAlert(platform::ViewController& screen, const std::string& title, const std::string& message,
                        const std::string& buttonTitle, std::function<void(bool)> completion) {
    auto alert = AlertController::make(title, message, AlertController::Style::Alert);
    // With a single button the completion is only ever given true.
    alert->addAction(AlertAction::make(buttonTitle, AlertAction::Style::Default, [completion](AlertAction&) {
        if (completion) completion(true);
    }));
    screen.presentViewController(alert, true);
}

} // namespace kvtscreen
