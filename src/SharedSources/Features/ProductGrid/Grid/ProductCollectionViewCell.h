#pragma once

#include <memory>
#include <string>

#include "Platform/UI/CollectionView.h"

class KVTImageView;
class KVTProducts;
class KVTRating;

class ProductCollectionViewCellDelegate {
public:
    virtual ~ProductCollectionViewCellDelegate() = default;
    // The heart (or the larger area around it) was tapped; the cell has flipped it already.
    virtual void btnFavoriteTapped(platform::Control& sender) = 0;
};

// The tile of one product in a grid: image, top line, price, flag callout, up
// to three detail rows (instalments, rating, note; more colours on a phone),
// the more-colours text and the favorite heart. Made from its nib.
class ProductCollectionViewCell : public platform::CollectionViewCell {
public:
    static constexpr const char* kNibName = "ProductCollectionViewCell";
    // Registers the nib's factory (once) and loads a cell from it.
    static void registerNib();
    static std::shared_ptr<ProductCollectionViewCell> loadFromNib();

    explicit ProductCollectionViewCell(platform::Rect frame = {});

    // Sets everything the product decides; nothing of a previous product stays.
    void setupCell(const std::shared_ptr<KVTProducts>& product);
    void configureCellForFavorite(const std::shared_ptr<KVTProducts>& product);
    void configureCellForImage(const std::shared_ptr<KVTProducts>& product);
    void configureCellForStaticRows(const std::shared_ptr<KVTProducts>& product);
    void configureCellForDynamicRows(const std::shared_ptr<KVTProducts>& product);
    // Red for "Free Shipping" in any letter case, orange otherwise.
    static platform::Color getNoteColor(const std::string& note);
    static std::shared_ptr<platform::View> getRatingView(const KVTRating& rating, double width);
    // " (%@)" with the count truncated to an integer.
    static std::string setRatingCount(double count);

    void btnFavoriteTapped(platform::Control& sender);
    void favRegiontapped(platform::Control& sender);
    void toggleBtnImage(platform::Control& sender);

    std::shared_ptr<KVTProducts> product() const { return product_; }
    void setDelegate(std::weak_ptr<ProductCollectionViewCellDelegate> d) { delegate_ = std::move(d); }

    // Outlets.
    std::shared_ptr<KVTImageView> productImage;
    std::shared_ptr<platform::Label> topLineLabel, moreInfo, priceLabel, callout;
    std::shared_ptr<platform::Button> btnFavorite, favRegion;
    std::shared_ptr<platform::Label> moreColors;
    std::shared_ptr<platform::View> viewRow1, viewRow2;
    std::shared_ptr<platform::Label> textValue1, textValue2, textValue3, viewRow1Text, viewRow2Text;

    std::string className() const override { return "ProductCollectionViewCell"; }

private:
    void buildSubviews();
    std::weak_ptr<ProductCollectionViewCellDelegate> delegate_;
    std::shared_ptr<KVTProducts> product_;
};
