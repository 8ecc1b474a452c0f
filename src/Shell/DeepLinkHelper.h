#pragma once

#include <string>

// Opens what a link from outside the app asks for.
class DeepLinkHelper {
public:
    DeepLinkHelper() = delete;

    // Keeps the link's text for the next page tag; NO for an app-scheme
    // ("kvtapp") link, YES for a universal link.
    static bool handleDeepLink(const std::string& url);
    // Asks the API server once for the deferred deep link of a fresh
    // installation and opens it, or sends the home-page tag when there is none.
    static void checkDeepLink();
    // The metrics home page view, with the link as its landing URL when there is one.
    static void throwHomeTag(const std::string& url);
};
