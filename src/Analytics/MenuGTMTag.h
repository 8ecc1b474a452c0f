#pragma once

#include <optional>
#include <string>

// Data-layer events of the side menus. A row's tag holds up to three parts
// joined by "-_-".
class MenuGTMTag {
public:
    MenuGTMTag() = delete;
    static void trackMenu(const std::optional<std::string>& rowTag);
    static void trackMenuSeeAll(const std::optional<std::string>& rowTag);
    static void trackMenuOpenClose();
};
