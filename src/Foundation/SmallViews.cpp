/*
 * Builds the shared small views, which work in two ways. The drawing views keep only colours or
 * coordinates from their constructor and repaint everything from them in drawRect, so a repaint
 * depends on no earlier one. The others set themselves up by configuring the platform view they
 * extend: the rating view resizes two image strips, the circular button sets its border and title,
 * and the vertical rule records a shape layer. Coordinates start at the top left, with y growing
 * downward.
 */
#include "Foundation/SmallViews.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Foundation/UIColor+HexString.h"
#include "Platform/Core/Value.h"

using platform::Color;
using platform::Point;
using platform::Rect;

// ---- RatingView ---------------------------------------------------------------

RatingView::RatingView(Rect frame) : View(frame) {
    background_ = std::make_shared<platform::ImageView>(platform::Image::named("StarsBackground.png"));
    foreground_ = std::make_shared<platform::ImageView>(platform::Image::named("StarsYellowForeground.png"));
    // Left alignment keeps both images unscaled at the left edge. With clipping on the yellow
    // strip, a narrower frame then hides its right-hand stars instead of squeezing them.
    for (const auto& v : {background_, foreground_}) v->setContentMode(platform::ContentMode::Left);
    foreground_->setClipsToBounds(true);
}

// The strips are added once the view has a shared owner (subviews keep a
// weak reference to it): on its first rating or when it is placed.
void RatingView::attachStrips() {
    const auto& subs = subviews();
    // Both setRating and didMoveToSuperview come through here, so finding the grey strip means the
    // pair is already in place. Adding grey first leaves yellow on top.
    if (std::find(subs.begin(), subs.end(), background_) != subs.end()) return;
    addSubview(background_);
    addSubview(foreground_);
}

void RatingView::didMoveToSuperview() { attachStrips(); }

void RatingView::setRating(float rating) {
    rating_ = rating;
    attachStrips();
    platform::Size bg = background_->image() ? background_->image()->size() : platform::Size{};
    platform::Size fg = foreground_->image() ? foreground_->image()->size() : platform::Size{};
    background_->setFrame({0, 2.5, bg.width, bg.height});
    foreground_->setFrame({0, 2.5, bg.width * rating / 5, fg.height});
    // What the stars show, for a reader of the screen: "4 stars", "4.5 stars", "1 star".
    const double shown = std::isfinite(rating) ? std::round(std::clamp(static_cast<double>(rating), 0.0, 5.0) * 10) / 10 : 0;
    // The label value is rounded to one decimal, so 4.46 reads "4.5 stars". A rating that is not
    // finite reads as 0, and exactly 1 takes the singular.
    foreground_->setAccessibilityLabel(platform::formatDouble(shown) + (shown == 1 ? " star" : " stars"));
}

// ---- VerticallyAlignedLabel ----------------------------------------------------

Rect VerticallyAlignedLabel::textRectForBounds(Rect bounds, int numberOfLines) const {
    // One line is counted as the font's point size, so three lines at size 12 allow at most 36
    // points of height. A line count of 0 sets no such limit, and the bounds still cap both width
    // and height.
    platform::Size needed = sizeThatFits({bounds.width, bounds.height});
    double lineHeight = font().size;
    double height = needed.height;
    if (numberOfLines > 0) height = std::min(height, numberOfLines * lineHeight);
    return {bounds.x, bounds.y, std::min(needed.width, bounds.width), std::min(height, bounds.height)};
}

void VerticallyAlignedLabel::drawTextInRect(platform::GraphicsContext& context, Rect rect) const {
    Rect textRect = textRectForBounds(rect, numberOfLines());
    textRect.y = rect.y + 2;
    context.setFillColor(textColor());
    context.drawText(text(), textRect, font());
}

// ---- Arrows -----------------------------------------------------------------------

DownArrowView::DownArrowView(Rect frame, Color color) : DrawingView(frame), mColor_(color) {
    setBackgroundColor(Color::clear());
}

// For bounds of 20 x 10 the corners are (20, 0), (10, 10) and (0, 0). The shape follows the bounds
// and not the passed rectangle, so a partial repaint draws the same triangle.
void DownArrowView::drawRect(platform::GraphicsContext& context, Rect) {
    Rect b = bounds();
    context.beginPath();
    context.moveTo({b.width, 0});
    context.addLineTo({b.width / 2, b.height});
    context.addLineTo({0, 0});
    context.closePath();
    context.setFillColor(mColor_);
    context.fillPath();
}

UpArrowView::UpArrowView(Rect frame, Color color) : DrawingView(frame), mColor_(color) {
    setBackgroundColor(Color::clear());
}

// The down arrow mirrored: the base lies on the bottom edge and the tip touches the middle of the
// top edge.
void UpArrowView::drawRect(platform::GraphicsContext& context, Rect) {
    Rect b = bounds();
    context.beginPath();
    context.moveTo({0, b.height});
    context.addLineTo({b.width / 2, 0});
    context.addLineTo({b.width, b.height});
    context.closePath();
    context.setFillColor(mColor_);
    context.fillPath();
}

// ---- CloseButtonView ---------------------------------------------------------------

