/*
 * Finds the pictures that the key window shows by walking its view tree with the visible
 * rectangle, and uses that set to free decoded pictures when a decode lacks room. Making room goes
 * in steps: the memory cache first, then the registered holders, and last the needed bytes are
 * booked in a shared counter that later calls count as taken. The booking lasts as long as someone
 * holds the returned promise.
 */
#include "Platform/UI/PictureSight.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "Platform/UI/Application.h"
#include "Platform/UI/ImageMemoryCache.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

namespace platform {

namespace {

// Written as a negated "greater than" so that a NaN size also counts as empty.
bool isEmpty(const Rect& r) { return !(r.width > 0) || !(r.height > 0); }

Rect intersection(const Rect& a, const Rect& b) {
    const double x = std::max(a.x, b.x), y = std::max(a.y, b.y);
    const double right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    // Rectangles that don't meet get size zero, not a negative one: spans 0 to 10 and 20 to 30
    // give x 20, right 10, width 0.
    return {x, y, std::max(0.0, right - x), std::max(0.0, bottom - y)};
}

// A scroll view shows only what lies within its bounds, as does a view that clips.
bool clips(const View& view) { return view.clipsToBounds() || dynamic_cast<const ScrollView*>(&view) != nullptr; }

// `visible`: the part of the window that can show, in the view's bounds coordinates.
void collect(const View& view, Rect visible, PicturesInSight& out) {
    if (!view.isShown()) return;
    if (clips(view)) {
        visible = intersection(visible, view.bounds());
        if (isEmpty(visible)) return;
    }
    // Outside its bounds an image view adds nothing, but the walk goes on, as subviews of a view
    // that doesn't clip may stick out into sight.
    if (auto imageView = dynamic_cast<const ImageView*>(&view); imageView && !isEmpty(intersection(visible, view.bounds()))) {
        if (auto image = imageView->image()) out.insert(image.get());
        if (auto image = imageView->highlightedImage()) out.insert(image.get());
    }
    for (const auto& sub : view.subviews()) {
        const Rect frame = sub->frame(), bounds = sub->bounds();
        // From the parent's coordinates to the subview's: with visible.x 0, frame.x 100 and
        // bounds.x 30, the visible part starts at -70.
        collect(*sub, {visible.x - frame.x + bounds.x, visible.y - frame.y + bounds.y, visible.width, visible.height}, out);
    }
}

// Room made for decodes that are to run again.
std::atomic<std::size_t> promisedBytes{0};

struct Holders {
    std::mutex mutex;
    std::vector<std::weak_ptr<PictureHolder>> list;
};
Holders& holders() {
    static auto* h = new Holders(); // lives for the process
    return *h;
}

} // namespace

bool isInSight(const View& view) {
    Rect region = view.bounds();
    const View* v = &view;
    for (;;) {
        if (!v->isShown()) return false;
        if (clips(*v)) {
            region = intersection(region, v->bounds());
            if (isEmpty(region)) return false;
        }
        auto parent = v->superview();
        // The top of the chain must be a window; a detached tree is out of sight.
        if (!parent) return dynamic_cast<const Window*>(v) != nullptr && !isEmpty(intersection(region, v->bounds()));
        region.x += v->frame().x - v->bounds().x;
        region.y += v->frame().y - v->bounds().y;
        v = parent.get();
    }
}

PicturesInSight picturesInSight() {
    PicturesInSight out;
    if (auto window = Application::shared().keyWindow()) collect(*window, window->bounds(), out);
    return out;
}

void addPictureHolder(const std::weak_ptr<PictureHolder>& holder) {
    auto& h = holders();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.list.erase(std::remove_if(h.list.begin(), h.list.end(), [](const auto& w) { return w.expired(); }), h.list.end());
    h.list.push_back(holder);
}

RoomMade letGoOfPicturesOutOfSight(std::size_t bytesNeeded) {
    // What the decode lacks, the room promised to others taken.
    auto missing = [bytesNeeded] {
        const std::size_t taken = Image::decodedBytes() + promisedBytes.load() + bytesNeeded;
        const std::size_t budget = Image::decodedBudget();
        // The sizes are unsigned, so the comparison keeps the subtraction from wrapping: taken 120
        // of budget 100 gives 20, taken 80 gives 0.
        return taken > budget ? taken - budget : 0;
    };
    RoomMade made;
    // More than the whole budget can't fit whatever is let go, so nothing is freed or promised.
    if (bytesNeeded > Image::decodedBudget()) return made;
    made.worthTrying = true;
    if (missing() > 0) ImageMemoryCache::shared().releaseUnheld(missing());
    if (std::size_t wanted = missing(); wanted > 0) {
        // Strong references are copied out so that holders run without the lock; one that calls
        // addPictureHolder would otherwise deadlock.
        std::vector<std::shared_ptr<PictureHolder>> live;
        {
            auto& h = holders();
            std::lock_guard<std::mutex> lock(h.mutex);
            for (const auto& weak : h.list)
                if (auto holder = weak.lock()) live.push_back(std::move(holder));
        }
        // Pictures a holder lets go of may still sit in the memory cache,
        // which the decode itself asks to make room.
        const auto inSight = picturesInSight();
        made.worthTrying = false;
        for (const auto& holder : live) {
            const std::size_t letGo = holder->letGoOfPicturesOutOfSight(inSight, wanted);
            made.worthTrying = made.worthTrying || letGo > 0;
            if (letGo >= wanted) break;
            // Can't wrap, as the loop has ended if letGo reached wanted.
            wanted -= letGo;
        }
    }
    promisedBytes += bytesNeeded;
    // The deleter gives the booked bytes back when the last copy of the promise goes.
    made.promise = std::shared_ptr<const void>(new std::size_t(bytesNeeded), [](const void* bytes) {
        const auto* promised = static_cast<const std::size_t*>(bytes);
        promisedBytes -= *promised;
        delete promised;
    });
    return made;
}

} // namespace platform
