#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Core/Geometry.h"
#include "Platform/UI/Image.h"
#include "Platform/UI/View.h"

namespace platform {

// A path in user coordinates.
struct PathElement {
    enum class Kind { MoveTo, LineTo, CurveTo, Close, Rect, Ellipse };
    Kind kind = Kind::MoveTo;
    std::vector<Point> points; // MoveTo/LineTo: 1; CurveTo: control 1, control 2, end
    Rect rect;                 // Rect, Ellipse
    bool operator==(const PathElement&) const = default;
};

class Path {
public:
    void moveTo(Point p) { elements_.push_back({PathElement::Kind::MoveTo, {p}, {}}); }
    void lineTo(Point p) { elements_.push_back({PathElement::Kind::LineTo, {p}, {}}); }
    void curveTo(Point c1, Point c2, Point end) { elements_.push_back({PathElement::Kind::CurveTo, {c1, c2, end}, {}}); }
    void close() { elements_.push_back({PathElement::Kind::Close, {}, {}}); }
    void addRect(Rect r) { elements_.push_back({PathElement::Kind::Rect, {}, r}); }
    void addEllipseInRect(Rect r) { elements_.push_back({PathElement::Kind::Ellipse, {}, r}); }
    // A closed polygon through the points.
    void addPolygon(const std::vector<Point>& points);
    // A rectangle with rounded corners; radius 0 gives the plain rectangle.
    static Path roundedRect(Rect r, double radius);

    bool empty() const { return elements_.empty(); }
    const std::vector<PathElement>& elements() const { return elements_; }
    // The points of the move, line and curve end elements, in order.
    std::vector<Point> points() const;
    bool operator==(const Path&) const = default;

private:
    std::vector<PathElement> elements_;
};

enum class LineJoin { Miter, Round, Bevel };
enum class LineCap { Butt, Round, Square };

// What fills and strokes are drawn with.
struct DrawingState {
    Color fillColor = Color::black();
    Color strokeColor = Color::black();
    double lineWidth = 1;
    double dashPhase = 0;
    std::vector<double> dashLengths; // empty: a solid line
    LineJoin lineJoin = LineJoin::Miter;
    LineCap lineCap = LineCap::Butt;
    // Axis-aligned transform: device = user * scale + translation.
    double scaleX = 1, scaleY = 1, translateX = 0, translateY = 0;
};

// One drawing operation, with the state it was drawn with.
struct DrawCommand {
    enum class Kind { Fill, Stroke, DrawImage, ClipToMask, DrawText };
    Kind kind = Kind::Fill;
    Path path;
    DrawingState state;
    std::shared_ptr<Image> image;
    Rect rect;
    std::string text;
    Font font;
};

// A drawing context that records what is drawn, so that what a view draws
// can be checked operation by operation.
class GraphicsContext {
public:
    void saveGState() { stack_.push_back(state_); }
    void restoreGState();
    void translate(double tx, double ty);
    void scale(double sx, double sy);

    void setFillColor(Color c) { state_.fillColor = c; }
    void setStrokeColor(Color c) { state_.strokeColor = c; }
    void setLineWidth(double w) { state_.lineWidth = w; }
    void setLineDash(double phase, std::vector<double> lengths);
    void setLineJoin(LineJoin j) { state_.lineJoin = j; }
    void setLineCap(LineCap c) { state_.lineCap = c; }
    const DrawingState& state() const { return state_; }

    // The current path, consumed by fillPath and strokePath.
    void beginPath() { path_ = Path(); }
    void moveTo(Point p) { path_.moveTo(p); }
    void addLineTo(Point p) { path_.lineTo(p); }
    void addCurveTo(Point c1, Point c2, Point end) { path_.curveTo(c1, c2, end); }
    void closePath() { path_.close(); }
    void addRect(Rect r) { path_.addRect(r); }
    void addEllipseInRect(Rect r) { path_.addEllipseInRect(r); }
    void addPath(const Path& p);
    void fillPath();
    void strokePath();

    void fill(const Path& p);
    void stroke(const Path& p);
    void fillRect(Rect r);
    void fillEllipseInRect(Rect r);
    void drawImage(std::shared_ptr<Image> image, Rect r);
    void clipToMask(Rect r, std::shared_ptr<Image> mask);
    void drawText(std::string text, Rect r, Font font);

    const std::vector<DrawCommand>& commands() const { return commands_; }
    void clear() { commands_.clear(); }

private:
    DrawCommand command(DrawCommand::Kind kind) const;

    DrawingState state_;
    std::vector<DrawingState> stack_;
    Path path_;
    std::vector<DrawCommand> commands_;
};

// A view that draws its own content.
class DrawingView : public View {
public:
    using View::View;
    // Draws the view's content in its own coordinates.
    virtual void drawRect(GraphicsContext& context, Rect rect) = 0;
    // What the view draws over its bounds.
    std::vector<DrawCommand> recordDrawing();
};

} // namespace platform
