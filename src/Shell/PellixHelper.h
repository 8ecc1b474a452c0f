#pragma once

#include <optional>
#include <string>

// The switch of the Pellix shop: whether the SHOP menu shows its Pellix branch.
class PellixHelper {
public:
    PellixHelper() = delete;

    static bool isPellixExperienceOn();
    static void setPellixSharedGlobal(bool value);
    // Whether the settings' Pellix taxonomy ids hold the term in upper case.
    static bool comparePellixTaxanomy(const std::optional<std::string>& term);
    static bool showPellix();
    // Turns the flag on for a page term of a listed taxonomy id (or one that
    // begins with a listed id followed by "-"), off for any other.
    static void shouldShowPellixExperience(const std::optional<std::string>& term);
};
