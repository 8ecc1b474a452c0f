#include "Platform/UI/UIState.h"

#include "Platform/UI/Alerts.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Overlays.h"
#include "Platform/UI/View.h"

namespace platform {

void resetUIState() {
    Application::shared().reset();
    AlertCenter::shared().clear();
    Popup::resetAll();
    ProgressSpinner::reset();
    PopoverController::resetAll();
    View::clearRecordedAnimations();
    Responder::set(nullptr);
}

} // namespace platform
