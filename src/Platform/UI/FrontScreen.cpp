/*
 * Turns the view tree of the front screen into a flat list of items with text, depth and, where a
 * touch makes sense, a tap closure, and plays touches back onto the views. frontItems() picks the
 * top layer, frontOf() goes down through the container controllers to the screen in front, and
 * Reader walks that screen's views. The closures hold weak pointers, so a list may outlive its
 * views; a tap on a vanished one returns false. Text matching and the search for a scroll view
 * work on the same reading.
 */
#include "Platform/UI/FrontScreen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "Platform/Core/Value.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/CollectionView.h"
#include "Platform/UI/Controls.h"
#include "Platform/UI/NavigationController.h"
#include "Platform/UI/Overlays.h"
#include "Platform/UI/PickerView.h"
#include "Platform/UI/RevealViewController.h"
#include "Platform/UI/TabBarController.h"
#include "Platform/UI/TableView.h"
#include "Platform/UI/WebView.h"
#include "Platform/UI/Window.h"

namespace platform {

// `away` counts all entries not in sight and `above` those before the first visible one; `above`
// is cut to `away` so that the subtraction cannot wrap. With noun "rows", above 3 and away 10 the
// note reads "3 more rows out of sight above, 7 below"; with above 0 it reads "10 more rows out of
// sight below".
std::string outOfSight(const char* noun, std::size_t above, std::size_t away, bool sideways) {
    above = std::min(above, away);
    const std::size_t below = away - above;
    const std::string what = std::string(" more ") + noun + " out of sight";
    const std::string before = sideways ? " to the left" : " above", after = sideways ? " to the right" : " below";
    if (above && below) return std::to_string(above) + what + before + ", " + std::to_string(below) + after;
    return std::to_string(away) + what + (above ? before : after);
}

namespace {

// How many rows or items of a list come before `first`.
template <class CountIn>
std::size_t rowsBefore(const IndexPath& first, CountIn countIn) {
    // The row index plus the counts of the earlier sections: for section 2, row 4, after sections
    // of 5 and 3 rows, 4 + 5 + 3 = 12. Negative values count as zero, as they do in the readers'
    // totals, so the unsigned sum cannot wrap.
    std::size_t n = static_cast<std::size_t>(std::max(0L, first.row));
    for (long s = 0; s < first.section; ++s) n += static_cast<std::size_t>(std::max(0L, countIn(s)));
    return n;
}

// How many of a list's items lie before what is in sight, when none of them
// is in it (a footer or a margin fills the sight).
template <class CountIn, class FrameOf>
std::size_t itemsBeforeSight(long sections, CountIn countIn, FrameOf frameOf, const Rect& sight, bool sideways) {
    std::size_t n = 0;
    for (long s = 0; s < sections; ++s)
        for (long i = 0, count = countIn(s); i < count; ++i) {
            const Rect f = frameOf(IndexPath{s, i});
            // An item counts once its far edge is at or before the near edge of the sight, so one
            // that merely touches the edge is already past. The bool adds 0 or 1. This asks for
            // the frame of each item, which is why callers use it only when nothing is visible.
            n += sideways ? f.x + f.width <= sight.x : f.y + f.height <= sight.y;
        }
    return n;
}

// A colour as a person names it: the plain ones by name, others as "#rrggbb".
std::string colorName(const Color& c) {
    static const struct {
        Color color;
        const char* name;
    } named[] = {{Color::rgba(1, 0, 0), "red"},    {Color::rgba(1, 0.5, 0), "orange"}, {Color::rgba(1, 1, 0), "yellow"},
                 {Color::rgba(0, 1, 0), "green"},  {Color::rgba(0, 1, 1), "cyan"},     {Color::rgba(0, 0, 1), "blue"},
                 {Color::black(), "black"},        {Color::white(), "white"}};
    for (const auto& n : named)
        if (n.color == c) return n.name;
    auto hex = [](double v) {
        char out[3];
        // Clamped, scaled and rounded: 0.5 gives 127.5, which lround takes to 128, written "80".
        // The clamp also keeps the number to two digits, which with the terminator is all that
        // `out` can hold. Alpha does not appear in the name.
        std::snprintf(out, sizeof out, "%02x", static_cast<unsigned>(std::lround(std::clamp(v, 0.0, 1.0) * 255)));
        return std::string(out);
    };
    return "#" + hex(c.red) + hex(c.green) + hex(c.blue);
}

// A text of blanks alone gives an empty string; past that check find_last_not_of cannot fail, so
// the length is at least one.
std::string trimmedText(const std::string& text) {
    const auto b = text.find_first_not_of(" \t\n");
    if (b == std::string::npos) return {};
    return text.substr(b, text.find_last_not_of(" \t\n") - b + 1);
}

// Several texts read as one: blank ones left out and each without the blanks
// around it. A text alone keeps them (an indented row).
std::string joined(const std::vector<std::string>& parts) {
    std::vector<std::string> seen;
    for (const auto& p : parts)
        if (!trimmedText(p).empty()) seen.push_back(p);
    // A single text left over returns here, before the loop that trims: {"  Milk", ""} gives "
    // Milk", while {"  Milk", "2"} gives "Milk | 2". With nothing left the result is empty, which
    // callers take as nothing to read.
    if (seen.size() == 1) return seen.front();
    std::string out;
    for (const auto& p : seen) {
        if (!out.empty()) out += " | ";
        out += trimmedText(p);
    }
    return out;
}

// A label as read: struck-through text (a compared price) between "~~".
std::string labelText(const Label& label) {
    const auto& attributed = label.attributedText();
    if (!attributed) return label.text();
    std::string out;
    for (const auto& run : attributed->runs()) {
        const std::string inner = trimmedText(run.text);
        if (!run.attributes.strikethroughStyle || inner.empty()) {
            out += run.text;
            continue;
        }
        // One blank between it and the text before it.
        while (!out.empty() && out.back() == ' ') out.pop_back();
        if (!out.empty()) out += ' ';
        // Blanks around the struck words stay outside the marks: after "Now 5 ", a struck run "
        // 9.99 " gives "Now 5 ~~9.99~~ ". The find cannot fail, because `inner` was cut from this
        // same run.
        out += "~~" + inner + "~~" + run.text.substr(run.text.find(inner) + inner.size());
    }
    return out;
}

// The title wins over the accessibility label and the label over the image name. An empty result
// tells unseen() that nothing names the button.
std::string buttonText(const Button& b) {
    if (!b.currentTitle().empty()) return b.currentTitle();
    if (!b.accessibilityLabel().empty()) return b.accessibilityLabel();
    return b.imageName();
}

// A button with nothing to see (no title, name, image or colour): a larger
// tap area laid over a visible control, which is read instead.
bool unseen(const Button& b) {
    // All of these must hold before a button counts as unseen, and control() then leaves it out of
    // the reading. One shown subview is enough to keep the button, even if that subview has no
    // text.
    auto background = b.backgroundColor();
    return buttonText(b).empty() && !b.image() && !b.backgroundImage() && (!background || background->alpha < 0.01) &&
           std::none_of(b.subviews().begin(), b.subviews().end(), [](const auto& v) { return v->isShown(); });
}

// A single tap: a view that only answers double taps (a zoomable photo) lets
// a single tap through to the view around it.
bool singleTap(const std::shared_ptr<GestureRecognizer>& g) {
    auto tap = std::dynamic_pointer_cast<TapGestureRecognizer>(g);
    return tap && tap->isEnabled() && tap->numberOfTapsRequired() == 1;
}

bool hasTapGesture(const View& view) {
    return std::any_of(view.gestureRecognizers().begin(), view.gestureRecognizers().end(), singleTap);
}

// Whether a person could touch something inside the view other than the view
// itself. A plain scroll view (a pager's pages) is not such a thing: a tap on
// its content reaches the view's own recognizer; its rows, cells and cards are.
bool holdsControls(const View& view) {
    // Looks at the subtree without the view itself and skips hidden branches whole. Labels and
    // images without a tap recognizer do not count. Reader relies on the answer twice: a tappable
    // view that holds controls is read part by part instead of as one card, and a table row
    // without text is dropped only when this is false.
    for (const auto& sub : view.subviews()) {
        if (!sub->isShown()) continue;
        const View* v = sub.get();
        if (dynamic_cast<const Control*>(v) || dynamic_cast<const TableView*>(v) || dynamic_cast<const CollectionView*>(v) ||
            dynamic_cast<const TextView*>(v) || dynamic_cast<const WebView*>(v) || hasTapGesture(*v) || holdsControls(*v))
            return true;
    }
    return false;
}

// Whether a view holds lists, strips or web pages of its own (a page's
// widget cell): such a cell is read as its accessibility label with its
// insides under it, not as one line. A page control reads "page N of M".
bool holdsScrollers(const View& view) {
    for (const auto& sub : view.subviews()) {
        if (!sub->isShown()) continue;
        if (dynamic_cast<const ScrollView*>(sub.get()) || dynamic_cast<const WebView*>(sub.get()) || holdsScrollers(*sub))
            return true;
    }
    return false;
}

// A finger on the centre of an element: the views from the element down to the
// deepest shown, touchable one under it (later subviews lie on top), each with
// the point in its own coordinates. A table cell's content view counts as its
// child even where it is not among its subviews.
struct Touched {
    std::shared_ptr<View> view;
    Point at;
};

void hitPath(const std::shared_ptr<View>& view, Point p, std::vector<Touched>& path) {
    // Each view is pushed before its children are tried, so the path runs from the outermost view
    // at index 0 to the deepest at the back and is not empty after a call. The callers walk it
    // backwards to go from the inside out.
    path.push_back({view, p});
    std::vector<std::shared_ptr<View>> children = view->subviews();
    if (auto cell = std::dynamic_pointer_cast<TableViewCell>(view); cell && cell->contentView() && !cell->contentView()->superview())
        children.insert(children.begin(), cell->contentView());
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const auto& sub = *it;
        if (!sub->isShown() || !sub->isUserInteractionEnabled()) continue;
        const Rect f = sub->frame(), b = sub->bounds();
        // The frame lies in the parent's coordinates and the bounds origin is what a scrolled view
        // has moved by, so both enter: y 50 in a child framed at y 20 and scrolled by 100 is 50 -
        // 20 + 100 = 130 inside it. The right and bottom edges count as outside, so a point on the
        // border of two adjoining views belongs to one of them.
        const Point q{p.x - f.x + b.x, p.y - f.y + b.y};
        if (q.x < b.x || q.y < b.y || q.x >= b.x + b.width || q.y >= b.y + b.height) continue;
        // The topmost child under the point is final. Siblings beneath it are not tried, even when
        // this branch turns out to hold no control and no recognizer.
        return hitPath(sub, q, path);
    }
}

// Controls with behaviour of their own go through their simulate calls. Any other enabled,
// touchable control gets a touch down and then a touch up inside, the pair a finger would cause; a
// refresh control is refused, as a tap does not work it.
bool tapControl(Control& control, Point at) {
    if (auto button = dynamic_cast<Button*>(&control)) return button->simulateTap();
    if (auto field = dynamic_cast<TextField*>(&control)) return field->simulateBeginEditing();
    if (auto toggle = dynamic_cast<Switch*>(&control)) return toggle->simulateToggle();
    if (auto segments = dynamic_cast<SegmentedControl*>(&control)) {
        const long n = segments->numberOfSegments();
        const double width = segments->bounds().width;
        if (n < 1 || width <= 0) return false;
        // Segments share the width evenly: with 3 segments over 300 points, x 150 gives 150 / 100,
        // segment 1. The clamp keeps a point on the far edge, 300 / 100 = 3, in the last segment,
        // 2. The check above rules out a division by zero.
        const long i = std::clamp(static_cast<long>((at.x - segments->bounds().x) / (width / static_cast<double>(n))), 0L, n - 1);
        return segments->simulateTapOnSegment(i);
    }
    if (dynamic_cast<RefreshControl*>(&control) || !control.isEnabled() || !control.receivesTouches()) return false;
    control.sendActions(ControlEvent::TouchDown);
    control.sendActions(ControlEvent::TouchUpInside);
    return true;
}

} // namespace

