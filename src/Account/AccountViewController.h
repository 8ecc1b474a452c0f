#pragma once

#include "Shell/RootViewController.h"

// The ACCOUNT tab's root screen, made with plain init.
class AccountViewController : public RootViewController {
public:
    AccountViewController();
};
