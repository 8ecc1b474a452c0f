#pragma once

#include "Shell/RootViewController.h"

// The search screen with the recent searches, presented over the full
// screen; it dismisses itself.
class SearchHistoryViewController : public RootViewController {
public:
    SearchHistoryViewController() = default;
    // The shopper leaves the search.
    void close();
};