// Plays one tap at the element's centre. Recognizers are asked from the deepest view outward; then
// the innermost control gets the touch or, where the path has none, `otherwise`, which is how
// table rows and grid cells pass in their own selection. True means that a recognizer, the control
// or `otherwise` took the tap.
bool touchElement(const std::shared_ptr<View>& element, const std::function<bool()>& otherwise) {
    if (!element || !element->receivesTouches()) return false;
    auto keep = element;
    const Rect b = element->bounds();
    std::vector<Touched> path;
    hitPath(element, {b.x + b.width / 2, b.y + b.height / 2}, path);
    // The innermost control under the finger takes the tap; recognizers of
    // the views around it do not see it.
    std::shared_ptr<Control> control;
    // Stays 0 when there is no control, so the recognizers of the whole path are asked. For a path
    // of card, button, icon it becomes 1: the icon and the button may recognize the tap, the card
    // may not.
    std::size_t outermost = 0;
    for (std::size_t i = path.size(); i-- > 0;) {
        if (auto c = std::dynamic_pointer_cast<Control>(path[i].view)) {
            control = c;
            outermost = i;
            break;
        }
    }
    // One tap recognizer takes the touch, the deepest that can; unless it
    // leaves the touch to its view, the view never sees it.
    bool recognized = false;
    // The test comes before the decrement, so i runs from the last index down to `outermost`
    // inclusive; with a path of 3 and outermost 1 it visits 2 and 1.
    for (std::size_t i = path.size(); i-- > outermost && !recognized;) {
        // Held by value, since a handler run by simulateTap() may add or remove recognizers of
        // this view during the loop.
        const auto recognizers = path[i].view->gestureRecognizers();
        for (const auto& g : recognizers) {
            if (!singleTap(g)) continue;
            auto tap = std::static_pointer_cast<TapGestureRecognizer>(g);
            if (!tap->simulateTap(path[i].at)) continue;
            if (tap->cancelsTouchesInView()) return true;
            recognized = true;
            break;
        }
    }
    if (control) {
        Point at;
        for (const auto& t : path)
            if (t.view == control) at = t.at;
        // The control is tapped even when a recognizer has already answered, because that
        // recognizer left the touch to its view. `recognized` must therefore stay on the right of
        // ||; in front it would skip the call. The same holds for `otherwise` below.
        return tapControl(*control, at) || recognized;
    }
    return (otherwise && otherwise()) || recognized;
}

