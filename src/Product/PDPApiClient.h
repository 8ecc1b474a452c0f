#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

class KVTEnsemble;
class KVTProductDetail;

// The product page's identity and loaded record: builds the site's product
// page URL once and fetches the product record for the gallery and videos.
class PDPApiClient : public std::enable_shared_from_this<PDPApiClient> {
public:
    // productType "Ensemble" or "SpecialProduct" change the page; anything
    // else is a plain product.
    static std::shared_ptr<PDPApiClient> initWithproductType(const std::string& productType, const std::string& term,
                                                             const std::string& slug);

    // Fetches the product record; the completion runs on the main loop once it
    // is stored. Nothing happens for an empty term.
    void fetchProductDetail(std::function<void()> completion);
    // The web page URL for the type, term and slug.
    std::string productDetailWebView() const;
    // The first category's name of the record, "NA" without one.
    std::string returnCategory() const;
    std::size_t videoCount() const;

    // Tag events of the product page and its videos screen.
    void btnVideoTappedOnPDPageGTM() const;
    void btnZoomPDPageGTM() const;
    void btnVideoTappedOnAltPDPageGTM(const std::optional<std::string>& action) const;

    const std::string& term() const { return term_; }
    const std::string& productType() const { return productType_; }
    const std::string& slug() const { return slug_; }
    const std::string& productDetailURL() const { return productDetailURL_; }
    std::shared_ptr<KVTProductDetail> productDetail() const { return productDetail_; }
    void setProductDetail(std::shared_ptr<KVTProductDetail> detail) { productDetail_ = std::move(detail); }
    std::shared_ptr<KVTEnsemble> ensembleDetail() const { return ensembleDetail_; }
    // "Video", "Videos", "" (an ensemble), or none.
    const std::optional<std::string>& videoTitle() const { return videoTitle_; }
    // The title for a number of videos: "Videos" for 2 or more, "Video" for 1, none for 0.
    static std::optional<std::string> videoTitleForCount(std::size_t videos);

private:
    std::string term_, productType_, slug_, productDetailURL_;
    std::shared_ptr<KVTProductDetail> productDetail_;
    std::shared_ptr<KVTEnsemble> ensembleDetail_;
    std::optional<std::string> videoTitle_;
};
