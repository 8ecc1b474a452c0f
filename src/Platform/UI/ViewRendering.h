#pragma once

#include "Platform/UI/ImageContext.h"
#include "Platform/UI/View.h"

namespace platform {

// Draws a view and its subviews into the context, as a layer renders itself:
// in the view's bounds coordinates, each shown subview at its frame, with
// background colours (faded by the views' alpha) and image views' images.
// Text and drawn content are not rasterised by the headless views.
void renderViewInContext(const View& view, ImageContext& context);

} // namespace platform
