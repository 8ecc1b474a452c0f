/*
 * Holds a product's description as typed models: the product with its images, videos and
 * categories. Each class ties answer keys to members in its fields() table, which can also limit
 * or replace how a field is handled. KVTVideos and KVTProductDetail extend initWithDictionary to
 * add derived values after that read. These do not follow later edits, so code that changes videos
 * or images must store resolveVideo() and call returnImageList() again.
 */
#pragma once

#include "Model/KVTModelObject.h"

// One picture of a product. Its normal and plus-size URLs are independent: with both set it yields
// an entry in each of the product's image lists, with neither it yields none.
class KVTImages : public KVTModel<KVTImages> {
public:
    // Kept as plain text; nothing in this class parses it.
    std::optional<std::string> jsonZoomUrls;
    std::optional<std::string> thumbnailUrl;
    std::optional<std::string> jsonPlusSizeZoomUrls;
    std::optional<std::string> plusSizeProductImageUrl;
    // returnImageList copies the URL unchanged, so readers of imageList get the marker too.
    std::optional<std::string> url; // carries "#RECIPE#"
    std::optional<std::string> plusName;
    std::optional<std::string> name;
    std::optional<std::string> imagesDescription;
    bool isDefault = false;

    static const KVTFieldTable<KVTImages>& fields() {
        // Built on the first call and then shared by all instances, so an entry must not depend on
        // one object.
        static const KVTFieldTable<KVTImages> table{
            textField("JsonZoomUrls", &KVTImages::jsonZoomUrls),
            textField("ThumbnailUrl", &KVTImages::thumbnailUrl),
            textField("JsonPlusSizeZoomUrls", &KVTImages::jsonPlusSizeZoomUrls),
            textField("PlusSizeProductImageUrl", &KVTImages::plusSizeProductImageUrl),
            textField("Url", &KVTImages::url),
            textField("PlusName", &KVTImages::plusName),
            textField("Name", &KVTImages::name),
            textField("Description", &KVTImages::imagesDescription),
            flagField("IsDefault", &KVTImages::isDefault),
        };
        return table;
    }
};

// One video of a product. A list of videos is filtered by iosUrl, while the product's videoUrl is
// taken from httpUrl.
class KVTVideos : public KVTModel<KVTVideos> {
public:
    std::optional<std::string> iosUrl; // what the players of this app play
    bool isInlineVideo = false;
    std::optional<std::string> analyticCat;
    std::optional<std::string> rtmpUrl;
    double iosRuntime = 0;
    std::optional<std::string> label;
    double flvRuntime = 0;
    double height = 0;
    std::optional<std::string> analyticName;
    double width = 0;
    std::optional<std::string> thumbNailUrl;
    // Selects both videoLabel and the default video. Another value such as 5 is labelled "Product"
    // and is never the default. As 0 is also the initial value, a video built without reading
    // counts as product information.
    double distTypeId = 0; // 2 quick buy, 1 live presentation, 0 product information
    double httpRuntime = 0;
    std::optional<std::string> httpUrl;
    std::optional<std::string> androidUrl;
    std::optional<std::string> videoLabel; // derived while reading, kept like a field

    KVTVideos& initWithDictionary(const platform::Value& dict);
    std::string computeVideoLabel() const;

    static const KVTFieldTable<KVTVideos>& fields() {
        // VideoLabel goes without KVTRead because initWithDictionary computes it; its flags still
        // keep it in the representation, in archives and in copies.
        static const KVTFieldTable<KVTVideos> table{
            textField("IosUrl", &KVTVideos::iosUrl),
            flagField("IsInlineVideo", &KVTVideos::isInlineVideo),
            textField("AnalyticCat", &KVTVideos::analyticCat),
            textField("RtmpUrl", &KVTVideos::rtmpUrl),
            numberField("IosRuntime", &KVTVideos::iosRuntime),
            textField("Label", &KVTVideos::label),
            numberField("FlvRuntime", &KVTVideos::flvRuntime),
            numberField("Height", &KVTVideos::height),
            textField("AnalyticName", &KVTVideos::analyticName),
            numberField("Width", &KVTVideos::width),
            textField("ThumbNailUrl", &KVTVideos::thumbNailUrl),
            numberField("DistTypeId", &KVTVideos::distTypeId),
            numberField("HttpRuntime", &KVTVideos::httpRuntime),
            textField("HttpUrl", &KVTVideos::httpUrl),
            textField("AndroidUrl", &KVTVideos::androidUrl),
            textField("VideoLabel", &KVTVideos::videoLabel).only(KVTRepresent | KVTArchive | KVTCopy),
        };
        return table;
    }
};

class KVTCategories : public KVTModel<KVTCategories> {
public:
    std::optional<std::string> name;
    // Text here, whereas the product's own "Id" is read as a number.
    std::optional<std::string> categoriesIdentifier;

    static const KVTFieldTable<KVTCategories>& fields() {
        static const KVTFieldTable<KVTCategories> table{
            textField("Name", &KVTCategories::name),
            textField("Id", &KVTCategories::categoriesIdentifier),
        };
        return table;
    }
};

// The product page's description of one product.
class KVTProductDetail : public KVTModel<KVTProductDetail> {
public:
    std::optional<std::string> shortName;
    KVTList<std::shared_ptr<KVTImages>> images;
    std::optional<std::string> name;
    // A lone video sent outside a list is kept even without an iosUrl, so test the URL before
    // playing.
    KVTList<std::shared_ptr<KVTVideos>> videos; // only playable ones (non-empty iosUrl)
    std::optional<std::string> itemNumber;
    double internalBaseClassIdentifier = 0;
    KVTList<std::shared_ptr<KVTCategories>> categories;
    // Derived while reading; neither written back, archived nor copied.
    std::optional<std::string> videoUrl;         // HTTP URL of the default video
    // Images without a URL are skipped, so an index here need not match the one in images.
    KVTList<platform::Value> imageList;          // {"ImageName", "ImageUrl"} per image with a URL
    KVTList<platform::Value> plusImageList;      // the same for plus-size URLs

    KVTProductDetail& initWithDictionary(const platform::Value& dict);
    // Absent when no video has type 2, 1 or 0, or when the chosen one has no httpUrl.
    std::optional<std::string> resolveVideo() const;
    void returnImageList();

    // GETs the product's description. The block runs once on the main run
    // loop with a detail that is never null (empty when the request failed)
    // and whether a real answer arrived (KVTProductDetail+Fetch.cpp).
    using Block = std::function<void(std::shared_ptr<KVTProductDetail> detail, bool answered)>;
    static void getProductDetailsWithPid(const std::string& pid, Block block);

    static const KVTFieldTable<KVTProductDetail>& fields() {
        // Categories is limited to KVTRead, so it is filled from an answer but left out when a
        // detail is written back, archived or copied. Videos is read through readVideos, which
        // applies the iosUrl filter.
        static const KVTFieldTable<KVTProductDetail> table{
            textField("ShortName", &KVTProductDetail::shortName),
            listField("Images", &KVTProductDetail::images),
            textField("Name", &KVTProductDetail::name),
            listField("Videos", &KVTProductDetail::videos).readWith(readVideos),
            textField("ItemNumber", &KVTProductDetail::itemNumber),
            numberField("Id", &KVTProductDetail::internalBaseClassIdentifier),
            listField("Categories", &KVTProductDetail::categories).only(KVTRead),
        };
        return table;
    }

private:
    // Static, with the detail passed in, because the one table shared by all details refers to it.
    static void readVideos(KVTProductDetail& detail, const platform::Value& dict);
};
