/*
 * Turns drawing calls into a list of commands, in the order the calls are made, instead of
 * painting pixels. Each fill, stroke, image, mask or text call goes through command(), which
 * stamps the current state on the entry, so state must be set before the call it should affect.
 * Shapes are either passed in directly or gathered in the context's current path, which fillPath
 * and strokePath use up. DrawingView::recordDrawing runs a view's drawRect against a new context
 * and hands back the list.
 */
#include "Platform/UI/GraphicsContext.h"

#include <algorithm>

namespace platform {

void Path::addPolygon(const std::vector<Point>& points) {
    // No points add nothing; a single point still gives a move and a close.
    if (points.empty()) return;
    moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) lineTo(points[i]);
    close();
}

Path Path::roundedRect(Rect r, double radius) {
    Path p;
    // Limits the radius to half the shorter side so that opposite corners can't overlap: a 100 by
    // 20 rect with radius 50 gets 10.
    radius = std::clamp(radius, 0.0, std::min(r.width, r.height) / 2);
    if (radius <= 0) {
        p.addRect(r);
        return p;
    }
    // Corners as cubic curves with the usual circle constant.
    const double k = 0.5522847498 * radius;
    double x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    p.moveTo({x0 + radius, y0});
    p.lineTo({x1 - radius, y0});
    p.curveTo({x1 - radius + k, y0}, {x1, y0 + radius - k}, {x1, y0 + radius});
    p.lineTo({x1, y1 - radius});
    p.curveTo({x1, y1 - radius + k}, {x1 - radius + k, y1}, {x1 - radius, y1});
    p.lineTo({x0 + radius, y1});
    p.curveTo({x0 + radius - k, y1}, {x0, y1 - radius + k}, {x0, y1 - radius});
    p.lineTo({x0, y0 + radius});
    p.curveTo({x0, y0 + radius - k}, {x0 + radius - k, y0}, {x0 + radius, y0});
    p.close();
    return p;
}

std::vector<Point> Path::points() const {
    std::vector<Point> out;
    // A curve counts only by its end point, its control points being left out; elements without
    // points are skipped.
    for (const auto& e : elements_)
        if (!e.points.empty()) out.push_back(e.points.back());
    return out;
}

void GraphicsContext::restoreGState() {
    // With nothing saved, the current state simply stays as it is.
    if (stack_.empty()) return;
    state_ = stack_.back();
    stack_.pop_back();
}

void GraphicsContext::translate(double tx, double ty) {
    // The offset is in the current, already scaled units: after scale(2, 2), translate(10, 0) adds
    // 20 to translateX. Swapping the two calls adds only 10.
    state_.translateX += tx * state_.scaleX;
    state_.translateY += ty * state_.scaleY;
}

void GraphicsContext::scale(double sx, double sy) {
    state_.scaleX *= sx;
    state_.scaleY *= sy;
}

void GraphicsContext::setLineDash(double phase, std::vector<double> lengths) {
    state_.dashPhase = phase;
    state_.dashLengths = std::move(lengths);
}

void GraphicsContext::addPath(const Path& p) {
    for (const auto& e : p.elements()) {
        switch (e.kind) {
        case PathElement::Kind::MoveTo: path_.moveTo(e.points[0]); break;
        case PathElement::Kind::LineTo: path_.lineTo(e.points[0]); break;
        case PathElement::Kind::CurveTo: path_.curveTo(e.points[0], e.points[1], e.points[2]); break;
        case PathElement::Kind::Close: path_.close(); break;
        case PathElement::Kind::Rect: path_.addRect(e.rect); break;
        case PathElement::Kind::Ellipse: path_.addEllipseInRect(e.rect); break;
        }
    }
}

DrawCommand GraphicsContext::command(DrawCommand::Kind kind) const {
    DrawCommand c;
    c.kind = kind;
    c.state = state_;
    return c;
}

void GraphicsContext::fillPath() {
    fill(path_);
    // The path is used up here, so filling and then stroking one shape needs it added again, or
    // fill(p) and stroke(p), which leave path_ alone.
    path_ = Path();
}

void GraphicsContext::strokePath() {
    stroke(path_);
    path_ = Path();
}

void GraphicsContext::fill(const Path& p) {
    auto c = command(DrawCommand::Kind::Fill);
    c.path = p;
    commands_.push_back(std::move(c));
}

void GraphicsContext::stroke(const Path& p) {
    auto c = command(DrawCommand::Kind::Stroke);
    c.path = p;
    commands_.push_back(std::move(c));
}

void GraphicsContext::fillRect(Rect r) {
    Path p;
    p.addRect(r);
    fill(p);
}

void GraphicsContext::fillEllipseInRect(Rect r) {
    Path p;
    p.addEllipseInRect(r);
    fill(p);
}

void GraphicsContext::drawImage(std::shared_ptr<Image> image, Rect r) {
    auto c = command(DrawCommand::Kind::DrawImage);
    c.image = std::move(image);
    c.rect = r;
    commands_.push_back(std::move(c));
}

void GraphicsContext::clipToMask(Rect r, std::shared_ptr<Image> mask) {
    // The mask is recorded as a command at this place in the list; state_ doesn't change.
    auto c = command(DrawCommand::Kind::ClipToMask);
    c.image = std::move(mask);
    c.rect = r;
    commands_.push_back(std::move(c));
}

void GraphicsContext::drawText(std::string text, Rect r, Font font) {
    auto c = command(DrawCommand::Kind::DrawText);
    c.text = std::move(text);
    c.rect = r;
    c.font = std::move(font);
    commands_.push_back(std::move(c));
}

std::vector<DrawCommand> DrawingView::recordDrawing() {
    // A new context per call keeps state and commands from one recording out of the next.
    GraphicsContext context;
    drawRect(context, bounds());
    return context.commands();
}

} // namespace platform