namespace {

// Nothing a person would aim at lies here: no control, text, list or card.
bool emptySpot(const View& view, const View& root) {
    if (dynamic_cast<const Control*>(&view) || dynamic_cast<const Label*>(&view) || dynamic_cast<const TextView*>(&view) ||
        dynamic_cast<const ImageView*>(&view) || dynamic_cast<const TableView*>(&view) ||
        dynamic_cast<const CollectionView*>(&view) || dynamic_cast<const WebView*>(&view) ||
        dynamic_cast<const ProgressView*>(&view))
        return false;
    // The root passes even with a tap recognizer of its own, since that is one of those
    // touchEmptySpace() offers the tap to. Any other view with one counts as a card and is no
    // empty spot.
    return &view == &root || !hasTapGesture(view);
}

} // namespace

bool touchEmptySpace(const std::shared_ptr<View>& root) {
    if (!root || !root->receivesTouches()) return false;
    auto keep = root;
    const Rect b = root->bounds();
    // The first empty spot from the top left, on a grid fine enough to fall
    // between the rows of a form.
    constexpr double kStep = 4;
    // Samples start half a step in, at 2, 6, 10 and so on from the edge. Between a row that ends
    // at 43 and one that starts at 47, the sample at 46 falls into the gap.
    for (double y = b.y + kStep / 2; y < b.y + b.height; y += kStep) {
        for (double x = b.x + kStep / 2; x < b.x + b.width; x += kStep) {
            std::vector<Touched> path;
            hitPath(root, {x, y}, path);
            if (!emptySpot(*path.back().view, *root)) continue;
            // From the empty spot outward the first recognizer that answers ends the touch. Unlike
            // in touchElement(), cancelsTouchesInView() plays no part, as there is no control to
            // pass the touch on to.
            for (std::size_t i = path.size(); i-- > 0;) {
                for (const auto& g : path[i].view->gestureRecognizers()) {
                    if (!singleTap(g)) continue;
                    if (std::static_pointer_cast<TapGestureRecognizer>(g)->simulateTap(path[i].at)) return true;
                }
            }
            // Only the first empty spot is touched. True means that one was found, whether or not
            // a recognizer answered; false is left for a root that takes no touches or has no
            // empty spot on the grid.
            return true;
        }
    }
    return false;
}

namespace {

// Appends a view's own text before those of its subviews, depth first. Blank texts are added too
// and left for joined() to drop. A hidden view cuts off everything under it.
void collectTexts(const std::shared_ptr<View>& view, std::vector<std::string>& out) {
    if (!view || !view->isShown()) return;
    if (auto cell = std::dynamic_pointer_cast<TableViewCell>(view)) {
        // The cell's own labels and content view need not be among its subviews.
        for (const auto& l : {cell->textLabel(), cell->detailTextLabel()})
            if (l && !l->superview() && l->isShown()) out.push_back(l->text());
        if (auto content = cell->contentView(); content && !content->superview()) collectTexts(content, out);
    }
    if (auto label = std::dynamic_pointer_cast<Label>(view)) {
        out.push_back(labelText(*label));
    } else if (auto button = std::dynamic_pointer_cast<Button>(view)) {
        out.push_back(buttonText(*button));
    } else if (auto field = std::dynamic_pointer_cast<TextField>(view)) {
        out.push_back(field->text().empty() ? field->placeholder() : field->text());
    } else if (auto text = std::dynamic_pointer_cast<TextView>(view)) {
        out.push_back(text->text());
    } else if (!view->accessibilityLabel().empty() && std::dynamic_pointer_cast<ImageView>(view)) {
        out.push_back(view->accessibilityLabel());
    }
    for (const auto& sub : view->subviews()) collectTexts(sub, out);
}

// Walks a view tree once and appends items in the order met. view() sends each view to the method
// for its kind, and that method decides how much of the inside is read and at what depth. One
// Reader serves one reading, as `items` only grows.
class Reader {
public:
    Reader(const ViewController* owner) : owner_(owner) {}
    std::vector<ScreenItem> items;

    // Callers set otherName, selected and enabled through items.back() right after this call, so
    // nothing else may be added in between. An item without a tap is information only:
    // matchItems() passes over it.
    void add(ScreenItem::Kind kind, std::string text, int depth, std::function<bool()> tap = {}) {
        ScreenItem item;
        item.kind = kind;
        item.text = std::move(text);
        item.depth = depth;
        item.tap = std::move(tap);
        items.push_back(std::move(item));
    }

