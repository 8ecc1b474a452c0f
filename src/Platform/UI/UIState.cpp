#include "Platform/UI/UIState.h"

#include "Platform/UI/Application.h"
#include "Platform/UI/View.h"

namespace platform {

void resetUIState() {
    Application::shared().reset();
    View::clearRecordedAnimations();
    Responder::set(nullptr);
}

} // namespace platform
