// The Apple Pay run that the checkout page starts with its "ApplePay"
// command. This platform offers no payment sheet, so every run ends in the
// run's error alert.
#include "Platform/Core/Console.h"
#include "Platform/UI/Alerts.h"
#include "Shell/WebViewController.h"

void WebViewController::beginApplePay(const Arguments& arguments) {
    // Without a payment summary no request can be made; with one, no sheet.
    if (arguments.size() >= 2) platform::Console::log("Apple Pay returned a nil PKPaymentAuthorizationViewController");
    auto alert = std::make_shared<platform::AlertView>("", "Sorry, apple pay is not available at this time",
                                                       std::weak_ptr<platform::AlertViewDelegate>(), std::string("OK"));
    alert->show();
}