    void view(const std::shared_ptr<View>& v, int depth) {
        if (!v || !v->isShown()) return;
        // Another screen's views are its own (when reading one screen only).
        if (auto vc = v->viewController(); owner_ && vc && vc.get() != owner_) return;
        // These three come first and return, because each picks which of its insides to read. A
        // grid is also a ScrollView, so it has to be caught before the strip case below.
        if (auto table = std::dynamic_pointer_cast<TableView>(v)) return tableView(table, depth);
        if (auto grid = std::dynamic_pointer_cast<CollectionView>(v)) return collectionView(grid, depth);
        if (auto web = std::dynamic_pointer_cast<WebView>(v)) return webView(web, depth);
        // Stands before the card test, so that a control with a tap recognizer is still read as a
        // control. What control() has taken is not walked further.
        if (control(v, depth)) return;
        if (auto strip = std::dynamic_pointer_cast<ScrollView>(v); strip && inWidgetCell_) return stripInCell(*strip, depth);
        if (auto label = std::dynamic_pointer_cast<Label>(v)) {
            if (!label->text().empty()) add(ScreenItem::Kind::Text, labelText(*label), depth);
        } else if (auto text = std::dynamic_pointer_cast<TextView>(v)) {
            if (!text->text().empty()) add(ScreenItem::Kind::Text, text->text(), depth);
        } else if (auto spinner = std::dynamic_pointer_cast<ActivityIndicatorView>(v)) {
            if (spinner->isAnimating()) add(ScreenItem::Kind::Note, "loading", depth);
        } else if (auto bar = std::dynamic_pointer_cast<ProgressView>(v)) {
            std::string text = formatDouble(bar->progress());
            if (auto tint = bar->progressTintColor()) text += " " + colorName(*tint);
            add(ScreenItem::Kind::Progress, text, depth);
        } else if (hasTapGesture(*v) && v.get() != root_ && !holdsControls(*v)) {
            // A card: tapped as a whole, read as its labels. A view that holds
            // controls only listens for taps around them.
            std::weak_ptr<View> weak = v;
            std::string text = readableText(v);
            if (text.empty()) text = v->accessibilityLabel();
            add(ScreenItem::Kind::Card, text, depth, [weak] { return touchElement(weak.lock()); });
            items.back().otherName = v->accessibilityLabel();
            // The labels inside are already part of the card's text; walking on would read them a
            // second time.
            return;
        }
        // Labels, text views, spinners and bars reach this too, so a view placed inside one of
        // them is still read. The depth stays the same: plain nesting of views does not show in
        // the reading.
        for (const auto& sub : v->subviews()) view(sub, depth);
    }

    void setRoot(const View* root) { root_ = root; }

private:
    // Controls a person touches; true when the view was one.
    bool control(const std::shared_ptr<View>& v, int depth) {
        // True with nothing added means that the view is dealt with and its insides are not to be
        // read: a refresh control, a page control without pages, or an unseen button.
        if (std::dynamic_pointer_cast<RefreshControl>(v)) return true; // pulled, not tapped
        if (auto dots = std::dynamic_pointer_cast<PageControl>(v)) {
            if (dots->numberOfPages() > 0)
                add(ScreenItem::Kind::Note,
                    "page " + std::to_string(dots->currentPage() + 1) + " of " + std::to_string(dots->numberOfPages()), depth);
            return true;
        }
        if (auto button = std::dynamic_pointer_cast<Button>(v)) {
            if (unseen(*button)) return true;
            std::weak_ptr<Button> weak = button;
            add(ScreenItem::Kind::Button, buttonText(*button), depth, [weak] { return touchElement(weak.lock()); });
            items.back().otherName = button->accessibilityLabel();
            items.back().enabled = button->isEnabled();
            items.back().selected = button->isSelected();
            return true;
        }
        if (auto field = std::dynamic_pointer_cast<TextField>(v)) {
            std::weak_ptr<TextField> weak = field;
            // A secure field holding "abc" reads "***", one star for each byte. When it is empty
            // there are no stars, so the next line still shows the placeholder.
            std::string text = field->isSecureTextEntry() ? std::string(field->text().size(), '*') : field->text();
            add(ScreenItem::Kind::Field, text.empty() ? field->placeholder() : text, depth,
                [weak] { return touchElement(weak.lock()); });
            items.back().otherName = field->accessibilityLabel().empty() ? field->placeholder() : field->accessibilityLabel();
            // For a field, selected means that it has the focus.
            items.back().selected = field->isFirstResponder();
            items.back().enabled = field->isEnabled();
            return true;
        }
        if (auto picker = std::dynamic_pointer_cast<PickerView>(v)) {
            // A wheel: every row read and turned to on its own, the chosen one selected.
            std::weak_ptr<PickerView> weak = picker;
            for (long c = 0; c < picker->numberOfComponents(); ++c)
                for (long r = 0; r < picker->numberOfRows(c); ++r) {
                    // Turns the wheel directly and not through touchElement(), which touches the
                    // centre of a view and so could not tell one row from another. The segments
                    // below do the same for that reason. Row and component are captured by value,
                    // as the loop has moved on by the time of the tap.
                    add(ScreenItem::Kind::Row, picker->titleForRow(r, c), depth, [weak, r, c] {
                        auto p = weak.lock();
                        return p && p->simulateSelectRow(r, c);
                    });
                    items.back().selected = r == picker->selectedRow(c);
                }
            return true;
        }
        if (auto toggle = std::dynamic_pointer_cast<Switch>(v)) {
            std::weak_ptr<Switch> weak = toggle;
            add(ScreenItem::Kind::Switch, toggle->accessibilityLabel(), depth, [weak] { return touchElement(weak.lock()); });
            items.back().selected = toggle->isOn();
            items.back().enabled = toggle->isEnabled();
            return true;
        }
        if (auto segments = std::dynamic_pointer_cast<SegmentedControl>(v)) {
            std::weak_ptr<SegmentedControl> weak = segments;
            for (long i = 0; i < segments->numberOfSegments(); ++i) {
                add(ScreenItem::Kind::Segment, segments->titleForSegment(i), depth, [weak, i] {
                    auto s = weak.lock();
                    return s && s->simulateTapOnSegment(i);
                });
                items.back().selected = i == segments->selectedSegmentIndex();
                items.back().enabled = segments->isEnabled();
            }
            return true;
        }
        return false;
    }

    // A strip inside a widget cell: only what has scrolled into sight.
    void stripInCell(const ScrollView& strip, int depth) {
        // The offset and the bounds size give the visible rectangle in content coordinates, the
        // ones the subviews' frames use. A subview partly inside is read whole, while one that
        // only touches the edge is out: at offset 320 and width 320, a page from 0 to 320 is out
        // and one from 320 to 640 is in.
        const Rect seen{strip.contentOffset().x, strip.contentOffset().y, strip.bounds().width, strip.bounds().height};
        std::size_t away = 0;
        for (const auto& sub : strip.subviews()) {
            const Rect f = sub->frame();
            bool inSight = f.x < seen.x + seen.width && f.x + f.width > seen.x && f.y < seen.y + seen.height &&
                           f.y + f.height > seen.y;
            if (!inSight) {
                // Hidden subviews out of sight are not counted, since scrolling to them would show
                // nothing.
                away += sub->isShown() ? 1 : 0;
                continue;
            }
            view(sub, depth);
        }
        if (away) add(ScreenItem::Kind::Note, std::to_string(away) + " more out of sight", depth);
    }

    // Buttons and other controls inside a row or cell, below it.
    void controlsInside(const std::shared_ptr<View>& v, int depth) {
        // Reads only what can be touched, as the labels already stand in the text of the row or
        // cell. Each branch ends at its first control. Callers pass depth + 1, which places these
        // items under their row.
        if (!v || !v->isShown()) return;
        if (control(v, depth)) return;
        for (const auto& sub : v->subviews()) controlsInside(sub, depth);
    }

