#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/Alerts.h"
#include "Platform/UI/View.h"

namespace kvtviews {
class Column;
}

// What the older account screens share: their busy overlay, their tagged
// alerts and the site's keys of the older Touch ID state.
namespace olderaccount {

inline constexpr const char* kSavePassword = "SavePassword";
inline constexpr const char* kTouchIDAvailable = "TouchIDAvailable";
inline constexpr const char* kTouchIDEnabled = "TouchIDEnabled";
inline constexpr const char* kFirstTimeTouch = "firstTimeTouch";
inline constexpr const char* kTouchIDAttempts = "TouchIDAttempts";

// A black veil at half alpha with a large white spinner while a request runs.
class BusyOverlay {
public:
    void show(platform::View& over);
    void hide();
    bool isShown() const { return view_ != nullptr; }

private:
    std::shared_ptr<platform::View> view_;
};

// A tap beside the fields ends editing: the recognizer sits on the view from
// the keyboard's will-show to its will-hide. The observers are the owner's,
// removed with the owner's other observers; `endEditing` runs on a tap.
std::shared_ptr<platform::TapGestureRecognizer> endEditingOnTapBeside(const void* owner,
                                                                      const std::shared_ptr<platform::View>& view,
                                                                      std::function<void()> endEditing);

// A panel of an older form: a band across `view` from `top` down, as high as
// the rows `fill` lays into it.
std::shared_ptr<platform::View> addPanel(platform::View& view, double top,
                                         const std::function<void(kvtviews::Column&)>& fill);
// Where the next panel goes: a little below this one.
double below(const platform::View& panel);
// The older forms' panels have rounded corners (radius 5) and clip to them.
void roundPanel(platform::View& panel);

// Ends the editing of any field inside the view.
void endEditing(platform::View& view);

// Shows an older alert whose tag tells the delegate which question it was.
std::shared_ptr<platform::AlertView> showAlert(long tag, const std::string& title, const std::string& message,
                                               std::weak_ptr<platform::AlertViewDelegate> delegate,
                                               const std::string& cancel, std::vector<std::string> others = {});

// Shows an older alert whose answer runs `answered` with the button index,
// also when the screen that showed it has gone by then.
std::shared_ptr<platform::AlertView> showAlertThen(long tag, const std::string& title, const std::string& message,
                                                   const std::string& cancel, std::function<void(long)> answered);

bool present(const char* key);
bool flag(const char* key);
void setFlag(const char* key, bool value);
void remove(const char* key);
// Touch ID sign-in is on: "TouchIDAvailable" and "TouchIDEnabled" both YES.
bool touchIDOn();

// The first message of an answer's "errors": none unless it is a list
// that starts with a text.
std::optional<std::string> firstError(const platform::Value& errors);

// The site page of a path, "https" always; none when it leaves the site.
std::optional<std::string> sitePage(const std::string& path);

} // namespace olderaccount
