#pragma once

#include "Shell/RootViewController.h"

// The Touch ID setting screen.
class KVTSecuritySettingViewController : public RootViewController {};