    void tableView(const std::shared_ptr<TableView>& table, int depth) {
        if (auto header = table->tableHeaderView()) view(header, depth);
        std::weak_ptr<TableView> weak = table;
        auto visible = table->indexPathsForVisibleRows();
        // The loop below goes through the sections once, upwards, so the paths must be in order.
        // `section` is the last section whose header has been dealt with, and -1 before the first,
        // which makes headersUpTo() start at section 0.
        std::sort(visible.begin(), visible.end());
        long section = -1;
        std::size_t total = 0;
        for (long s = 0; s < table->numberOfSections(); ++s) total += static_cast<std::size_t>(std::max(0L, table->numberOfRows(s)));
        auto header = [&](long s) {
            // A title string wins; without one, the delegate's header view is read as a single
            // text. A section with neither gets no header item.
            std::string title = table->headerTitle(s).value_or("");
            if (title.empty())
                if (auto d = table->delegate())
                    if (auto headerView = d->viewForHeader(*table, s)) title = readableText(headerView);
            if (!title.empty()) add(ScreenItem::Kind::Header, title, depth);
        };
        // A table without rows still shows its section headers, stacked at the
        // top; a section with none in sight shows its header where it lies.
        const Rect seen = table->bounds();
        auto headerInSight = [&](long s) {
            const Rect h = table->rectForHeader(s);
            return total == 0 || (h.height > 0 && h.y < seen.y + seen.height && h.y + h.height > seen.y);
        };
        // Covers the sections after the last one dealt with, up to but not including `last`. With
        // rows in sight in sections 0 and 3 only, reaching section 3 asks about 1 and 2. The call
        // after the loop does the same for the sections behind the last visible row, or for all of
        // them when no row is in sight.
        auto headersUpTo = [&](long last) {
            for (long s = section + 1; s < last; ++s)
                if (headerInSight(s)) header(s);
        };
        for (const auto& ip : visible) {
            if (ip.section != section) {
                headersUpTo(ip.section);
                section = ip.section;
                // Not tested with headerInSight(): rows in sight are read under their section's
                // title even when the header itself has scrolled away.
                header(section);
            }
            auto cell = table->cellForRow(ip);
            if (!cell || !cell->isShown()) continue;
            std::string text = readableText(cell);
            // A divider or spacer row says nothing and holds nothing to touch.
            if (text.empty() && cell->accessibilityLabel().empty() && !holdsControls(*cell->contentView()) &&
                !cell->accessoryView())
                continue;
            std::weak_ptr<TableViewCell> weakCell = cell;
            add(ScreenItem::Kind::Row, text, depth, [weak, weakCell, ip] {
                // A control or recognizer in the middle of the cell gets the tap first. The row
                // itself is tapped only when no control lies there and no recognizer keeps the
                // touch to itself. The inner lambda runs before touchElement() returns, which is
                // why it may capture by reference.
                return touchElement(weakCell.lock(), [&] {
                    auto t = weak.lock();
                    return t && t->simulateTapOnRow(ip);
                });
            });
            // A checkmark is how a list shows what is chosen.
            items.back().selected = cell->isSelected() || cell->accessoryType() == TableViewCell::Accessory::Checkmark;
            items.back().otherName = cell->accessibilityLabel();
            controlsInside(cell->contentView(), depth + 1);
            if (auto accessory = cell->accessoryView()) controlsInside(accessory, depth + 1);
            if (auto editing = cell->editingControl()) controlsInside(editing, depth + 1);
        }
        headersUpTo(table->numberOfSections());
        // `visible` still holds the rows skipped above as dividers, so they are not reported as
        // out of sight.
        if (visible.size() < total) {
            auto rowsIn = [&](long s) { return table->numberOfRows(s); };
            // With a row in sight, counting up to the first one is enough. With none there is no
            // row to count from, and the frames have to be compared with the bounds instead.
            std::size_t above = visible.empty() ? itemsBeforeSight(table->numberOfSections(), rowsIn,
                                                                   [&](const IndexPath& ip) { return table->rectForRow(ip); },
                                                                   table->bounds(), false)
                                                : rowsBefore(visible.front(), rowsIn);
            add(ScreenItem::Kind::Note, outOfSight("rows", above, total - visible.size()), depth);
        }
        if (auto ds = table->dataSource())
            for (const auto& title : ds->sectionIndexTitles(*table)) {
                add(ScreenItem::Kind::Index, title, depth, [weak, title] {
                    auto t = weak.lock();
                    return t && t->simulateSectionIndexTap(title);
                });
                // The second name tells an index letter from a row with the same text: "A" matches
                // both, "index A" only this item.
                items.back().otherName = "index " + title;
            }
        if (auto footer = table->tableFooterView()) view(footer, depth);
    }

    void collectionView(const std::shared_ptr<CollectionView>& grid, int depth) {
        std::weak_ptr<CollectionView> weak = grid;
        auto visible = grid->indexPathsForVisibleItems();
        std::sort(visible.begin(), visible.end());
        long section = -1;
        std::size_t total = 0;
        for (long s = 0; s < grid->numberOfSections(); ++s) total += static_cast<std::size_t>(std::max(0L, grid->numberOfItems(s)));
        for (const auto& ip : visible) {
            if (ip.section != section) {
                section = ip.section;
                // The header view is asked for once, when the first visible item of a section
                // comes up. Sections without a visible item add no header.
                if (auto header = grid->supplementaryView(kCollectionElementKindSectionHeader, section); header && header->isShown()) {
                    std::string title = readableText(header);
                    if (!title.empty()) add(ScreenItem::Kind::Header, title, depth);
                }
            }
            auto cell = grid->cellForItem(ip);
            if (!cell || !cell->isShown()) continue;
            // The cell item gets no tap of its own; the items read from its insides carry theirs.
            // While inWidgetCell_ is set, view() sends plain scroll views to stripInCell(), so a
            // strip of many pages gives only the ones in sight.
            if (holdsScrollers(*cell->contentView())) {
                add(ScreenItem::Kind::Cell, cell->accessibilityLabel(), depth);
                inWidgetCell_ = true;
                for (const auto& sub : cell->contentView()->subviews()) view(sub, depth + 1);
                inWidgetCell_ = false;
                continue;
            }
            std::string text = readableText(cell);
            if (text.empty()) text = cell->accessibilityLabel();
            std::weak_ptr<CollectionViewCell> weakCell = cell;
            add(ScreenItem::Kind::Cell, text, depth, [weak, weakCell, ip] {
                return touchElement(weakCell.lock(), [&] {
                    auto g = weak.lock();
                    return g && g->simulateTapOnItem(ip);
                });
            });
            items.back().selected = cell->isSelected();
            items.back().otherName = cell->accessibilityLabel();
            controlsInside(cell->contentView(), depth + 1);
        }
        if (visible.size() < total) {
            auto flow = std::dynamic_pointer_cast<CollectionViewFlowLayout>(grid->collectionViewLayout());
            // The direction settles both which edge decides that a cell lies before the sight and
            // whether the note says left and right or above and below. A layout that is not a flow
            // layout is taken as vertical.
            const bool sideways = flow && flow->scrollDirection == CollectionViewFlowLayout::ScrollDirection::Horizontal;
            auto itemsIn = [&](long s) { return grid->numberOfItems(s); };
            std::size_t above = visible.empty() ? itemsBeforeSight(grid->numberOfSections(), itemsIn,
                                                                   [&](const IndexPath& ip) { return grid->frameForItem(ip); },
                                                                   grid->bounds(), sideways)
                                                : rowsBefore(visible.front(), itemsIn);
            add(ScreenItem::Kind::Note, outOfSight("cells", above, total - visible.size(), sideways), depth);
        }
    }

