#pragma once

#include <string>

#include "Platform/Core/Value.h"

// What a web page screen may ask of the screen that owns it. Every operation
// is optional: the default answers false, meaning "not implemented", and the
// web page screen then acts as if the owner had none.
class WebViewControllerDelegate {
public:
    virtual ~WebViewControllerDelegate() = default;
    virtual bool closeWebView() { return false; }
    virtual bool checkForSignIn() { return false; }
    virtual bool selectImageSizePlus(bool plus) { return false; }
    virtual bool loadMatrixImageForPID(const std::string& pid) { return false; }
    virtual bool respondToPushUrlCommand() { return false; }
    virtual bool respondToPDVariantCommand(const platform::Value& dictionary) { return false; }
    virtual bool loadProductForNav(const std::string& nav, const std::string& term, const std::string& sort) {
        return false;
    }
    virtual bool loadProductForDict(const platform::Value& dictionary) { return false; }
    virtual bool Ensemble(const platform::Value& arguments) { return false; }
};

// The owner of the web popup.
class PopoverViewControllerDelegate {
public:
    virtual ~PopoverViewControllerDelegate() = default;
    virtual void shouldDismissPopoverViewController() = 0;
    // Optional; false when not implemented.
    virtual bool checkForSignIn() { return false; }
};
