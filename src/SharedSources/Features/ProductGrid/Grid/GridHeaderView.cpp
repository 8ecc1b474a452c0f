/*
 * Builds two kinds of grid header in code and hands them out through the nib registry. Each
 * initWithFrame() registers its factories, loads one by name and then applies the caller's frame,
 * so the registered sizes are just starting sizes for the autoresizing masks. The child views are
 * created in the factories and not in a constructor, so code that reads them, such as
 * NoResultsHeaderView::setup(), needs a header that came from the registry. A tap on the filter
 * button goes through the header to a weakly held delegate.
 */
#include "SharedSources/Features/ProductGrid/Grid/GridHeaderView.h"

#include "Model/KVTPageLayout.h"
#include "Platform/Core/Device.h"

using platform::Autoresizing::FlexibleLeftMargin;
using platform::Autoresizing::FlexibleWidth;
using platform::Color;
using platform::Rect;

namespace {

// One layout for every device: the count on the left, the filter button and
// its chevron on the right.
std::shared_ptr<platform::View> makeGridHeader(double width) {
    auto header = std::make_shared<GridHeaderView>(Rect{0, 0, width, 44});
    header->setBackgroundColor(Color::white());
    header->filterToolbar = std::make_shared<platform::View>(Rect{0, 0, width, 44});
    header->filterToolbar->setAutoresizingMask(FlexibleWidth);
    header->addSubview(header->filterToolbar);
    header->productCountLabel = std::make_shared<platform::Label>(Rect{12, 12, 200, 20});
    header->productCountLabel->setFont(platform::Font::systemFont(14));
    header->filterToolbar->addSubview(header->productCountLabel);
    // Placed from the right edge: at width 320 it runs from 150 to 310, and the flexible left
    // margin keeps the 10-point gap when the header gets wider.
    header->button = std::make_shared<platform::Button>(platform::Button::Type::Custom, Rect{width - 170, 6, 160, 32});
    header->button->setTitle("FILTER & SORT");
    header->button->setTitleColor(Color::white());
    header->button->setAutoresizingMask(FlexibleLeftMargin);
    header->filterToolbar->addSubview(header->button);
    // In the button's own coordinates: 138 + 12 = 150, which leaves 10 of its 160 points at the
    // right.
    header->chevronImageView = std::make_shared<platform::ImageView>(Rect{138, 10, 12, 12});
    header->chevronImageView->setImage(platform::Image::named("chevronDown.png"));
    header->button->addSubview(header->chevronImageView);
    // Wraps the button just built, so it has to come after it; this item is what the delegate
    // receives.
    header->filterbarButton = std::make_shared<platform::BarButtonItem>(header->button);
    // The button is owned by the header, so its action must not own the header in turn.
    std::weak_ptr<GridHeaderView> weak = header;
    header->button->addAction(platform::ControlEvent::TouchUpInside, [weak](platform::Control&) {
        if (auto h = weak.lock()) h->barButtonFilter();
    });
    return header;
}

void registerIfMissing(const char* name, double width) {
    // registerNibs() runs for each header made through initWithFrame(), so a name already taken is
    // left as it is.
    if (platform::Nib::hasView(name)) return;
    platform::Nib::registerView(name, [width] { return makeGridHeader(width); });
}

} // namespace

const char* GridHeaderView::nibNameForDevice() {
    auto& device = platform::Device::current();
    auto bounds = device.screenBounds();
    // The longer side counts as the height, so a phone held sideways, 667 by 375, still gives 667.
    return nibNameFor(device.isTablet(), std::max(bounds.width, bounds.height));
}

const char* GridHeaderView::nibNameFor(bool tablet, double height) {
    if (tablet) return "GridHeaderViewIpad";
    if (height == 568 || height == 480) return "GridHeaderView";
    if (height == 667) return "GridHeaderViewiPhone6";
    // Takes every other phone height, so 736 and 812 both end here.
    return "GridHeaderViewiPhone6p";
}

