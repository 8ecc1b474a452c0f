// The express checkout page that starts the native payment sheet, the two
// payment calls it leads to, and product records with named images and a
// chosen number of videos.
//
// The checkout summary and the re-priced answers carry amounts as JSON
// numbers and as numeric strings, so the app's exact money reading is
// exercised both ways.

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "SampleServer/Routes.h"

using nlohmann::json;
using sampleserver::Exchange;
using sampleserver::Site;

namespace {

// Every byte but the unreserved ones escaped, "/" included.
std::string pathPart(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    return out;
}

json line(const std::string& label, json amount) { return {{"label", label}, {"amount", std::move(amount)}}; }

// What the checkout page asks the sheet to show before an address is known.
json checkoutSummary() {
    return {{"LineItemData",
             {{"LineItems", json::array({line("Subtotal", 56.85), line("Shipping & Handling", "0.1"), line("Tax", 0.2)})},
              {"Total", line("KVT", "57.15")}}}};
}

// The re-priced summary for a shipping state.
json repriced(const std::string& state) {
    const bool newYork = state == "NY";
    return {{"LineItemData",
             {{"LineItems", json::array({line("Subtotal", 56.85), line("Shipping & Handling", 7.95),
                                         line("Tax", newYork ? 5.04 : 3.41)})},
              {"Total", line("KVT", newYork ? 69.84 : 68.21)}}}};
}

json productRecord(const std::string& id, int videos) {
    static const char* names[] = {"Front", "Back", "Side"};
    json images = json::array();
    for (const char* name : names)
        images.push_back({{"Name", name},
                          {"Url", "{imagesBase}/is/image/Tamberlyn/" + id + "_" + name + "?$#RECIPE#$"},
                          {"Description", name}});
    static const char* labels[] = {"About This Item", "Quick Look", "Live Presentation"};
    static const int kinds[] = {0, 2, 1};
    json list = json::array();
    for (int i = 0; i < videos; ++i)
        list.push_back({{"IosUrl", "{apiBase}/media/" + id + "/" + std::to_string(i + 1) + ".m3u8"},
                        {"ThumbNailUrl", "{imagesBase}/is/image/Tamberlyn/" + id + "_prodthum_" + std::to_string(i + 1)},
                        {"Label", labels[i % 3]},
                        {"AnalyticCat", std::string("pdp-video-") + std::to_string(i + 1)},
                        {"DistTypeId", kinds[i % 3]}});
    return {{"Name", "Named Image Sample " + id},
            {"Images", images},
            {"Videos", list},
            {"Categories", json::array({{{"Name", "Home"}, {"Id", "1100"}}})}};
}

} // namespace

KVT_SAMPLE_ROUTES(ApplePayAndProductPages) {
    router.get(Site::API, "/checkout/express/?", [](Exchange& ex) {
        const std::string href = "kvt://KVTWebView.ApplePay/start/" + pathPart(checkoutSummary().dump());
        std::string body = "<p>Express checkout</p>\n<ul>\n<li><a href=\"" + sampleserver::escapeMarkup(href) +
                           "\">Buy with the payment sheet</a></li>\n<li><a href=\"" + sampleserver::escapeMarkup(ex.baseURL(Site::API)) +
                           "/checkout/bag\">Back to the bag</a></li>\n</ul>\n";
        ex.text("<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>Express Checkout</title></head>\n<body>\n" +
                    body + "</body>\n</html>\n",
                "text/html; charset=utf-8");
    });

    router.post(Site::API, "/api/applepay-change-shipping/?", [](Exchange& ex) {
        json address = json::parse(ex.request.body, nullptr, false);
        if (!address.is_object() || !address.contains("ZipCode")) {
            ex.json({{"Message", "An address with a ZIP code is required"}}, 400);
            return;
        }
        ex.json(repriced(address.value("State", "")));
    });

    // A card whose name says "Declined" is refused, with a message the page shows.
    router.post(Site::API, "/api/applepay-complete/?", [](Exchange& ex) {
        json payment = json::parse(ex.request.body, nullptr, false);
        if (!payment.is_object() || !payment.contains("BillingAddress") || !payment.contains("ShippingAddress")) {
            ex.json({{"success", false}, {"message", "The payment could not be read."}});
            return;
        }
        std::string card = payment.contains("CardDetails") && payment["CardDetails"].is_object()
                               ? payment["CardDetails"].value("PaymentName", "")
                               : "";
        if (card.find("Declined") != std::string::npos) {
            ex.json({{"success", false}, {"message", "Your card \"" + card + "\" was declined.\nPlease try another card."}});
            return;
        }
        ex.json({{"success", true}, {"orderNumber", "KVT-20001"}});
    });

    // PDI<n>: a product with n images (up to 100000), for the gallery's bounds.
    router.get(Site::API, "/api/product/detail/PDI([0-9]{1,6})/?", [](Exchange& ex) {
        const long count = std::min(std::stol(ex.captures[1]), 100000L);
        json record = json::parse(ex.substitute(productRecord("PDI" + ex.captures[1], 0).dump()));
        // The base is put in once: substituting a record of thousands of images is slow.
        const std::string base = ex.substitute("{imagesBase}");
        json images = json::array();
        for (long i = 0; i < count; ++i) {
            const std::string name = "View" + std::to_string(i + 1);
            images.push_back({{"Name", name},
                              {"Url", base + "/is/image/Tamberlyn/PDI_" + name + "?$#RECIPE#$"},
                              {"Description", name}});
        }
        record["Images"] = std::move(images);
        ex.text(record.dump(), "application/json; charset=utf-8");
    });

    router.get(Site::API, "/api/product/detail/(PDV0|PDV1|PDV3)/?", [](Exchange& ex) {
        const std::string& id = ex.captures[1];
        json record = productRecord(id, id[3] - '0');
        ex.substitutedJSON(record);
    });
}
