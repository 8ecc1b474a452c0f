#pragma once

#include <memory>
#include <string>

class DDCategory;

// Turns one link row (a side-menu row, a detail-menu row, a carousel title,
// an account menu entry) into a navigation. Stateless.
class LinkHelper {
public:
    LinkHelper() = delete;

    // A fresh row of that link and link type, followed like a menu row.
    static void processLinkWithStringParam(const std::string& link, const std::string& linkType);
    // Rows of the "Account" menu go to the account entries, every other row by its link type.
    static void processLinkWithModel(const std::shared_ptr<DDCategory>& row);
    static void processLinkViewEqualAll(const std::shared_ptr<DDCategory>& row);
    static void nativeAccountHandler(const std::shared_ptr<DDCategory>& row);
    static void processLinkWithType(const std::shared_ptr<DDCategory>& row);
    // "KVT Live" is the first channel; any other name the second.
    static void handleWatch(const std::string& displayName);
    // A full URL as it is, else the site's article of that slug.
    static void handleArticleParam(const std::string& link);
    // The row's web page on the site; "Arcade" rows on the ARCADE tab.
    static void handleWebView(const std::shared_ptr<DDCategory>& row);
};