void GridHeaderView::registerNibs() {
    registerIfMissing("GridHeaderViewIpad", 768);
    registerIfMissing("GridHeaderView", 320);
    registerIfMissing("GridHeaderViewiPhone6", 375);
    registerIfMissing("GridHeaderViewiPhone6p", 414);
}

std::shared_ptr<GridHeaderView> GridHeaderView::initWithFrame(Rect frame) {
    registerNibs();
    // The cast gives null when the loaded view is of another class, hence the test before the
    // frame is set.
    auto header = std::dynamic_pointer_cast<GridHeaderView>(platform::Nib::loadView(nibNameForDevice()));
    if (header) header->setFrame(frame);
    return header;
}

void GridHeaderView::barButtonFilter() { btnSortFilterTapped(filterbarButton); }

void GridHeaderView::btnSortFilterTapped(const std::shared_ptr<platform::BarButtonItem>& sender) {
    if (auto d = delegate_.lock()) d->btnSortFilterTapped(sender);
}

// ---- No results --------------------------------------------------------------------

void NoResultsHeaderView::registerNib() {
    if (platform::Nib::hasView("NoResultsHeaderView")) return;
    platform::Nib::registerView("NoResultsHeaderView", [] {
        auto header = std::make_shared<NoResultsHeaderView>(Rect{0, 0, 768, 100});
        header->backGroundView = std::make_shared<platform::View>(Rect{0, 0, 768, 100});
        header->backGroundView->setAutoresizingMask(FlexibleWidth);
        header->backGroundView->setBackgroundColor(Color::white());
        header->addSubview(header->backGroundView);
        // 728 is the width of 768 less 20 on each side; the flexible width set below keeps both
        // margins at other sizes.
        header->titleLabel = std::make_shared<platform::Label>(Rect{20, 18, 728, 28});
        header->titleLabel->setFont(platform::Font::boldSystemFont(20));
        header->titleLabel->setTextColor(Color::rgba(51 / 255.0, 51 / 255.0, 51 / 255.0));
        header->subTitleLabel = std::make_shared<platform::Label>(Rect{20, 52, 728, 36});
        header->subTitleLabel->setFont(platform::Font::systemFont(14));
        header->subTitleLabel->setTextColor(Color::rgba(51 / 255.0, 51 / 255.0, 51 / 255.0));
        header->subTitleLabel->setNumberOfLines(2);
        header->resultsCount = std::make_shared<platform::Label>(Rect{20, 52, 200, 20});
        header->resultsCount->setHidden(true);
        // Added after the background view, so that the labels lie on top of it.
        for (const auto& l : {header->titleLabel, header->subTitleLabel, header->resultsCount}) {
            l->setAutoresizingMask(FlexibleWidth);
            header->addSubview(l);
        }
        return header;
    });
}

std::shared_ptr<NoResultsHeaderView> NoResultsHeaderView::initWithFrame(Rect frame) {
    registerNib();
    auto header = std::dynamic_pointer_cast<NoResultsHeaderView>(platform::Nib::loadView("NoResultsHeaderView"));
    if (header) header->setFrame(frame);
    return header;
}

void NoResultsHeaderView::setup(const KVTPageLayout& page) {
    const Color blue = Color::rgba(0, 163 / 255.0, 224 / 255.0);
    titleText_ = platform::AttributedString("NO RESULTS FOUND FOR ", {titleLabel->textColor()});
    // A term of boots gives NO RESULTS FOUND FOR "boots", with the quotes in blue too; a missing
    // term leaves an empty pair of quotes.
    titleText_.append("\"" + page.term.value_or("") + "\"", {blue});
    titleLabel->setText(titleText_.string());
    subTitleText_ = platform::AttributedString("WE CAN'T FIND WHAT YOU ARE SEARCHING FOR ", {Color::red_()});
    subTitleText_.append("BUT HERE ARE OUR BEST-SELLERS WE COULDNT LET YOU MISS", {subTitleLabel->textColor()});
    subTitleLabel->setText(subTitleText_.string());
}
