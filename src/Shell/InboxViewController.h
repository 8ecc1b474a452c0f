#pragma once

#include "Shell/RootViewController.h"

// The host of the marketing service's message list, pushed on the ACCOUNT tab.
class InboxViewController : public RootViewController {
public:
    InboxViewController() = default;
};
