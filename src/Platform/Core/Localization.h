#pragma once

#include <map>
#include <string>

namespace platform {

// The bundle's string tables. A key that no table has answers its value, or
// the key itself when the value is empty, as the platform's lookup does.
class Localization {
public:
    static std::string localizedString(const std::string& key, const std::string& value = "",
                                       const std::string& table = "Localizable");
    // Installs a table (tests, or strings the app ships).
    static void setTable(const std::string& table, std::map<std::string, std::string> strings);
    static void reset();
};

} // namespace platform
