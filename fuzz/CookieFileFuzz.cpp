// The cookie file as a later launch reads it from disk, sealed or in the
// clear form of older versions: any bytes give a jar of well-formed cookies
// (or none), and what the store writes back reads back the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "Platform/Core/Console.h"
#include "Platform/Core/Paths.h"
#include "Platform/Net/CookieStore.h"
#include "Platform/Security/SealedFile.h"
#include "ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

const fs::path& setUp() {
    bool created = false;
    const fs::path& folder = fuzzing::scratchFolder("kvt-cookie-file-fuzz", &created);
    if (created) {
        platform::createPrivateDirectories(folder / "keys");
        platform::SecretKey::setFolder(folder / "keys");
        platform::Console::setSink([](const std::string&) {});
    }
    return folder;
}

bool hasControl(const std::string& s) {
    for (unsigned char c : s)
        if ((c < 0x20 && c != '\t') || c == 0x7f) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path file = setUp() / "Cookies.json";
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // A leading byte 1 asks for the rest sealed; anything else is the clear form.
    if (!text.empty() && text[0] == 1) {
        if (platform::writeSealedFile(file, text.substr(1)) != platform::SealedStatus::Success) __builtin_trap();
    } else if (!platform::writeFileAtomically(file, text)) {
        __builtin_trap();
    }
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1767225600)); // 2026-01-01
    std::vector<platform::Cookie> read;
    {
        platform::CookieStore store;
        store.setClock([now] { return now; });
        store.setPersistenceFile(file);
        read = store.allCookies();
        for (const auto& c : read) {
            if (c.name.empty() || c.domain.empty() || c.path.empty() || c.path[0] != '/') __builtin_trap();
            if (hasControl(c.name) || hasControl(c.value) || !c.expires || *c.expires <= now) __builtin_trap();
        }
        store.setPersistenceFile({});
    }
    platform::CookieStore again;
    again.setClock([now] { return now; });
    again.setPersistenceFile(file);
    if (again.allCookies().size() != read.size()) __builtin_trap();
    again.setPersistenceFile({});
    return 0;
}
