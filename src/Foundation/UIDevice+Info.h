#pragma once

// What the shared phone/tablet code asks about the device.
struct UIDevice {
    UIDevice() = delete;
    static bool isIPad();
    static bool isIPhone();
    // The system version as a number: its first two parts ("10.2.1" gives 10.2).
    static double iOSVersion();
    // The interface (status bar) is portrait or portrait upside down.
    static bool isPortrait();
    static bool hasRetinaDisplay();
};
