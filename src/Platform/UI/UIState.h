#pragma once

namespace platform {

// Puts every process-wide piece of the UI stand-in back as a fresh process
// has it: the application object, the shown alerts, popups, popovers and the
// spinner, the system services and the recorders. Registered storyboards and
// nibs and the web view's page loader are kept (the app installs them once).
void resetUIState();

} // namespace platform
