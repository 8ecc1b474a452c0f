#pragma once

#include <cstddef>
#include <memory>
#include <unordered_set>

#include "Platform/UI/Image.h"

namespace platform {

class View;

// Whether a person could see the view now: it is in a window, neither it nor
// a view above it is hidden or fully transparent, and it lies within the
// bounds of every scroll view and clipping view above it and of the window.
bool isInSight(const View& view);

using PicturesInSight = std::unordered_set<const Image*>;

// The pictures that image views in sight show now, in the key window.
// Main thread.
PicturesInSight picturesInSight();

// Something that keeps decoded pictures it can fetch again later (a screen's
// photo list, the image views of remote pictures): when decoded pictures
// need room, it lets go of pictures that nothing in sight shows, those it
// least expects to show again first, until it has let go of about `bytes`.
// The bytes let go of. Main thread.
class PictureHolder {
public:
    virtual ~PictureHolder() = default;
    virtual std::size_t letGoOfPicturesOutOfSight(const PicturesInSight& inSight, std::size_t bytes) = 0;
};

// Held weakly: a holder that goes is forgotten.
void addPictureHolder(const std::weak_ptr<PictureHolder>& holder);

// What was done for a decode that found no room: whether it is worth trying
// again (there is room now, or pictures were let go of), and the room
// promised to it, which later calls count as taken until the promise goes
// (once the decode has run again).
struct RoomMade {
    bool worthTrying = false;
    std::shared_ptr<const void> promise;
};

// Makes room in the decoded budget for a decode of `bytesNeeded`, besides
// the room promised to others: the memory cache lets go of pictures nothing
// else holds, then the holders of pictures that nothing in sight shows,
// until the decode would fit. Main thread. Decodes under way may still take
// the room first, so a decode tries a few times, as long as room is made.
RoomMade letGoOfPicturesOutOfSight(std::size_t bytesNeeded);

// How many times a decode refused for room tries again while room is made.
inline constexpr int kDecodeAttemptsForRoom = 4;

} // namespace platform
