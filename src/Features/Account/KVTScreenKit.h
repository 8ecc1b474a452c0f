#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Geometry.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"

// The account screens' shared kit: colours, the e-mail check, the layer
// forwarders their layouts set, keyboard, spinner and alert helpers, and the
// call-to-order phone call.

namespace KVTColors {
platform::Color kvtBlue();
platform::Color kvtGreen();
platform::Color kvtPasswordStrengthWeak();
platform::Color kvtPasswordStrengthMedium();
platform::Color kvtPasswordStrengthStrong();
platform::Color kvtBackgroundGray();
} // namespace KVTColors

// The whole text is one address with a final label of 2 to 4 letters.
bool isValidEmail(const std::string& text);

// Places the call to the call-to-order number; an unusable address is dropped.
void callToOrder();

namespace kvtview {
std::optional<platform::Color> borderColor(const platform::View& view);
void setBorderColor(platform::View& view, platform::Color color);
double borderWidth(const platform::View& view);
void setBorderWidth(platform::View& view, double width);
double cornerRadius(const platform::View& view);
// Positive radii clip to the bounds; zero or negative do not.
void setCornerRadius(platform::View& view, double radius);
} // namespace kvtview

// What the account screens call on themselves.
namespace kvtscreen {
// A tap anywhere on the root view ends editing.
void hideKeyboard(platform::ViewController& screen);
void dismissKeyboard(platform::ViewController& screen);
// A new grey 64x64 spinner centred above the root view's middle (not added).
std::shared_ptr<platform::ActivityIndicatorView> activityIndicator(platform::ViewController& screen);
void activityIndicatorStartAnimating(platform::ViewController& screen,
                                     const std::shared_ptr<platform::ActivityIndicatorView>& spinner);
void activityIndicatorStopAnimating(const std::shared_ptr<platform::ActivityIndicatorView>& spinner);
// One "OK" button that only closes the alert.
void displayErrorAlert(platform::ViewController& screen, const std::string& title, const std::string& message);
// Default button -> YES, cancel button -> NO; exactly once per tap.
void displayAlert(platform::ViewController& screen, const std::string& title, const std::string& message,
                  const std::string& defaultButton, const std::string& cancelButton,
                  std::function<void(bool)> completion);
// One button; its tap closes the alert first, then calls back with YES.
void displayCustomAlert(platform::ViewController& screen, const std::string& title, const std::string& message,
                        const std::string& buttonTitle, std::function<void(bool)> completion);
} // namespace kvtscreen
