// Process entry of the app. Later steps launch the application delegate here.
#include <cstdio>
#include <string>

#include "Platform/Core/Configuration.h"
#include "Platform/Core/Device.h"

int main(int argc, char** argv) {
    auto& config = platform::Configuration::shared();
    std::string file = config.defaultFile().string();
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--config") file = argv[i + 1];
    config.load(file);
    std::printf("kvt-tablet %s (%s) starting against %s\n", platform::Bundle::shortVersion().c_str(),
                platform::Bundle::version().c_str(), config.string("environments.PROD.api").c_str());
    return 0;
}
