#pragma once

#include "Shell/RootViewController.h"

// The change-e-mail screen of a signed-in shopper.
class KVTChangeEmailViewController : public RootViewController {};
