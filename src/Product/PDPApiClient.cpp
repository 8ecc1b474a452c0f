#include "Product/PDPApiClient.h"

#include "Foundation/UIDevice+Info.h"
#include "Model/KVTEnsemble.h"
#include "Model/KVTProductDetail.h"
#include "Shell/PushController.h"

std::shared_ptr<PDPApiClient> PDPApiClient::initWithproductType(const std::string& productType,
                                                                const std::string& term, const std::string& slug) {
    auto client = std::make_shared<PDPApiClient>();
    client->productType_ = productType;
    client->term_ = term;
    client->slug_ = slug;
    client->productDetailURL_ = client->productDetailWebView();
    return client;
}

std::string PDPApiClient::productId(const std::string& term) { return term.substr(0, term.find('?')); }

std::string PDPApiClient::productDetailWebView() const {
    std::string url = PushController::productDetailWebView(productType_, term_, slug_);
    if (productType_ == "Ensemble" || productType_ == "SpecialProduct" || UIDevice::isIPhone()) return url;
    // The native half shows these parts of the page.
    url += url.find('?') == std::string::npos ? "?" : "&";
    return url + "hide=vid-pdimg-share-more-expanddesc";
}

void PDPApiClient::fetchProductDetail(std::function<void()> completion) {
    if (term_.empty()) return;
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
    // The record is asked for by the product id alone; a deep link's query
    // belongs to the web page.
    KVTProductDetail::getProductDetailsWithPid(
        productId(term_), [weak, completion](std::shared_ptr<KVTProductDetail> detail, bool) {
            auto self = weak.lock();
            if (!self) return;
            self->productDetail_ = detail;
            const std::size_t videos = detail ? detail->videos.size() : 0;
            if (videos >= 2) self->videoTitle_ = "Videos";
            else if (videos == 1) self->videoTitle_ = "Video";
            if (completion) completion();
        });
}
