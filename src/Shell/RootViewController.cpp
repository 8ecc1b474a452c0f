/*
 * Keeps one web popup at a time, held by the application delegate rather than by a screen: opening
 * one first removes the old one, and a screen's end and the popup's own dismissal both go through
 * that same removal.
 */
#include "Shell/RootViewController.h"

#include "Platform/UI/NavigationController.h"
#include "Shell/AppDelegate.h"
#include "Shell/PopoverViewController.h"

RootViewController::~RootViewController() {
    // Any screen that goes away takes the popup with it.
    removePopup();
}

void RootViewController::removePopup() {
    auto app = AppDelegate::sharedInstance();
    if (!app) return;
    auto popup = app->mPopoverViewController();
    if (!popup) return;
    // Asking for the view of a popup that never loaded it could load it just to throw it away.
    if (popup->isViewLoaded()) popup->view()->removeFromSuperview();
    app->setMPopoverViewController(nullptr);
}

void RootViewController::loadWebViewPopupForURL(const std::string& url) {
    auto app = AppDelegate::sharedInstance();
    if (!app) return;
    removePopup();
    auto popup = PopoverViewController::initWithUrl(url);
    app->setMPopoverViewController(popup);
    popup->setDelegate(weakSelf<PopoverViewControllerDelegate>());
    auto nav = navigationController();
    auto top = nav ? nav->topViewController() : nullptr;
    if (top) top->view()->addSubview(popup->view());
}

void RootViewController::shouldDismissPopoverViewController() { removePopup(); }