    void webView(const std::shared_ptr<WebView>& web, int depth) {
        // One note at most: loading comes before an error, and an error before the HTTP status, of
        // which only 300 and up are reported. Title, text and links are read in any case.
        if (web->isLoading()) add(ScreenItem::Kind::Note, "page loading", depth);
        else if (const auto& error = web->lastError())
            add(ScreenItem::Kind::Note, "page failed: " + error->description + " (" + std::to_string(error->code) + ")", depth);
        else if (web->pageStatus() >= 300) add(ScreenItem::Kind::Note, "page failed: HTTP " + std::to_string(web->pageStatus()), depth);
        if (!web->pageTitle().empty()) add(ScreenItem::Kind::Text, web->pageTitle(), depth);
        pageText(*web, depth + (web->pageTitle().empty() ? 0 : 1));
        std::weak_ptr<WebView> weak = web;
        const auto& links = web->pageLinks();
        for (std::size_t i = 0; i < links.size(); ++i) {
            add(ScreenItem::Kind::Link, links[i].text, depth, [weak, i] {
                auto w = weak.lock();
                // The tap keeps the link's position, not its address, and the page may have
                // changed since the reading. The bound is checked against the present links, and a
                // position past their end returns false.
                if (!w || i >= w->pageLinks().size() || !w->receivesTouches()) return false;
                // A command link is carried out by the page and its load refused: still taken.
                w->followLink(i);
                return true;
            });
            items.back().otherName = links[i].url;
        }
    }

    // What the page says, under its title: the first lines, then how many more.
    void pageText(const WebView& web, int depth) {
        constexpr std::size_t kShownLines = 30;
        const auto& text = web.pageText();
        // A first heading that repeats the title is not read twice.
        const std::size_t first = !text.lines.empty() && text.lines[0] == web.pageTitle() ? 1 : 0;
        // With 50 lines in all, of which the first repeats the title and at least 31 are held,
        // first is 1, shown is 30 and the note says 50 - 1 - 30 = 19 more. The count relies on
        // totalLines being no less than lines.size().
        const std::size_t shown = std::min(text.lines.size() - first, kShownLines);
        for (std::size_t i = first; i < first + shown; ++i) add(ScreenItem::Kind::Text, text.lines[i], depth);
        if (const std::size_t more = text.totalLines - first - shown; more > 0)
            add(ScreenItem::Kind::Note, std::to_string(more) + " more lines", depth);
    }

    // Null reads the views of every controller found in the tree; otherwise a view that belongs to
    // another controller is skipped with all it holds.
    const ViewController* owner_;
    // The view the reading starts from; its own tap recognizer does not turn it into a card.
    const View* root_ = nullptr;
    bool inWidgetCell_ = false;
};

// Lowers case and folds white space: "  Select\n All " becomes "select all". A blank is written
// only once another character follows, which trims the end, and it is not noted while `out` is
// empty, which trims the start. The loop takes unsigned char because isspace and tolower are
// undefined for negative values.
std::string normalized(const std::string& text) {
    std::string out;
    bool space = false;
    for (unsigned char c : text) {
        if (std::isspace(c)) {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += static_cast<char>(std::tolower(c));
    }
    return out;
}

// Goes from a controller down to the one whose views are in front, container by container, until
// none of the cases applies. Bar and tab items are gathered on the way; callers that want only the
// controller pass null for both.
std::shared_ptr<ViewController> frontOf(const std::shared_ptr<ViewController>& vc, std::vector<ScreenItem>* bar,
                                        std::vector<ScreenItem>* tabs) {
    if (!vc) return nullptr;
    // A presented screen covers what lies beneath, so the bar and tab items gathered so far are
    // thrown away before it adds its own. This test comes before the container cases, as a
    // container can present a screen too. An alert is not followed: frontItems() gets alerts from
    // AlertCenter, and the screen under one stays the front screen.
    if (auto p = vc->presentedViewController(); p && !std::dynamic_pointer_cast<AlertController>(p)) {
        if (bar) bar->clear();
        if (tabs) tabs->clear();
        return frontOf(p, bar, tabs);
    }
    if (auto reveal = std::dynamic_pointer_cast<RevealViewController>(vc)) {
        // Depends on the order of the FrontViewPosition values: anything below Left puts the right
        // controller in front, provided there is one.
        if (reveal->rightViewController() && reveal->frontViewPosition() < FrontViewPosition::Left)
            return frontOf(reveal->rightViewController(), bar, tabs);
        return frontOf(reveal->frontViewController(), bar, tabs);
    }
    if (auto tabBar = std::dynamic_pointer_cast<TabBarController>(vc)) {
        if (tabs && tabBar->isViewLoaded() && tabBar->tabBar()->isShown()) {
            std::weak_ptr<TabBarController> weak = tabBar;
            const auto& list = tabBar->viewControllers();
            for (std::size_t i = 0; i < list.size(); ++i) {
                ScreenItem item;
                item.kind = ScreenItem::Kind::Tab;
                item.text = list[i]->tabBarItem()->title();
                item.selected = i == tabBar->selectedIndex();
                item.tap = [weak, i] {
                    auto t = weak.lock();
                    return t && t->simulateTabTap(i);
                };
                tabs->push_back(std::move(item));
            }
        }
        return frontOf(tabBar->selectedViewController(), bar, tabs);
    }
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(vc)) {
        auto top = nav->topViewController();
        if (bar && top && !nav->isNavigationBarHidden()) {
            std::weak_ptr<NavigationController> weakNav = nav;
            const auto& navItem = top->navigationItem();
            // Left bar items take the place of the back button, and the first controller on the
            // stack has nothing to go back to, so neither case gets a back item.
            if (nav->viewControllers().size() > 1 && !navItem.hidesBackButton() && navItem.leftBarButtonItems().empty()) {
                ScreenItem back;
                back.kind = ScreenItem::Kind::BarButton;
                back.text = "back";
                back.tap = [weakNav] {
                    auto n = weakNav.lock();
                    // A null result means that nothing was popped, and the tap then reports false.
                    return n && n->popViewController(true) != nullptr;
                };
                bar->push_back(std::move(back));
            }
            auto addItems = [&](const std::vector<std::shared_ptr<BarButtonItem>>& list) {
                for (const auto& b : list) {
                    if (!b || b->systemItem() == BarButtonItem::SystemItem::FlexibleSpace ||
                        b->systemItem() == BarButtonItem::SystemItem::FixedSpace)
                        continue;
                    ScreenItem item;
                    item.kind = ScreenItem::Kind::BarButton;
                    // The accessibility label is read where there is one, and describe() stays as
                    // the second name, so matchItems() finds the button by either.
                    item.text = b->accessibilityLabel().empty() ? b->describe() : b->accessibilityLabel();
                    item.otherName = b->describe();
                    item.enabled = b->isEnabled();
                    std::weak_ptr<BarButtonItem> weak = b;
                    item.tap = [weak] {
                        auto i = weak.lock();
                        return i && i->simulateTap();
                    };
                    bar->push_back(std::move(item));
                }
            };
            addItems(navItem.leftBarButtonItems());
            addItems(navItem.rightBarButtonItems());
        }
        // A navigation controller with an empty stack is itself the front screen.
        return top ? frontOf(top, bar, tabs) : nav;
    }
    return vc;
}

} // namespace

