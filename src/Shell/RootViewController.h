#pragma once

#include <string>

#include "Shell/BaseViewController.h"
#include "Shell/WebViewControllerDelegate.h"

// The superclass of the app's screens: it can open the one web popup of the
// app over the top screen, and takes that popup with it when it goes away.
class RootViewController : public BaseViewController,
                           public WebViewControllerDelegate,
                           public PopoverViewControllerDelegate {
public:
    RootViewController() = default;
    ~RootViewController() override;

    // Replaces any open popup by one showing the URL.
    void loadWebViewPopupForURL(const std::string& url);
    void shouldDismissPopoverViewController() override;
    bool checkForSignIn() override { return false; }

    // Removes the app's popup, when there is one.
    static void removePopup();
};
