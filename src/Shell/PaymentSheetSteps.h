#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class PaymentAuthorizationViewController;
}

// What a person does on the payment sheet, as app steps:
//   pay contact [us|ny|canada]   pick a shipping contact
//   pay authorize [declined]     authorize with a sample card (or one the site declines)
//   pay close                    close the sheet (cancel, or done after paying)
namespace paymentsteps {

inline constexpr const char* kUsage = "pay contact [us|ny|canada] | pay authorize [declined] | pay close";

// The payment sheet in front on the key window, if any: while it is up it
// covers the screen, and only these steps reach it.
std::shared_ptr<platform::PaymentAuthorizationViewController> frontSheet();
// Runs one "pay" step (words after "pay"); an error text when it cannot.
std::optional<std::string> run(const std::vector<std::string>& arguments);

} // namespace paymentsteps