// There is no default case, so a compiler can warn when a new kind has no name here. The last
// return serves only values outside the listed ones.
const char* kindName(ScreenItem::Kind kind) {
    switch (kind) {
    case ScreenItem::Kind::Text: return "text";
    case ScreenItem::Kind::Button: return "button";
    case ScreenItem::Kind::Field: return "field";
    case ScreenItem::Kind::Switch: return "switch";
    case ScreenItem::Kind::Segment: return "segment";
    case ScreenItem::Kind::Header: return "section";
    case ScreenItem::Kind::Row: return "row";
    case ScreenItem::Kind::Cell: return "cell";
    case ScreenItem::Kind::Card: return "card";
    case ScreenItem::Kind::Link: return "link";
    case ScreenItem::Kind::BarButton: return "bar";
    case ScreenItem::Kind::Tab: return "tab";
    case ScreenItem::Kind::AlertButton: return "alert button";
    case ScreenItem::Kind::Note: return "note";
    case ScreenItem::Kind::Index: return "index";
    case ScreenItem::Kind::Progress: return "progress";
    }
    return "item";
}

std::vector<ScreenItem> readView(const std::shared_ptr<View>& root, const ViewController* owner) {
    Reader reader(owner);
    // Must come before view(): a root that listens for taps and holds no controls would otherwise
    // be read as a single card, with all its labels in one line.
    reader.setRoot(root.get());
    reader.view(root, 0);
    return std::move(reader.items);
}

std::vector<ScreenItem> readScreen(const ViewController& screen, bool ownViewsOnly) {
    // A screen whose view is not loaded reads as empty, and view() is not called on it.
    if (!screen.isViewLoaded()) return {};
    auto self = std::const_pointer_cast<ViewController>(screen.shared_from_this());
    return readView(self->view(), ownViewsOnly ? &screen : nullptr);
}

std::string readableText(const std::shared_ptr<View>& view) {
    std::vector<std::string> parts;
    collectTexts(view, parts);
    return joined(parts);
}

// Looks at the key window only and pays no heed to popups or popovers, which have paths of their
// own. Null when there is no key window or it has no root controller.
std::shared_ptr<ViewController> frontScreen() {
    auto window = Application::shared().keyWindow();
    return window ? frontOf(window->rootViewController(), nullptr, nullptr) : nullptr;
}

std::shared_ptr<ViewController> frontPopoverScreen() {
    auto popovers = PopoverController::visiblePopovers();
    return popovers.empty() ? nullptr : frontOf(popovers.back()->contentViewController(), nullptr, nullptr);
}

// The layers are asked from the top down and the first that is present answers alone: an alert
// before a popup, a popup with content before a popover, a popover before the window.
// underPopovers leaves out just the popover step. For the window the order is bar, content, tabs.
std::vector<ScreenItem> frontItems(bool underPopovers) {
    std::vector<ScreenItem> items;
    if (auto alert = AlertCenter::shared().top()) {
        std::weak_ptr<AlertPresentable> weak = alert;
        auto buttons = alert->buttonTitles();
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            ScreenItem item;
            item.kind = ScreenItem::Kind::AlertButton;
            item.text = buttons[i];
            item.tap = [weak, i] {
                auto a = weak.lock();
                if (!a) return false;
                a->tapButtonAtIndex(static_cast<long>(i));
                return true;
            };
            items.push_back(std::move(item));
        }
        return items;
    }
    if (auto popups = Popup::visiblePopups(); !popups.empty() && popups.back()->contentView())
        return readView(popups.back()->contentView());
    if (auto popovers = PopoverController::visiblePopovers();
        !underPopovers && !popovers.empty() && popovers.back()->contentViewController()) {
        std::vector<ScreenItem> bar, tabs;
        auto front = frontOf(popovers.back()->contentViewController(), &bar, &tabs);
        items = bar;
        auto content = front ? readScreen(*front, false) : std::vector<ScreenItem>{};
        items.insert(items.end(), content.begin(), content.end());
        return items;
    }
    auto window = Application::shared().keyWindow();
    if (!window) return items;
    std::vector<ScreenItem> bar, tabs;
    auto front = frontOf(window->rootViewController(), &bar, &tabs);
    items = bar;
    if (front) {
        auto content = readScreen(*front, false);
        items.insert(items.end(), content.begin(), content.end());
    }
    items.insert(items.end(), tabs.begin(), tabs.end());
    return items;
}

namespace {

// Whether `want` stands in `text` as whole words ("ok" is not in "address book").
bool holdsWords(const std::string& text, const std::string& want) {
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters and count as parts of a word, so a
    // match cannot end next to an accented letter as if the word were over.
    auto word = [](unsigned char c) { return std::isalnum(c) || c >= 0x80; };
    // Later occurrences are tried as well: "ok" in "book ok" fails at 2, inside "book", and holds
    // at 5.
    for (auto at = text.find(want); at != std::string::npos; at = text.find(want, at + 1)) {
        const std::size_t end = at + want.size();
        // An edge needs a word boundary only if `want` itself has a word character there: "$5" is
        // found in "us$5", since "$" is none. front() and back() need `want` not to be empty,
        // which matching() sees to.
        if ((at == 0 || !word(static_cast<unsigned char>(text[at - 1])) || !word(static_cast<unsigned char>(want.front()))) &&
            (end == text.size() || !word(static_cast<unsigned char>(text[end])) || !word(static_cast<unsigned char>(want.back()))))
            return true;
    }
    return false;
}

} // namespace

