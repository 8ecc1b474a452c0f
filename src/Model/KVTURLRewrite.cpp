/*
 * Rewrites URLs as plain text, without parsing them.
 */
#include "Model/KVTURLRewrite.h"

namespace kvtmodel {

namespace {

std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Steps past the inserted text, so a replacement is never searched again.
        pos += to.size();
    }
    return text;
}

} // namespace

std::string preFixURL(std::string_view url) {
    if (!url.starts_with("http")) return "https:" + std::string(url);
    return replaceAll(std::string(url), "http:", "https:");
}

std::string imageWithUrl(std::string_view url, std::string_view recipe) {
    return replaceAll(preFixURL(url), "#RECIPE#", recipe);
}

} // namespace kvtmodel
