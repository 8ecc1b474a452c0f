#include "Shell/SharedManager.h"

SharedManager& SharedManager::sharedInstance() {
    static SharedManager* instance = new SharedManager(); // lives for the process
    return *instance;
}
