#include <atomic>
#include <cmath>

#include "Foundation/Helpers.h"

bool Helpers::isAnIpad() { return platform::Device::current().idiom() == platform::Idiom::Tablet; }

bool Helpers::isRetinaDisplay() { return std::trunc(platform::Device::current().scale()) == 2.0; }

std::string Helpers::returnHeaderFieldDeviceInfo() {
    return std::string(isAnIpad() ? "iPad" : "iPhone") + ":" + platform::Bundle::shortVersion();
}

bool Helpers::isPortrait(long orientation) {
    // Face up, face down and unknown say nothing about the interface: they
    // repeat the last definite answer (NO until there is one).
    static std::atomic<bool> lastAnswer{false};
    bool answer;
    switch (orientation) {
    case 1:
    case 2: answer = true; break;
    case 3:
    case 4: answer = false; break;
    case 0:
    case 5:
    case 6: answer = lastAnswer.load(); break;
    default: answer = true; break;
    }
    lastAnswer.store(answer);
    return answer;
}

// This device has no telephony: no carrier reports a mobile network code.
bool Helpers::checkCellService() { return false; }
