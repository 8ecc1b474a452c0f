/*
 * Reads a product's detail and derives a label for each video, the default video's URL and two
 * image lists. The base class fills the fields first, with readVideos filtering the videos on the
 * way, and only then do the derivations run, since they work on those fields. Input that is not a
 * dictionary skips them.
 */
#include "Model/KVTProductDetail.h"

#include <algorithm>
#include <cmath>
#include <limits>

KVTVideos& KVTVideos::initWithDictionary(const platform::Value& dict) {
    KVTModel::initWithDictionary(dict);
    if (dict.isDictionary()) videoLabel = computeVideoLabel();
    return *this;
}

std::string KVTVideos::computeVideoLabel() const {
    switch (kvtmodel::wholeNumber(distTypeId)) {
    case 2: return "Quick Buy";
    case 1: return "Live Presentation";
    case 0: return "Product Info";
    default: return "Product";
    }
}

void KVTProductDetail::readVideos(KVTProductDetail& detail, const platform::Value& dict) {
    const platform::Value raw = dict.objectForKey("Videos");
    if (!raw.isArray()) {
        // A single video is taken as it is, playable or not.
        detail.videos = kvtmodel::buildList<KVTVideos>(raw);
        return;
    }
    auto videos = KVTList<std::shared_ptr<KVTVideos>>::emptyList();
    // Entries dropped here cannot become the default video in resolveVideo, even when they have an
    // httpUrl.
    for (const auto& video : kvtmodel::buildList<KVTVideos>(raw))
        if (video->iosUrl && !video->iosUrl->empty()) videos.push_back(video);
    detail.videos = std::move(videos);
}

KVTProductDetail& KVTProductDetail::initWithDictionary(const platform::Value& dict) {
    KVTModel::initWithDictionary(dict);
    if (dict.isDictionary()) {
        videoUrl = resolveVideo();
        returnImageList();
    }
    return *this;
}

std::optional<std::string> KVTProductDetail::resolveVideo() const {
    // Sorting a copy leaves the order of videos as it was read.
    std::vector<std::shared_ptr<KVTVideos>> sorted;
    for (const auto& video : videos)
        if (video) sorted.push_back(video);
    // Highest type first; a NaN set from outside sorts last instead of breaking the order.
    auto key = [](const std::shared_ptr<KVTVideos>& v) {
        return std::isnan(v->distTypeId) ? -std::numeric_limits<double>::infinity() : v->distTypeId;
    };
    std::stable_sort(sorted.begin(), sorted.end(), [&](const auto& a, const auto& b) { return key(a) > key(b); });
    // Types 0, 5, 2, 2 arrive here as 5, 2, 2, 0: the 5 is passed over and the 2 that came first
    // in the list wins, which the stable sort ensures. Its httpUrl is returned even when absent,
    // with no fallback to the next video.
    for (const auto& video : sorted)
        if (video->distTypeId == 2 || video->distTypeId == 1 || video->distTypeId == 0) return video->httpUrl;
    return std::nullopt;
}

void KVTProductDetail::returnImageList() {
    auto plain = KVTList<platform::Value>::emptyList();
    auto plus = KVTList<platform::Value>::emptyList();
    auto entry = [](const std::optional<std::string>& name, const std::string& url) {
        platform::Dictionary d;
        // An unnamed image gets no "ImageName" key at all, so readers must expect it to be
        // missing.
        if (name) d.set("ImageName", *name);
        d.set("ImageUrl", url);
        return platform::Value(std::move(d));
    };
    for (const auto& image : images) {
        if (!image) continue;
        if (image->url) plain.push_back(entry(image->name, *image->url));
        if (image->plusSizeProductImageUrl) plus.push_back(entry(image->name, *image->plusSizeProductImageUrl));
    }
    // Both lists are replaced whole, so a repeated call adds no duplicates.
    imageList = std::move(plain);
    plusImageList = std::move(plus);
}
