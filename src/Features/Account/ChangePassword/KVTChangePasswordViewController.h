#pragma once

#include "Shell/RootViewController.h"

// The change-password screen of a signed-in shopper.
class KVTChangePasswordViewController : public RootViewController {};
