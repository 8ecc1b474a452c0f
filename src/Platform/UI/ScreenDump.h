#pragma once

#include <memory>
#include <string>

namespace platform {

class Window;
class ViewController;

// The screen as text, as a person would see it: the window's tree of screens
// (reveal position, tabs with the selected one and badges, each tab's stack
// with class, title and screen name, a web screen's URL, presented screens
// and screens laid over another's view), under each screen on show what a
// person reads there, then the visible alerts, popups, popovers, the
// spinner and "Keyboard up" while a field is being edited. Texts are
// escaped: one line per item, whatever bytes they hold.
//
// A screen's content shows up here (and is touchable by a driver's "tap")
// when it is built from real views with honest hidden flags: see
// Platform/UI/FrontScreen.h for what is read and touched.
std::string describeScreen();                       // the key window
std::string describeWindow(const Window& window);
std::string describeController(const ViewController& vc);

} // namespace platform
