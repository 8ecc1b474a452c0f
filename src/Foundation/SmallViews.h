#pragma once

#include <cstdint>
#include <memory>

#include "Platform/Core/Value.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/View.h"
#include "Platform/UI/ViewController.h"

// The small views the screens share: star rating, arrows, the round close
// button, dashed rules, cell backgrounds and payload-carrying views. Main thread.

// Star rating: the grey strip under the yellow one, the yellow cut at the rating.
class RatingView : public platform::View {
public:
    explicit RatingView(platform::Rect frame = {});
    float rating() const { return rating_; }
    void setRating(float rating);
    std::shared_ptr<platform::ImageView> backgroundImageView() const { return background_; }
    std::shared_ptr<platform::ImageView> foregroundImageView() const { return foreground_; }
    std::string className() const override { return "RatingView"; }

protected:
    void didMoveToSuperview() override;

private:
    void attachStrips();
    float rating_ = 0;
    std::shared_ptr<platform::ImageView> background_;
    std::shared_ptr<platform::ImageView> foreground_;
};

// A label whose text sits at the top instead of the vertical middle.
class VerticallyAlignedLabel : public platform::Label {
public:
    using platform::Label::Label;
    // The rectangle the text needs for its number of lines, at the top of the bounds.
    platform::Rect textRectForBounds(platform::Rect bounds, int numberOfLines) const;
    // Draws the text 2 points below the top of the rectangle.
    void drawTextInRect(platform::GraphicsContext& context, platform::Rect rect) const;
    std::string className() const override { return "VerticallyAlignedLabel"; }
};

class DownArrowView : public platform::DrawingView {
public:
    DownArrowView(platform::Rect frame, platform::Color color);
    void drawRect(platform::GraphicsContext& context, platform::Rect rect) override;
    platform::Color color() const { return mColor_; }

private:
    platform::Color mColor_;
};

class UpArrowView : public platform::DrawingView {
public:
    UpArrowView(platform::Rect frame, platform::Color color);
    void drawRect(platform::GraphicsContext& context, platform::Rect rect) override;

private:
    platform::Color mColor_;
};

// The round close button of the popover screen, drawn for 30 x 30.
class CloseButtonView : public platform::DrawingView {
public:
    explicit CloseButtonView(platform::Rect frame);
    CloseButtonView(platform::Rect frame, platform::Color borderColor);
    void drawRect(platform::GraphicsContext& context, platform::Rect rect) override;
    platform::Color borderColor() const { return mBorderColor_; }
    platform::Value dict() const { return dict_; }
    void setDict(platform::Value d) { dict_ = std::move(d); }
    // The white cross, in fixed coordinates.
    static const std::vector<platform::Point>& crossPoints();

private:
    platform::Color mBorderColor_;
    platform::Value dict_;
};

class DottedLine : public platform::DrawingView {
public:
    using platform::DrawingView::DrawingView;
    void drawRect(platform::GraphicsContext& context, platform::Rect rect) override;
};

// A black dashed shape over the bounds, described as the layer it adds.
class DottedLineVertical : public platform::View {
public:
    struct ShapeLayer {
        platform::Rect frame;
        platform::Path path;
        platform::Color strokeColor = platform::Color::black();
        std::optional<platform::Color> fillColor;
        double lineWidth = 3;
        platform::LineJoin lineJoin = platform::LineJoin::Round;
        std::vector<double> lineDashPattern{10, 5};
    };
    explicit DottedLineVertical(platform::Rect frame);
    const ShapeLayer& shapeLayer() const { return layer_; }

private:
    ShapeLayer layer_;
};

class CustomCellBackground : public platform::DrawingView {
public:
    using platform::DrawingView::DrawingView;
    void drawRect(platform::GraphicsContext& context, platform::Rect rect) override;
};

class ThumbNailCellBackground : public platform::DrawingView {
public:
    using platform::DrawingView::DrawingView;
    void drawRect(platform::GraphicsContext& context, platform::Rect rect) override;
};

class ArcView : public platform::DrawingView {
public:
    ArcView(platform::Rect frame, double x, double y, double x1, double y1, double x2, double y2, double r);
    void drawRect(platform::GraphicsContext& context, platform::Rect rect) override;

private:
    double x_, y_, x1_, y1_, x2_, y2_;
};

class CircularButton : public platform::Button {
public:
    explicit CircularButton(platform::Rect frame = {});
};

// A view carrying the payload its screen attaches.
class DictView : public platform::View {
public:
    using platform::View::View;
    ~DictView() override { dict_ = platform::Value(); }
    platform::Value dict() const { return dict_; }
    void setDict(platform::Value d) { dict_ = std::move(d); }

private:
    platform::Value dict_;
};

class SubView : public platform::View {
public:
    using platform::View::View;
    std::int64_t subTag() const { return subTag_; }
    void setSubTag(std::int64_t t) { subTag_ = t; }

private:
    std::int64_t subTag_ = 0;
};

// A button carrying a payload dictionary.
class Button : public platform::Button {
public:
    using platform::Button::Button;
    platform::Value dict() const { return dict_; }
    void setDict(platform::Value d) { dict_ = std::move(d); }

private:
    platform::Value dict_;
};

// The account screens' busy overlay; its look comes from its interface file.
class ActivityIndicatorViewController : public platform::ViewController {
public:
    using platform::ViewController::ViewController;
};

// The one fixed-space item of width -10 placed first in the left bar items.
class NegativeSpacerBarButtonItem : public platform::BarButtonItem {
public:
    static std::shared_ptr<NegativeSpacerBarButtonItem> sharedInstance();
    NegativeSpacerBarButtonItem();
};
