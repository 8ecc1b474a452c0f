// A "kvt" command from a web page: parsed into a command and its arguments,
// never empty argument lists, whatever the URL holds.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Shell/AppCommand.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string url(reinterpret_cast<const char*>(data), size);
    (void)AppCommand::hostOf(url);
    (void)sitedomain::isSiteURL(url);
    (void)sitedomain::isSecureSiteURL(url);
    for (const std::string& candidate : {url, "kvt://" + url}) {
        auto command = AppCommand::parse(candidate);
        if (!command) continue;
        if (command->arguments.empty()) __builtin_trap();
        (void)command->argument(command->arguments.size());
    }
    return 0;
}
