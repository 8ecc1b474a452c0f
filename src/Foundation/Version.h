#pragma once

#include <string>

// A version value "major.minor.micro", each part 0 to 255, compared by
// number = major * 65536 + minor * 256 + micro. Bad input throws std::invalid_argument.
class Version {
public:
    explicit Version(int major, int minor = 0, int micro = 0);
    // One to three dot-separated decimal numbers; missing parts are 0.
    explicit Version(const std::string& text);
    static Version versionWithString(const std::string& text) { return Version(text); }

    int major() const { return major_; }
    int minor() const { return minor_; }
    int micro() const { return micro_; }
    int number() const { return number_; }
    // "%d.%d.%d", or "%d.%d" when micro is 0.
    const std::string& description() const { return description_; }

    void setMajor(int v);
    void setMinor(int v);
    void setMicro(int v);
    void setMajorMinor(int major, int minor);
    void setMinorMicro(int minor, int micro);
    void setMajorMinorMicro(int major, int minor, int micro);

    // -1, 0 or 1 for earlier, same or later.
    int compare(const Version& other) const;
    int compare(int major, int minor = 0, int micro = 0) const { return compare(Version(major, minor, micro)); }
    int compareNumber(int number) const;
    // A missing version is invalid input.
    int compare(const Version* other) const;

    bool operator==(const Version& o) const { return number_ == o.number_; }
    bool operator!=(const Version& o) const { return number_ != o.number_; }
    bool operator<(const Version& o) const { return number_ < o.number_; }
    bool operator<=(const Version& o) const { return number_ <= o.number_; }
    bool operator>(const Version& o) const { return number_ > o.number_; }
    bool operator>=(const Version& o) const { return number_ >= o.number_; }

private:
    void assign(int major, int minor, int micro);
    int major_ = 0, minor_ = 0, micro_ = 0, number_ = 0;
    std::string description_;
};

struct GuidHelper {
    GuidHelper() = delete;
    // A new random UUID, 36 characters, upper-case hex in groups 8-4-4-4-12.
    static std::string getUUID();
};
