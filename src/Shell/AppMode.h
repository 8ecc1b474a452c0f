#pragma once

#include <string>
#include <vector>

// The app itself, as the process entry runs it without a one-shot mode:
//   kvt-tablet [--url URL | --notification JSON | --universal-link URL] [--script FILE] [--journal FILE]
// It launches the application delegate with those launch options, runs the
// main loop on the real clock against the configured environment and prints
// the screen after start-up and after every step: from the script file, else
// from standard input (a terminal, a pipe or a file). After each step the app
// runs until it is idle (no background work, no one-shot timer due within a
// second) or the step limit passes. The steps are the table in AppMode.cpp
// (`kvt-tablet --help` lists them).
//
// Steps find what to touch by walking the front screen's views: a screen is
// drivable and readable when it is built as Platform/UI/FrontScreen.h says
// (real labels, buttons, tables and collections with cells, honest hidden
// flags); nothing here needs to know the screen.
namespace appmode {

struct Options {
    std::string url;           // launched by another app opening it
    std::string notification;  // launched from a show reminder (JSON)
    std::string universalLink; // launched by a link of the site
    std::string script;        // steps from this file, else standard input
    std::string journal;       // every analytics record, as JSON lines
};
// The process's exit status: 0, 1 when a step failed, 2 for bad options.
int run(const Options& options);

// What a step line did; ok false with a one-line message for a line that is
// not a step or found nothing to act on.
struct StepResult {
    bool ok = true;
    bool quit = false;
    bool dump = true;
    std::string message;
    std::string note; // the step limit cut the settling short
};
StepResult runStep(const std::string& line);

// One line per step: "verb ARGS  what it does".
std::string stepHelp();

// Runs the loop until the app is idle; false when the limit cut it short,
// with what was still busy in note.
bool settle(double limitSeconds, std::string* note = nullptr);

} // namespace appmode
