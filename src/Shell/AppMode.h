#pragma once

#include <string>
#include <vector>

// The app itself, as the process entry runs it without a one-shot mode:
//   kvt-tablet [--url URL | --notification JSON | --universal-link URL] [--script FILE]
// It launches the application delegate with those launch options, runs the
// main loop on the real clock against the configured environment and prints
// the screen after start-up and after every step of a script (from the file,
// else typed when standard input is a terminal; with neither it only walks
// the start-up). Steps, one per line ("#" starts a comment):
//   tab N|NAME        a person taps a tab (0-4 or SHOP, WATCH, ARCADE, BAG, ACCOUNT)
//   menu open|close   the side-menu button
//   row N [SECTION]   a person taps a row of the table in front
//   open URL          another app opens a URL
//   wait SECONDS      the app runs on
//   dump              the screen
//   quit
namespace appmode {

int run(const std::vector<std::string>& args);

// What a step line does; false with a message for a line that is not a step.
struct StepResult {
    bool ok = true;
    bool quit = false;
    bool dump = true;
    std::string message;
};
StepResult runStep(const std::string& line);

} // namespace appmode
