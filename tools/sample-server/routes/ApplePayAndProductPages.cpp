// The shopping bag, the express checkout page that starts the native payment
// sheet, the two payment calls it leads to (a payment taken makes the bag an
// order of Order Status and empties it), and product records with named
// images and a chosen number of videos.
//
// The bag is the shopper's (a guest's, or the signed-in account's); the
// checkout summary and the re-priced answers add up its lines, shipping and
// tax. They carry amounts as JSON numbers and as numeric strings, so the
// app's exact money reading is exercised both ways.

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "SampleServer/Catalogue.h"
#include "SampleServer/Routes.h"
#include "SampleServer/Shopper.h"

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

using sampleserver::catalogue::money;
using sampleserver::catalogue::Product;

// "139.90" for 13990 cents.
std::string amountText(int cents) { return money(cents).substr(1); }
double amount(int cents) { return static_cast<double>(cents) / 100; }

// The shopper's bag with what the checkout adds to it. Shipping is a flat
// $7.95, free when every line ships free (from $50, as the product cards
// say); tax is on the lines: 8.875% in New York, 6% elsewhere and before an
// address is known.
struct PricedBag {
    bool guest = true;
    std::vector<const Product*> lines;
    int subtotal = 0; // cents, as every amount here
    int shipping = 0;

    int tax(const std::string& state) const {
        const long long perHundredThousand = state == "NY" ? 8875 : 6000;
        return static_cast<int>((subtotal * perHundredThousand + 50000) / 100000);
    }
    int total(const std::string& state) const { return subtotal + shipping + tax(state); }
};

PricedBag pricedLines(const std::vector<std::string>& ids) {
    PricedBag bag;
    bool everyLineShipsFree = true;
    for (const auto& id : ids) {
        const Product* product = sampleserver::catalogue::Catalogue::shared().productById(id);
        if (!product) continue;
        bag.lines.push_back(product);
        bag.subtotal += product->priceCents;
        everyLineShipsFree = everyLineShipsFree && product->priceCents >= 5000;
    }
    bag.shipping = bag.lines.empty() || everyLineShipsFree ? 0 : 795;
    return bag;
}

PricedBag pricedBag(const Exchange& ex) {
    const sampleserver::Shopper shopper = sampleserver::shopperOf(ex);
    PricedBag bag = pricedLines(shopper.bag);
    bag.guest = !shopper.signedIn;
    return bag;
}

// What the checkout page asks the sheet to show before an address is known.
json checkoutSummary(const PricedBag& bag) {
    return {{"LineItemData",
             {{"LineItems", json::array({line("Subtotal", amount(bag.subtotal)),
                                         line("Shipping & Handling", amountText(bag.shipping)),
                                         line("Tax", amount(bag.tax("")))})},
              {"Total", line("KVT", amountText(bag.total("")))}}}};
}

// The re-priced summary for a shipping state.
json repriced(const PricedBag& bag, const std::string& state) {
    return {{"LineItemData",
             {{"LineItems", json::array({line("Subtotal", amount(bag.subtotal)), line("Shipping & Handling", amount(bag.shipping)),
                                         line("Tax", amount(bag.tax(state)))})},
              {"Total", line("KVT", amount(bag.total(state)))}}}};
}

std::string bagLines(const Exchange& ex, const PricedBag& bag) {
    std::string out = "<ul>\n";
    for (const auto* product : bag.lines)
        out += "<li><a href=\"" + sampleserver::escapeMarkup(ex.baseURL(Site::API) + "/products/" + product->slug + "/" + product->id) +
               "\">" + sampleserver::escapeMarkup(product->name) + "</a> " + money(product->priceCents) + "</li>\n";
    return out + "</ul>\n";
}

std::string webPage(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>" + title + "</title></head>\n<body>\n" + body +
           "</body>\n</html>\n";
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
    router.get(Site::API, "/checkout/bag/?", [](Exchange& ex) {
        const PricedBag bag = pricedBag(ex);
        const std::string api = sampleserver::escapeMarkup(ex.baseURL(Site::API));
        std::string body = "<h1>Shopping Bag</h1>\n";
        if (bag.lines.empty()) {
            body += "<p>Your bag is empty.</p>\n<p><a href=\"" + api + "/\">Continue shopping</a></p>\n";
        } else {
            const std::size_t n = bag.lines.size();
            body += "<p>" + std::to_string(n) + (n == 1 ? " item" : " items") + " in your bag.</p>\n" + bagLines(ex, bag) +
                    "<p>Subtotal: " + money(bag.subtotal) + "</p>\n<p><a href=\"" + api +
                    "/checkout/Commerce/begin\">Check Out</a></p>\n<p><a href=\"" + api +
                    "/checkout/express\">Express checkout</a></p>\n";
            if (bag.guest)
                body += "<p><a href=\"kvt://KVTWebView.Signin/true\">Sign in to check out</a></p>\n";
        }
        ex.text(webPage("Shopping Bag", body), "text/html; charset=utf-8");
    });

    router.get(Site::API, "/checkout/express/?", [](Exchange& ex) {
        const PricedBag bag = pricedBag(ex);
        const std::string back = "<li><a href=\"" + sampleserver::escapeMarkup(ex.baseURL(Site::API)) +
                                 "/checkout/bag\">Back to the bag</a></li>\n";
        std::string body = "<p>Express checkout</p>\n";
        if (bag.lines.empty()) {
            body += "<p>Your bag is empty.</p>\n<ul>\n" + back + "</ul>\n";
        } else {
            const std::string href = "kvt://KVTWebView.ApplePay/start/" + pathPart(checkoutSummary(bag).dump());
            body += bagLines(ex, bag) + "<p>Subtotal: " + money(bag.subtotal) + "</p>\n<p>Shipping &amp; Handling: " +
                    money(bag.shipping) + "</p>\n<p>Estimated tax: " + money(bag.tax("")) + "</p>\n<p>Total: " +
                    money(bag.total("")) + "</p>\n<ul>\n<li><a href=\"" +
                    sampleserver::escapeMarkup(href) + "\">Buy with the payment sheet</a></li>\n" + back + "</ul>\n";
        }
        ex.text(webPage("Express Checkout", body), "text/html; charset=utf-8");
    });

    router.post(Site::API, "/api/applepay-change-shipping/?", [](Exchange& ex) {
        json address = json::parse(ex.request.body, nullptr, false);
        if (!address.is_object() || !address.contains("ZipCode")) {
            ex.json({{"Message", "An address with a ZIP code is required"}}, 400);
            return;
        }
        ex.json(repriced(pricedBag(ex), address.value("State", "")));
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
        // Priced for the shipping state, as the sheet showed it.
        const json& shipping = payment["ShippingAddress"];
        const std::string state = shipping.is_object() && shipping.contains("State") && shipping["State"].is_string()
                                      ? shipping["State"].get<std::string>()
                                      : "";
        auto order = sampleserver::placeOrder(
            ex, [&](const std::vector<std::string>& ids) { return pricedLines(ids).total(state); });
        if (!order) {
            ex.json({{"success", false}, {"message", "Your bag is empty."}});
            return;
        }
        ex.json({{"success", true}, {"orderNumber", order->number}});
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
