/*
 * Holds a string that starts with a default text; the getter returns a reference to the stored
 * string, so a later set changes what its holder reads.
 */
#pragma once

#include <string>

// A process-wide holder of one text value.
class ApplicationGlobal {
public:
    static ApplicationGlobal& sharedManager();

    ApplicationGlobal() = default;
    ~ApplicationGlobal();
    ApplicationGlobal(const ApplicationGlobal&) = delete;
    ApplicationGlobal& operator=(const ApplicationGlobal&) = delete;

    const std::string& someProperty() const { return someProperty_; }
    void setSomeProperty(std::string value) { someProperty_ = std::move(value); }

private:
    std::string someProperty_ = "Default Property Value";
};
