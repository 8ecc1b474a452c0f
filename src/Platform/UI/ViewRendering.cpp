/*
 * Paints a view tree depth first, each parent before its subviews, passing the product of the
 * alphas down so that a hidden or fully faded view ends its whole branch.
 */
#include "Platform/UI/ViewRendering.h"

namespace platform {

namespace {

void render(const View& view, ImageContext& context, double alpha) {
    alpha *= view.alpha();
    if (view.isHidden() || alpha <= 0) return;
    const Rect b = view.bounds();
    context.saveGState();
    // Puts the bounds origin at the current origin: with bounds at y 50, content at y 50 lands on
    // 0 and content at y 60 on 10.
    context.translate(-b.x, -b.y);
    if (auto background = view.backgroundColor()) {
        Color c = *background;
        c.alpha *= alpha;
        context.fillRect(b, c);
    }
    if (auto* imageView = dynamic_cast<const ImageView*>(&view); imageView && imageView->image())
        context.drawImage(*imageView->image(), b);
    for (const auto& sub : view.subviews()) {
        context.saveGState();
        context.translate(sub->frame().x, sub->frame().y);
        render(*sub, context, alpha);
        context.restoreGState();
    }
    context.restoreGState();
}

} // namespace

void renderViewInContext(const View& view, ImageContext& context) { render(view, context, 1.0); }

} // namespace platform