namespace {

// The items named by text (see matchItems); with touchableOnly, only those a tap reaches.
std::vector<ScreenItem> matching(const std::vector<ScreenItem>& items, const std::string& text, bool* wholeText,
                                 bool touchableOnly) {
    const std::string want = normalized(text);
    std::vector<ScreenItem> whole, part;
    if (wholeText) *wholeText = false;
    if (want.empty()) return whole;
    for (const auto& item : items) {
        // With touchableOnly, having a tap is all that counts, so index letters stay in. Without
        // it plain texts and headers count too, while notes and index letters are left out because
        // they are not content of the list.
        if (touchableOnly ? !item.tap : item.kind == ScreenItem::Kind::Note || item.kind == ScreenItem::Kind::Index) continue;
        const std::string a = normalized(item.text), b = normalized(item.otherName);
        if (a == want || b == want) whole.push_back(item);
        else if (holdsWords(a, want) || holdsWords(b, want)) part.push_back(item);
    }
    if (wholeText) *wholeText = !whole.empty();
    // Partial matches matter only when no item matches in full: among "Save" and "Save as", "save"
    // gives the first alone, while "as" gives the second. Both lists keep the order of the
    // reading.
    return whole.empty() ? part : whole;
}

} // namespace

std::vector<ScreenItem> matchItems(const std::vector<ScreenItem>& items, const std::string& text, bool* wholeText) {
    return matching(items, text, wholeText, true);
}

namespace {

// The view as a finger scrolls it: a pager or strip sideways (horizontal),
// a list, grid or taller content up and down.
std::shared_ptr<ScrollView> scrollsThatWay(const std::shared_ptr<View>& v, bool horizontal) {
    auto scroll = std::dynamic_pointer_cast<ScrollView>(v);
    if (!scroll || !scroll->isScrollEnabled() || std::dynamic_pointer_cast<TextView>(v)) return nullptr;
    bool grid = std::dynamic_pointer_cast<CollectionView>(v) != nullptr;
    // Content must be more than half a point wider than the view, so 320.3 in 320 does not count
    // as scrolling. A paging view counts as sideways even when its content fits.
    bool sideways = scroll->contentSize().width > scroll->bounds().width + 0.5 || scroll->isPagingEnabled();
    if (grid) {
        auto flow = std::dynamic_pointer_cast<CollectionViewFlowLayout>(
            std::static_pointer_cast<CollectionView>(scroll)->collectionViewLayout());
        // For a grid the flow layout's direction overrides what the content size suggests.
        if (flow) sideways = flow->scrollDirection == CollectionViewFlowLayout::ScrollDirection::Horizontal;
    }
    // Tables and grids that are not sideways count as vertical even when their content fits. The
    // two answers do not exclude each other: a view whose content is larger both ways is found for
    // either direction.
    bool list = std::dynamic_pointer_cast<TableView>(v) != nullptr || (grid && !sideways) ||
                scroll->contentSize().height > scroll->bounds().height + 0.5;
    return (horizontal ? sideways : list) ? scroll : nullptr;
}

std::shared_ptr<ScrollView> findScrollView(const std::shared_ptr<View>& v, bool horizontal) {
    if (!v || !v->isShown()) return nullptr;
    if (std::dynamic_pointer_cast<WebView>(v)) return nullptr;
    // The view is tested before its subviews, so an outer scroll view wins over one nested in it.
    // findScrollViewShowing() goes the other way and asks the children first.
    if (auto scroll = scrollsThatWay(v, horizontal)) return scroll;
    for (const auto& sub : v->subviews())
        if (auto found = findScrollView(sub, horizontal)) return found;
    return nullptr;
}

// The innermost scrolling view in sight under v that shows the text: only
// what a scroll view holds within its bounds is in sight.
std::shared_ptr<ScrollView> findScrollViewShowing(const std::shared_ptr<View>& v, bool horizontal, const std::string& text) {
    if (!v || !v->isShown() || std::dynamic_pointer_cast<WebView>(v)) return nullptr;
    const bool scrolls = std::dynamic_pointer_cast<ScrollView>(v) != nullptr;
    const Rect seen = v->bounds();
    std::vector<std::shared_ptr<View>> children = v->subviews();
    if (auto cell = std::dynamic_pointer_cast<TableViewCell>(v); cell && cell->contentView() && !cell->contentView()->superview())
        children.insert(children.begin(), cell->contentView());
    for (const auto& sub : children) {
        const Rect f = sub->frame();
        if (scrolls && (f.x >= seen.x + seen.width || f.x + f.width <= seen.x || f.y >= seen.y + seen.height ||
                        f.y + f.height <= seen.y))
            continue;
        if (auto inner = findScrollViewShowing(sub, horizontal, text)) return inner;
    }
    auto scroll = scrollsThatWay(v, horizontal);
    // The text sought may be a plain label, so matching() is called with touchableOnly off.
    // Reading the whole subtree is the costly part and is done only for a view that scrolls the
    // right way.
    return scroll && !matching(readView(v), text, nullptr, false).empty() ? scroll : nullptr;
}

} // namespace

// Takes the layers in the order popup, popover, window and searches only the first one present. If
// that layer has no content or no loaded view the result is null; the layer beneath is not
// searched in its place.
std::shared_ptr<ScrollView> frontScrollView(bool horizontal, const std::string& showing) {
    std::shared_ptr<View> root;
    if (auto popups = Popup::visiblePopups(); !popups.empty()) {
        root = popups.back()->contentView();
    } else if (auto popover = frontPopoverScreen()) {
        root = popover->isViewLoaded() ? popover->view() : nullptr;
    } else {
        auto front = frontScreen();
        root = front && front->isViewLoaded() ? front->view() : nullptr;
    }
    if (!root) return nullptr;
    return showing.empty() ? findScrollView(root, horizontal) : findScrollViewShowing(root, horizontal, showing);
}

std::shared_ptr<TextField> focusedField() {
    auto* field = dynamic_cast<TextField*>(Responder::current());
    // A field can still be the current responder after it has left its window or stopped taking
    // touches; such a field does not count as focused. The cast below needs no check, as the
    // dynamic_cast above has settled the type.
    if (!field || !field->window() || !field->receivesTouches()) return nullptr;
    return std::static_pointer_cast<TextField>(field->shared_from_this());
}

} // namespace platform
