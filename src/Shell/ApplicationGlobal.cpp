/*
 * Builds the shared instance on the first call; it is never deleted, so its destructor never logs.
 */
#include "Shell/ApplicationGlobal.h"

#include "Platform/Core/Console.h"

ApplicationGlobal& ApplicationGlobal::sharedManager() {
    static auto* instance = new ApplicationGlobal(); // lives for the process
    return *instance;
}

ApplicationGlobal::~ApplicationGlobal() { platform::Console::log("Application Gloabl is deallocated"); }
