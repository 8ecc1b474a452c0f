#pragma once

// What a person reads and touches on screen, found by walking the view tree.
//
// How a screen makes its content readable and touchable (by the screen dump
// and by a driver's "tap TEXT"): build it from real views and keep their
// hidden flags honest.
//   - Label: its text is read, struck-through text between "~~". Button: its title (else its accessibility
//     label, else its image name) is read and tapped.
//   - TableView / CollectionView: every row or cell inside the bounds is read
//     as the texts of the labels in it (a table cell's text and detail labels
//     first) and tapped as a row or item; section header titles (or the
//     header views' labels) are read.
//   - A table's section index: each title read and touched on its own
//     (also by "index TITLE").
//   - TextField (tapped to focus, then typed into), Switch, SegmentedControl
//     (one touchable per segment), RefreshControl (pulled).
//   - A plain view with a tap gesture recognizer is a card: read as its
//     labels, tapped through the recognizer.
//   - ProgressView: read as its fraction and its tint's name ("0.25 red").
//   - An image-only control says what it is with setAccessibilityLabel.
//   - Bar button items (setAccessibilityLabel for image-only ones), tab bar
//     items and the buttons of the alert in front are touchable as well.
// Hidden views (and views with alpha 0) and everything inside them are never
// read or touched.
// A tap on a button, field, switch, row, cell or card lands where a finger
// would: on the deepest shown, touchable view under the element's centre.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Text.h" // escapeText, the dump's form of a text

namespace platform {

class View;
class ViewController;
class ScrollView;
class TextField;

struct ScreenItem {
    enum class Kind { Text, Button, Field, Switch, Segment, Header, Row, Cell, Card, Link, BarButton, Tab, AlertButton, Note, Index, Progress };
    Kind kind = Kind::Text;
    std::string text;      // what a person reads
    std::string otherName; // what else they may call it (an accessibility label)
    int depth = 0;         // nesting, for the dump's indentation
    bool selected = false;
    bool enabled = true;
    std::function<bool()> tap; // empty: nothing happens on a touch
};

const char* kindName(ScreenItem::Kind kind);

// The views of one screen, not those of screens inside it (with ownViewsOnly).
std::vector<ScreenItem> readScreen(const ViewController& screen, bool ownViewsOnly = true);
// Where the rest of a list is, so a person knows which way to scroll: "N more
// <noun> out of sight" with above or below (to the left or right for a strip
// that scrolls sideways), or how many each way. `away` counts every one not in
// sight, `above` those before it.
std::string outOfSight(const char* noun, std::size_t above, std::size_t away, bool sideways = false);
// A view's tree in reading order.
std::vector<ScreenItem> readView(const std::shared_ptr<View>& root, const ViewController* owner = nullptr);
// The texts of a view's labels (and button titles), joined by " | ".
std::string readableText(const std::shared_ptr<View>& view);

// The screen a person is looking at on the key window: the presented screen
// over everything else, the side panel when it is out, the selected tab's
// top screen.
std::shared_ptr<ViewController> frontScreen();
// The screen shown in the popover in front (the top of its navigation);
// none while no popover is up.
std::shared_ptr<ViewController> frontPopoverScreen();
// Everything touchable in front, in reading order: the buttons of the alert
// in front (alone, as it is modal), or the popup's content, or the content of
// the popover in front, or the front screen's navigation bar items, its views
// (screens inside it included) and the tab bar. With underPopovers, what lies
// under the popovers instead of their content: where a finger outside them lands.
std::vector<ScreenItem> frontItems(bool underPopovers = false);
// Finds the touchables named by text, case and runs of blanks ignored: those
// whose whole text (or other name) it is, else those that hold it as whole
// words ("password" in "Change Password", not "ok" in "Address Book");
// wholeText says which.
std::vector<ScreenItem> matchItems(const std::vector<ScreenItem>& items, const std::string& text, bool* wholeText = nullptr);

// A finger on the centre of the element: the deepest shown, touchable view
// under it takes the touch. The deepest tap recognizer from there up to the
// element (not above a control) fires first and, when it cancels touches in
// its view, ends the touch; then the innermost control under the finger is
// tapped, else `otherwise` runs (a row or item selection). False when nothing
// took the touch.
bool touchElement(const std::shared_ptr<View>& element, const std::function<bool()>& otherwise = {});

// A finger on a spot of the view where nothing lies (no control, text, list or
// card: the empty space beside a form's fields); the tap recognizers of the
// views under it see the tap, the deepest first. False when the view shows no
// such spot.
bool touchEmptySpace(const std::shared_ptr<View>& root);

// The first list, grid or other scrolling view in front (horizontal pagers
// and strips with horizontal): in the popup or the popover in front when one
// is up (none when it holds no such view), else on the front screen. With
// `showing`, the innermost one in sight that shows that text (a row, section
// header, card or text inside it, matched as by matchItems): where a finger
// on that text would scroll, a list inside a page's cell included.
std::shared_ptr<ScrollView> frontScrollView(bool horizontal, const std::string& showing = {});
// The field being edited, when it is in front.
std::shared_ptr<TextField> focusedField();

} // namespace platform
