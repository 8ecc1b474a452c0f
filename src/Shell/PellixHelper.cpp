/*
 * Decides from a page's term whether the Pellix menu flag, kept in SharedManager, is on. Settings
 * supply both the master switch and the list of taxonomy ids. shouldShowPellixExperience sets the
 * flag anew for each term, and showPellix reads it back.
 */
#include "Shell/PellixHelper.h"

#include <algorithm>
#include <cctype>

#include "Foundation/Settings.h"
#include "Foundation/URLEscaping.h"
#include "Shell/SharedManager.h"

bool PellixHelper::isPellixExperienceOn() { return Settings::sharedInstance().pellixExperienceEnabled(); }

void PellixHelper::setPellixSharedGlobal(bool value) { SharedManager::sharedInstance().setShowPellixMenu(value); }

bool PellixHelper::comparePellixTaxanomy(const std::optional<std::string>& term) {
    if (!term || term->empty()) return false;
    std::string upper = *term;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    auto ids = Settings::sharedInstance().pellixTaxonomyIds();
    // A missing list counts as no match. Only the term is upper-cased, so a listed id containing
    // lower-case letters cannot match.
    return ids && std::find(ids->begin(), ids->end(), upper) != ids->end();
}

bool PellixHelper::showPellix() { return SharedManager::sharedInstance().showPellixMenu(); }

void PellixHelper::shouldShowPellixExperience(const std::optional<std::string>& term) {
    bool on = isPellixExperienceOn();
    // Cleared first, so each early return below leaves the flag off.
    setPellixSharedGlobal(false);
    if (!on || !term || term->empty()) return;
    std::string page = urltext::replaceAll(*term, "?view=all", "");
    if (comparePellixTaxanomy(page)) {
        setPellixSharedGlobal(true);
        return;
    }
    // "ab12-shoes?view=all" is first tried as "ab12-shoes", then as "ab12", which is compared as
    // "AB12".
    auto dash = page.find('-');
    if (dash != std::string::npos && comparePellixTaxanomy(page.substr(0, dash))) setPellixSharedGlobal(true);
}
