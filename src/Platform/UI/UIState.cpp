/*
 * Resets the process-wide UI singletons and recorders one after another, from the application
 * object down to the toasts.
 */
#include "Platform/UI/UIState.h"

#include "Platform/Core/Localization.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/ComposeSheets.h"
#include "Platform/UI/EditMenu.h"
#include "Platform/UI/PaymentSheet.h"
#include "Platform/UI/Toast.h"
#include "Platform/UI/ImageDownloader.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Overlays.h"
#include "Platform/UI/SystemServices.h"
#include "Platform/UI/View.h"

namespace platform {

void resetUIState() {
    Application::shared().reset();
    AlertCenter::shared().clear();
    Popup::resetAll();
    ProgressSpinner::reset();
    PopoverController::resetAll();
    Reachability::reset();
    Pasteboard::general().reset();
    AudioSession::shared().reset();
    View::clearRecordedAnimations();
    // Empties the focus slot directly, so no delegate is told and no keyboard notification is
    // posted.
    Responder::reset();
    EditMenu::shared().reset();
    // Has to come before the loader is taken away, so that downloads under way do not lose it.
    ImageDownloader::shared().waitUntilIdle();
    ImageDownloader::setLoader(nullptr);
    Localization::reset();
    PaymentAuthorizationViewController::resetHost();
    resetComposeSheets();
    Toast::reset();
}

} // namespace platform
