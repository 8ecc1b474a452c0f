#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Core/Device.h"
#include "Platform/Core/Value.h"

namespace platform {
class Image;
class View;
} // namespace platform

// Stateless class operations used across the app. Each concern keeps its
// operations in its own section here and its own source file
// (HelpersText.cpp, HelpersDates.cpp, HelpersDevice.cpp, HelpersLogin.cpp, ...).
class Helpers {
public:
    using Date = std::chrono::system_clock::time_point;

    Helpers() = delete;

    // ---------------------------------------------------------------------
    // Text cleaning and HTML entities (HelpersText.cpp). Any thread.

    // Decodes the HTML character references the feeds use (a fixed list,
    // applied one after the other).
    static std::string decodeSpecialCharacters(std::string_view text);
    // A search term reduced to plain ASCII: no ":", accented Latin letters
    // folded, every other non-ASCII character dropped.
    static std::string removeSpecialCharacters(std::string_view text);
    // Drops every character whose UTF-16 code is 128 or more.
    static std::string stripSpecialCharsFrom(std::string_view text);
    // Keeps letters, marks and digits of any script, joined without separators.
    static std::string returnAlphaNumeric(std::string_view text);
    // True when the text begins with "http:" or "https:" (exact case).
    static bool URLContainsHttpScheme(std::string_view text);
    // Link types the app opens natively.
    static bool isLinkTypeSupported(std::string_view linkType);
    // A child element that occurred once (a dictionary) becomes a one-element
    // array, so callers can iterate XML trees alike.
    static void convertObjectForKey(std::string_view key, platform::Value& dict);
    static std::string trimLeadingWhiteSpaceFromString(std::string_view text);
    static bool doesStringA(std::string_view a, std::string_view b); // doesStringA:containStringB:
    static std::uint32_t hexString2int(std::string_view text);

    // ---------------------------------------------------------------------
    // Dates and US time zones (HelpersDates.cpp). Any thread; device locale
    // and the device's time zone at the moment of the call.

    // "yyyy-MM-d'T'HH:mm:ss" in the device's zone; nullopt when it does not match.
    static std::optional<Date> dateFromString(std::string_view text);
    // "9 - 10 AM": start as "h", end as "h a".
    static std::string timeForStartDate(Date start, Date end);
    static std::string hourForStartDate(Date date);     // "H"
    static std::string hourForDateIncludeAM(Date date); // "h a"
    // Both ends included.
    static bool date(Date date, Date start, Date end); // date:isBetweenDate:andDate:
    // Hour offset of the device's zone from US Eastern time: "0", "-1", "-2" or "-3".
    static std::string returnTimeZoneAbbrevationFromDate(Date date);
    // Calendar days from the first date's day to the second's (negative when earlier).
    static long daysBetweenDate(Date from, Date to);
    // The date in an ICU pattern ("yyyy-MM-dd", "EEEE") in the device's zone.
    static std::string stringFromDate(Date date, const char* pattern);
    // The same wall-clock time the given number of calendar days later, in
    // the device's zone (right across a daylight-saving change).
    static Date dateByAddingDays(Date date, long days);

    // ---------------------------------------------------------------------
    // Device and orientation (HelpersDevice.cpp). Main thread.

    static bool isAnIpad();
    static bool isRetinaDisplay();
    // "iPad:<short version>" or "iPhone:<short version>".
    static std::string returnHeaderFieldDeviceInfo();
    // Portrait test for orientation numbers (0 unknown, 1/2 portrait, 3/4
    // landscape, 5/6 face up/down); the undecided ones repeat the last answer.
    static bool isPortrait(long orientation);
    static bool isPortrait(platform::Orientation orientation) { return isPortrait(static_cast<long>(orientation)); }
    // "tel://" and "sms:" open and the SIM's provider reports a mobile network code.
    static bool checkCellService();
    // The view's frame on the console as "x, y, width, height".
    static void NSLogFrameForView(const platform::View& view);
    // The view rendered into an image of its frame size at scale 1.
    static std::shared_ptr<platform::Image> screenShotOfView(const platform::View& view);

    // ---------------------------------------------------------------------
    // Older saved login (HelpersLogin.cpp): the e-mail in the user defaults
    // under "KVTLogin" (Base64), the password in the keychain service "KVTLogin".

    static bool isInDebugMode() { return false; }
    // The shared URL cache: none (0 bytes in memory and on disk), or 4 MiB in
    // memory and 32 MiB on disk under "nsurlcache".
    static void noCache();
    static void yesCache();
    static void deletePassword();
    static void savePassword(std::string_view password);
    static void saveAccount(std::string_view account);
    // "" when nothing is stored; nullopt when the stored text does not decode.
    static std::optional<std::string> retrieveAccount();
    static std::optional<std::string> retrievePassword();
    static std::string encodeAString(std::string_view text);
    static std::optional<std::string> decodeAString(std::string_view text);

    // ---------------------------------------------------------------------
    // Server environment at launch, signed-in test, image URLs (HelpersServers.cpp).

    // A new build empties the user defaults and stores the production servers.
    static void upgradeCheck();
    // Stored http base URLs become https at every launch.
    static void checkIfUserDefaultHasHttp();
    // Server URLs and browse credentials from the defaults, else the built-in ones.
    static void updateKVTServers();
    static void shouldUseNewAPI();
    static bool isSignedIn();
    static bool userSignedInByDomain(const std::string& domain);
    // Full https URL of a catalogue image on the image server its MD5 picks.
    static std::string imagePathForImageName(const std::string& imageName);
    static std::string imageWithUrl(const std::optional<std::string>& url, const std::string& recipe);
    // The built-in image host of the name's MD5 digit: the second for odd, the first for even.
    static std::string imageServerForImageName(const std::string& imageName);
    // The zoom viewer's address on the next image server, taking the four in turn.
    static std::string scene7Server();
};
