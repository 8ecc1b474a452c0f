#pragma once

#include <memory>
#include <string>

#include "Platform/Core/Value.h"
#include "Platform/UI/NavigationController.h"

class DDCategory;
class KVTLogInViewController;

// The way into the account screens from the side menu, the web pages'
// commands and the deep links. "Signed in" is the site's sign-in cookie.
class NativeAccountHelper {
public:
    NativeAccountHelper() = delete;

    // Pushes the sign-in screen, not animated, on the selected tab; after
    // signing in it returns to the source link.
    static void signIn(const std::string& sourceLink);
    // A sign-in screen for the ACCOUNT tab's pane, without bar buttons; not shown.
    static std::shared_ptr<KVTLogInViewController> signInWithController(const std::string& sourceLink);
    // The spinner screen the pane shows while the sign-in screen is made.
    static std::shared_ptr<platform::ViewController> showActivityIndicator();
    // Signed in: deletes the site's cookies, tags the sign-out and selects
    // SHOP one turn of the main loop later. Otherwise nothing.
    static void signOut();
    static void changeEmail();
    static void changePassword();
    // ACCOUNT, then the Touch ID setting when the device has Touch ID set up.
    static void securitySettings();
    // Signed in: the row's web page; otherwise sign-in with its web link.
    static void showdetailsWhenSignedIn(const std::shared_ptr<DDCategory>& row);
    static std::shared_ptr<platform::NavigationController> getNavigationController();
    // The older sign-in screen on the ACCOUNT tab with its opener's flags and
    // an account menu row to open after the sign-in.
    static void loginviewWithPop(bool pop, bool changeEmail, bool resetPassword, bool showAll,
                                 const platform::Value& dict);
};
