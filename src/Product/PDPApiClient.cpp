/*
 * Builds the web address of a product page and loads the record behind it. The factory stores
 * type, term and slug and then derives the address; fetchProductDetail later fills either the
 * ensemble or the product record, sets the video title and runs the completion. The tag events
 * read category and video count from the product record, and without one these are "NA" and 0.
 */
#include "Product/PDPApiClient.h"

#include "Analytics/PDPGTMTag.h"
#include "Foundation/UIDevice+Info.h"
#include "Model/KVTEnsemble.h"
#include "Model/KVTFetch.h"
#include "Model/KVTProductDetail.h"
#include "Shell/PushController.h"

std::shared_ptr<PDPApiClient> PDPApiClient::initWithproductType(const std::string& productType,
                                                                const std::string& term, const std::string& slug) {
    auto client = std::make_shared<PDPApiClient>();
    client->productType_ = productType;
    client->term_ = term;
    client->slug_ = slug;
    // Reads the three fields set above, so it has to come after them.
    client->productDetailURL_ = client->productDetailWebView();
    return client;
}

std::string PDPApiClient::productDetailWebView() const {
    std::string url = PushController::productDetailWebView(productType_, term_, slug_);
    if (productType_ == "Ensemble" || productType_ == "SpecialProduct" || UIDevice::isIPhone()) return url;
    // The native half shows these parts of the page, whatever a link's own
    // "hide" says.
    const auto mark = url.find('?');
    std::string query = mark == std::string::npos ? "" : kvtfetch::queryLeavingOut(url.substr(mark + 1), {"hide"});
    // The link's own "hide" is dropped and the fixed one goes last: "page?a=1&hide=x" becomes
    // "page?a=1&hide=vid-pdimg-share-more-expanddesc", while a plain "page" gets the fixed part
    // right after the "?".
    url = url.substr(0, mark) + "?" + query + (query.empty() ? "" : "&");
    return url + "hide=vid-pdimg-share-more-expanddesc";
}

std::optional<std::string> PDPApiClient::videoTitleForCount(std::size_t videos) {
    if (videos >= 2) return std::string("Videos");
    if (videos == 1) return std::string("Video");
    return std::nullopt;
}

std::size_t PDPApiClient::videoCount() const { return productDetail_ ? productDetail_->videos.size() : 0; }

void PDPApiClient::fetchProductDetail(std::function<void()> completion) {
    // The completion does not run on this path.
    if (term_.empty()) return;
    // The answer does not keep the client alive; if the client is gone by then, the completion is
    // dropped with it.
    std::weak_ptr<PDPApiClient> weak = weak_from_this();
    if (productType_ == "Ensemble") {
        KVTEnsemble::getEnsembleDetails(term_, [weak, completion](std::shared_ptr<KVTEnsemble> ensemble, bool) {
            auto self = weak.lock();
            if (!self) return;
            self->ensembleDetail_ = std::move(ensemble);
            self->videoTitle_ = "";
            if (completion) completion();
        });
        return;
    }
    KVTProductDetail::getProductDetailsWithPid(term_, [weak, completion](std::shared_ptr<KVTProductDetail> detail, bool) {
        auto self = weak.lock();
        if (!self) return;
        self->productDetail_ = std::move(detail);
        if (auto title = videoTitleForCount(self->videoCount())) self->videoTitle_ = title;
        if (completion) completion();
    });
}

std::string PDPApiClient::returnCategory() const {
    if (!productDetail_ || productDetail_->categories.empty()) return "NA";
    auto first = productDetail_->categories.at(0);
    return first && first->name ? *first->name : "NA";
}

void PDPApiClient::btnVideoTappedOnPDPageGTM() const {
    // One video or none sends the event with the category; from two on the event carries no
    // category.
    if (videoCount() < 2) PDPGTMTag::buttonVideoProductPageWithStorefront(returnCategory(), std::string("product"));
    else PDPGTMTag::buttonVideosProductPage();
}

void PDPApiClient::btnZoomPDPageGTM() const { PDPGTMTag::buttonAltImageProductPage(); }

void PDPApiClient::btnVideoTappedOnAltPDPageGTM(const std::optional<std::string>& action) const {
    PDPGTMTag::buttonVideoProductPageWithStorefront(returnCategory(), action);
}