CloseButtonView::CloseButtonView(Rect frame) : CloseButtonView(frame, Color::white()) {}

CloseButtonView::CloseButtonView(Rect frame, Color borderColor) : DrawingView(frame), mBorderColor_(borderColor) {
    setBackgroundColor(Color::clear());
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid.
const std::vector<Point>& CloseButtonView::crossPoints() {
    static const std::vector<Point> points{{7, 9},   {9, 7},   {14, 12}, {15, 12}, {20, 7},  {22, 9},
                                           {17, 14}, {17, 15}, {22, 20}, {20, 22}, {15, 17}, {14, 17},
                                           {9, 22},  {7, 20},  {12, 15}, {12, 14}, {6, 8}};
    return points;
}

// The layers must be painted in this order, since each covers part of the one before. At width 30
// the black disc is 26 across and leaves a 2-point ring of the border colour. The discs scale with
// the width, but the cross keeps its fixed points between 6 and 22, so another size moves it off
// centre.
void CloseButtonView::drawRect(platform::GraphicsContext& context, Rect rect) {
    double w = rect.width; // a circle: the width serves for both sides
    context.setFillColor(mBorderColor_);
    context.fillEllipseInRect({0, 0, w, w});
    context.setFillColor(Color::black());
    context.fillEllipseInRect({2, 2, w - 4, w - 4});
    platform::Path cross;
    cross.addPolygon(crossPoints());
    context.setFillColor(Color::white());
    context.fill(cross);
}

// ---- Rules and backgrounds ------------------------------------------------------------

void DottedLine::drawRect(platform::GraphicsContext& context, Rect) {
    context.setLineWidth(4);
    context.setStrokeColor(UIColor::KVTBorderColor());
    context.setLineDash(0, {4, 2});
    context.beginPath();
    // A stroke is centred on its path, so y = 2 with width 4 fills the band from 0 to 4.
    context.moveTo({0, 2});
    context.addLineTo({bounds().width, 2});
    context.strokePath();
}

// The path is measured once, from the bounds at construction, so the view should be created at its
// final size.
DottedLineVertical::DottedLineVertical(Rect frame) : View(frame) {
    layer_.frame = bounds();
    layer_.path.moveTo({bounds().width / 2, 0});
    layer_.path.lineTo({bounds().width / 2, bounds().height});
}

// The fill comes after the stroke and covers its inner half, 2.5 of the 5 points. Swapping the two
// would show a thicker black edge inside the cell.
void CustomCellBackground::drawRect(platform::GraphicsContext& context, Rect rect) {
    platform::Path path = platform::Path::roundedRect(rect, 0);
    context.setStrokeColor(Color::black());
    context.setLineWidth(5);
    context.stroke(path);
    context.setFillColor(Color::rgba(248.0 / 255, 250.0 / 255, 1, 1));
    context.fill(path);
}

// Draws a single line along the top edge of the passed rectangle, half of its 2-point width
// falling below that edge.
void ThumbNailCellBackground::drawRect(platform::GraphicsContext& context, Rect rect) {
    context.setStrokeColor(Color::red_());
    context.setLineWidth(2);
    context.beginPath();
    context.moveTo({rect.x, rect.y});
    context.addLineTo({rect.x + rect.width, rect.y});
    context.strokePath();
}

// The radius is taken but the curve does not use it.
ArcView::ArcView(Rect frame, double x, double y, double x1, double y1, double x2, double y2, double)
    : DrawingView(frame), x_(x), y_(y), x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}

void ArcView::drawRect(platform::GraphicsContext& context, Rect) {
    context.setStrokeColor(Color::white());
    context.setLineWidth(2);
    context.beginPath();
    context.moveTo({x_, y_});
    // The first control point is pulled to three quarters of (x1, y1), so (100, 40) becomes (75,
    // 30). The second lies 200 points below the end point, which makes the curve arrive there from
    // below.
    context.addCurveTo({0.75 * x1_, 0.75 * y1_}, {x2_, y2_ + 200}, {x2_, y2_});
    context.strokePath();
}

// ---- Buttons and items -----------------------------------------------------------------

CircularButton::CircularButton(Rect frame) : platform::Button(Type::Custom, frame) {
    // Half the width gives a circle only for a square frame. The radius is set once, so a later
    // resize needs a new one.
    setCornerRadius(frame.width / 2);
    setBorderColor(Color::black());
    setBorderWidth(2);
    setBackgroundColor(Color::clear());
    setTitleFont(platform::Font::boldSystemFont(15));
    setTitleColor(Color::black());
}

// A negative width takes space away, drawing the items that follow 10 points closer to the edge.
NegativeSpacerBarButtonItem::NegativeSpacerBarButtonItem() : BarButtonItem(SystemItem::FixedSpace) { setWidth(-10); }

std::shared_ptr<NegativeSpacerBarButtonItem> NegativeSpacerBarButtonItem::sharedInstance() {
    static std::once_flag once;
    static std::shared_ptr<NegativeSpacerBarButtonItem> item;
    // The item is created on the first call, and call_once keeps simultaneous first calls from
    // making two.
    std::call_once(once, [] { item = std::make_shared<NegativeSpacerBarButtonItem>(); });
    return item;
}
