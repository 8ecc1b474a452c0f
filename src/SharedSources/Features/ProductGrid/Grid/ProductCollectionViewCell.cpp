/*
 * Builds a product cell in code and fills it from a product model. buildSubviews() runs through
 * the registered factory and creates the views; setupCell() then runs for each product shown, and
 * must clear as well as set, because a reused cell still carries the last product. It goes through
 * the heart, the picture, the fixed rows and last the rows whose content moves up to close gaps;
 * that last step may write to a label the fixed rows have just set. Taps on the heart or the area
 * around it flip the heart and go to a delegate.
 */
#include "SharedSources/Features/ProductGrid/Grid/ProductCollectionViewCell.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Foundation/KVTImageView.h"
#include "Foundation/SmallViews.h"
#include "Foundation/UIColor+HexString.h"
#include "Model/KVTProducts.h"
#include "Platform/Core/Device.h"
#include "Platform/UI/ViewController.h"
#include "Product/FavoritesManager.h"

using platform::Color;
using platform::Label;
using platform::Rect;

namespace {

constexpr double kWidth = 255, kHeight = 380;

Color darkText() { return UIColor::colorWithHexString("2D2926"); }

std::shared_ptr<Label> label(Rect frame, platform::Font font) {
    auto l = std::make_shared<Label>(frame);
    l->setFont(std::move(font));
    l->setTextColor(darkText());
    return l;
}

std::string upper(std::string text) {
    // toupper() needs a value that fits an unsigned char; passing a negative plain char would be
    // undefined behaviour.
    for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

void showText(const std::shared_ptr<Label>& row, const std::string& text, Color color) {
    row->setText(text);
    // Font and colour are set each time, since the row may last have held a coloured note.
    row->setFont(platform::Font::systemFont(14));
    row->setTextColor(color);
    row->setHidden(false);
}

} // namespace

void ProductCollectionViewCell::registerNib() {
    if (platform::Nib::hasView(kNibName)) return;
    platform::Nib::registerView(kNibName, [] {
        auto cell = std::make_shared<ProductCollectionViewCell>(Rect{0, 0, kWidth, kHeight});
        // A separate step after construction, because it calls shared_from_this(), which works
        // only once a shared_ptr owns the cell.
        cell->buildSubviews();
        return cell;
    });
}

std::shared_ptr<ProductCollectionViewCell> ProductCollectionViewCell::loadFromNib() {
    registerNib();
    return std::dynamic_pointer_cast<ProductCollectionViewCell>(platform::Nib::loadView(kNibName));
}

ProductCollectionViewCell::ProductCollectionViewCell(Rect frame) : platform::CollectionViewCell(frame) {
    setBackgroundView(nullptr);
}

void ProductCollectionViewCell::buildSubviews() {
    // The nib's selected background.
    setBackgroundView(std::make_shared<CustomCellBackground>(Rect{}));
    setBackgroundColor(Color::white());
    auto content = contentView();
    const double w = kWidth - 20;
    auto add = [&](const std::shared_ptr<platform::View>& v, unsigned mask = platform::Autoresizing::FlexibleWidth) {
        v->setAutoresizingMask(mask);
        content->addSubview(v);
    };
    productImage = std::make_shared<KVTImageView>(Rect{10, 10, w, 190});
    productImage->setContentMode(platform::ContentMode::ScaleAspectFit);
    add(productImage);
    callout = label({10, 10, 120, 20}, platform::Font::boldSystemFont(12));
    callout->setTextColor(Color::white());
    add(callout, platform::Autoresizing::None);
    btnFavorite = std::make_shared<platform::Button>(platform::Button::Type::Custom, Rect{kWidth - 44, 4, 40, 40});
    btnFavorite->setTitle("\u2661");
    btnFavorite->setTitle("\u2665", platform::ControlState::Selected);
    btnFavorite->setImageName("heartEmpty");
    btnFavorite->setImage(platform::Image::named("heartFull"), platform::ControlState::Selected);
    btnFavorite->setAccessibilityLabel("Favorite");
    add(btnFavorite, platform::Autoresizing::FlexibleLeftMargin);
    // A larger, clear tap area around the heart.
    favRegion = std::make_shared<platform::Button>(platform::Button::Type::Custom, Rect{kWidth - 70, 0, 70, 60});
    favRegion->setBackgroundColor(Color::clear());
    add(favRegion, platform::Autoresizing::FlexibleLeftMargin);
    // The tap area, added after the heart, covers it completely (185 to 255 against 211 to 251
    // across), so the heart is raised again to take its own taps.
    content->bringSubviewToFront(btnFavorite);
    topLineLabel = label({10, 205, w, 40}, platform::Font::systemFont(15));
    topLineLabel->setNumberOfLines(2);
    add(topLineLabel);
    moreInfo = label({10, 205, w, 20}, platform::Font::systemFont(12));
    moreInfo->setHidden(true);
    add(moreInfo);
    priceLabel = label({10, 248, w, 22}, platform::Font::boldSystemFont(16));
    add(priceLabel);
    // Each of the first two text rows shares its frame with a rating row, and the three rows step
    // by 24 points: 274, 298, 322. configureCellForDynamicRows() shows at most one of each pair.
    textValue1 = label({10, 274, w, 22}, platform::Font::systemFont(14));
    viewRow1 = std::make_shared<platform::View>(Rect{10, 274, w, 22});
    viewRow1Text = label({110, 0, w - 110, 22}, platform::Font::systemFont(14));
    viewRow1->addSubview(viewRow1Text);
    textValue2 = label({10, 298, w, 22}, platform::Font::systemFont(14));
    viewRow2 = std::make_shared<platform::View>(Rect{10, 298, w, 22});
    viewRow2Text = label({110, 0, w - 110, 22}, platform::Font::systemFont(14));
    viewRow2->addSubview(viewRow2Text);
    textValue3 = label({10, 322, w, 22}, platform::Font::systemFont(14));
    moreColors = label({10, 348, w, 22}, platform::Font::systemFont(14));
    // In reading order: each rating row beside the text row it stands in for.
    for (const auto& v : std::vector<std::shared_ptr<platform::View>>{textValue1, viewRow1, textValue2, viewRow2, textValue3, moreColors})
        add(v);

    std::weak_ptr<ProductCollectionViewCell> weak =
        std::dynamic_pointer_cast<ProductCollectionViewCell>(shared_from_this());
    btnFavorite->addAction(platform::ControlEvent::TouchUpInside, [weak](platform::Control& c) {
        if (auto cell = weak.lock()) cell->btnFavoriteTapped(c);
    });
    favRegion->addAction(platform::ControlEvent::TouchUpInside, [weak](platform::Control& c) {
        if (auto cell = weak.lock()) cell->favRegiontapped(c);
    });
}

void ProductCollectionViewCell::setupCell(const std::shared_ptr<KVTProducts>& product) {
    product_ = product;
    configureCellForFavorite(product);
    configureCellForImage(product);
    configureCellForStaticRows(product);
    configureCellForDynamicRows(product);
}

void ProductCollectionViewCell::configureCellForFavorite(const std::shared_ptr<KVTProducts>& product) {
    if (!btnFavorite) return;
    // A null product or one without an identity leaves the heart unselected; otherwise the
    // FavoritesManager decides, whatever the cell showed before.
    btnFavorite->setSelected(product && product->identity &&
                             FavoritesManager::sharedInstance().isFavoriteApiWebPID(*product->identity));
}

void ProductCollectionViewCell::configureCellForImage(const std::shared_ptr<KVTProducts>& product) {
    if (!productImage) return;
    // Replaces the former product's picture while the new one is loading.
    productImage->setImage(platform::Image::named("placeholder"));
    if (!product || !product->imageLink || !product->imageLink->uri || product->imageLink->uri->empty()) {
        productImage->setImageWithUrl(std::nullopt);
        productImage->setImage(platform::Image::named("placeholder"));
        return;
    }
    std::weak_ptr<ProductCollectionViewCell> weak =
        std::dynamic_pointer_cast<ProductCollectionViewCell>(shared_from_this());
    productImage->setImageWithUrl(*product->imageLink->uri, [weak](std::shared_ptr<platform::Image> image) {
        auto cell = weak.lock();
        if (!cell) return;
        if (image) cell->setNeedsLayout();
        else cell->productImage->setImage(platform::Image::named("placeholder"));
    });
}

void ProductCollectionViewCell::configureCellForStaticRows(const std::shared_ptr<KVTProducts>& product) {
    topLineLabel->setText(product ? product->topLine.value_or("") : "");
    // The sale price in red, the compared price struck through.
    priceLabel->setAttributedText(product && product->pricing ? product->pricing->formatedPriceLabel : std::nullopt);
    auto flag = product ? product->flag : nullptr;
    // A product without a flag colour gets a clear background, which also wipes the colour left by
    // an earlier flag.
    callout->setBackgroundColor(flag && flag->color ? flag->color : std::optional<Color>(Color::clear()));
    std::string name = flag ? flag->name.value_or("") : "";
    // A name of "New" becomes " NEW  ", the spaces letting the coloured background reach past the
    // letters. An empty name gets no padding.
    callout->setText(name.empty() ? "" : " " + upper(name) + "  ");
    // On a tablet this text has its own line at the bottom; on a phone
    // configureCellForDynamicRows() puts it in the first free row.
    moreColors->setText(product && platform::Device::current().isTablet() ? product->moreColors.value_or("") : "");
    moreColors->setFont(platform::Font::systemFont(14));
    moreColors->setTextColor(darkText());
}

// Hides and empties all rows, then fills them from the top in a fixed order: pacelet, rating,
// note, more colours. Since next moves on only when a row is used, absent values leave no gaps. On
// a phone with all four, next reaches 3 and the last text goes to moreColors; without a rating it
// is 2 and the text goes to textValue3.
void ProductCollectionViewCell::configureCellForDynamicRows(const std::shared_ptr<KVTProducts>& product) {
    for (const auto& v : {viewRow1, viewRow2}) v->setHidden(true);
    for (const auto& l : {textValue1, textValue2, textValue3, viewRow1Text, viewRow2Text}) {
        l->setHidden(true);
        l->setText("");
    }
    if (!product) return;
    const bool phone = !platform::Device::current().isTablet();
    if (phone) moreColors->setText("");

    struct Row {
        std::shared_ptr<Label> text;
        std::shared_ptr<platform::View> view;
        std::shared_ptr<Label> viewText;
    };
    // The third row has no rating view, so the code for the stars must not reach its null
    // pointers.
    const Row rows[] = {{textValue1, viewRow1, viewRow1Text}, {textValue2, viewRow2, viewRow2Text},
                        {textValue3, nullptr, nullptr}};
    std::size_t next = 0;

    const std::string pacelet = product->pacelet.value_or("");
    if (!pacelet.empty()) showText(rows[next++].text, pacelet, darkText());

    // An average of zero counts as no rating and takes no row. At most the pacelet row is taken by
    // now, so next is 0 or 1.
    if (product->rating && product->rating->average > 0) {
        // Only the first two rows can hold stars.
        if (next < 2) {
            const Row& row = rows[next++];
            // Walks a copy of the list, as removing a subview changes the original during the
            // loop. Without this step a reused cell would collect one star view per rated product.
            for (const auto& sub : std::vector<std::shared_ptr<platform::View>>(row.view->subviews()))
                if (std::dynamic_pointer_cast<RatingView>(sub)) sub->removeFromSuperview();
            auto stars = getRatingView(*product->rating, frame().width);
            row.view->insertSubview(stars, 0);
            row.view->setHidden(false);
            row.text->setHidden(true);
            row.viewText->setText(setRatingCount(product->rating->count));
            row.viewText->setHidden(false);
        }
    }

    const std::string note = product->note.value_or("");
    // The colour is chosen from the note as it came, while the text shown is in upper case. next
    // is at most 2 here, so the index stays inside the array.
    if (!note.empty()) showText(rows[next++].text, upper(note), getNoteColor(note));

    const std::string more = product->moreColors.value_or("");
    if (phone && !more.empty()) {
        if (next < 3) showText(rows[next].text, more, darkText());
        else showText(moreColors, more, darkText());
    }
}

Color ProductCollectionViewCell::getNoteColor(const std::string& note) {
    // The whole note has to match apart from case: "FREE SHIPPING" is red, "Free Shipping Today"
    // is orange.
    if (equalsIgnoringCase(note, "Free Shipping")) return Color::red_();
    return Color::rgba(236 / 255.0, 137 / 255.0, 40 / 255.0);
}

std::shared_ptr<platform::View> ProductCollectionViewCell::getRatingView(const KVTRating& rating, double width) {
    auto stars = std::make_shared<RatingView>(Rect{0, 1, width, 21});
    stars->setRating(static_cast<float>(rating.average));
    return stars;
}

std::string ProductCollectionViewCell::setRatingCount(double count) {
    // Casting a double outside the range of long long is undefined, so the value is clamped first;
    // infinities and NaN become 0. Fractions are cut, not rounded: 12.9 gives " (12)".
    double whole = std::isfinite(count) ? std::trunc(std::clamp(count, -1e15, 1e15)) : 0;
    char buf[48];
    std::snprintf(buf, sizeof buf, " (%lld)", static_cast<long long>(whole));
    return buf;
}

void ProductCollectionViewCell::btnFavoriteTapped(platform::Control& sender) { toggleBtnImage(sender); }

void ProductCollectionViewCell::favRegiontapped(platform::Control& sender) { toggleBtnImage(sender); }

void ProductCollectionViewCell::toggleBtnImage(platform::Control& sender) {
    // Flips the heart whichever of the two buttons was hit, and before the delegate is told, so
    // the delegate finds the new state. The next configureCellForFavorite() sets it from the
    // FavoritesManager again.
    btnFavorite->setSelected(!btnFavorite->isSelected());
    if (auto d = delegate_.lock()) d->btnFavoriteTapped(sender);
}
