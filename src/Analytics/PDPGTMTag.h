#pragma once

#include <optional>
#include <string>

// Data-layer events of the product page's video and image buttons.
class PDPGTMTag {
public:
    PDPGTMTag() = default;
    static void buttonVideoProductPageWithStorefront(const std::optional<std::string>& storefront,
                                                     const std::optional<std::string>& eventAction);
    static void buttonVideosProductPage();
    static void buttonAltImageProductPage();
};
