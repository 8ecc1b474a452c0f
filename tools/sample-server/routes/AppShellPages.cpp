// The site's own web pages that the app shows in its web page screens:
// product and ensemble pages, articles, the sign-in page and the account
// pages, each with the "kvt" command links the real pages carry; and a few
// fixed page layouts ("shell-...") for the app's page-or-grid decision.
//
// The layouts must be matched before the catalogue's page-layout route, which
// answers every other page id: route files register in name order, and this
// one sorts before "Catalogue".

#include <cctype>

#include "SampleServer/Catalogue.h"
#include "SampleServer/Routes.h"
#include "SampleServer/Shopper.h"

using sampleserver::Exchange;
using sampleserver::Site;
using sampleserver::catalogue::Catalogue;

namespace {

// "cotton-sheet-set" -> "Cotton Sheet Set"
std::string titleFromSlug(const std::string& slug) {
    std::string out;
    bool start = true;
    for (char c : slug) {
        if (c == '-' || c == '_') {
            out += ' ';
            start = true;
            continue;
        }
        out += start ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        start = false;
    }
    return out;
}

bool plainId(const std::string& text, std::size_t longest = 64) {
    if (text.empty() || text.size() > longest) return false;
    for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    return true;
}

std::string page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html>\n<head><meta charset=\"utf-8\"><title>" + sampleserver::escapeMarkup(title) +
           "</title></head>\n<body>\n<h1>" + sampleserver::escapeMarkup(title) + "</h1>\n" + body + "</body>\n</html>\n";
}

std::string listItem(const std::string& href, const std::string& text) {
    return "<li><a href=\"" + sampleserver::escapeMarkup(href) + "\">" + sampleserver::escapeMarkup(text) + "</a></li>\n";
}

// One path part of a command link: a whole URL stays one argument.
std::string argument(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

void html(Exchange& ex, const std::string& body, int status = 200) {
    ex.text(ex.substitute(body), "text/html; charset=utf-8", status);
}

} // namespace

KVT_SAMPLE_ROUTES(AppShellPages) {
    const auto& shop = Catalogue::shared();

    router.get(Site::API, "/api/page-layout/(shell-[a-z0-9-]+)/?", [](Exchange& ex) {
        if (!ex.serveFixture("/api/page-layout/" + ex.captures[1]))
            ex.json({{"Message", "Page not found"}}, 404);
    });

    // A product page: the gallery's variants, the favorite toggle, a product
    // the shopper may also like, the bag.
    router.get(Site::API, "/products/([^/]+)/([^/]+)/?", [&shop](Exchange& ex) {
        const std::string& slug = ex.captures[1];
        const std::string& id = ex.captures[2];
        // A slug is the product's name in words, which may be long.
        if (!plainId(slug, 200) || !plainId(id)) {
            html(ex, page("Product not found", "<p>We could not find that product.</p>\n"), 404);
            return;
        }
        const auto* product = shop.productById(id);
        // The page is found by its item number; the slug is only words.
        if (!product) {
            html(ex, page("Product not found", "<p>We could not find that product.</p>\n"), 404);
            return;
        }
        const std::string& name = product->name;
        std::string body = "<p>Item " + sampleserver::escapeMarkup(product->id) + "</p>\n";
        body += "<p>" + sampleserver::escapeMarkup(sampleserver::catalogue::money(product->priceCents)) + "</p>\n";
        // The app's own gallery asks the page to leave its pictures out.
        if (ex.param("hide").find("pdimg") == std::string::npos)
            body += "<p><img src=\"{imagesBase}/is/image/Tamberlyn/" + product->id + "?$pd300$\" alt=\"" +
                    sampleserver::escapeMarkup(name) + "\"></p>\n";
        body += "<ul>\n";
        body += listItem("kvt://KVTWebView.PDVariant/" + id + "_2", "Second color");
        body += listItem("kvt://KVTWebView.AddRemoveFavoriteProduct/" + id, "Add to favorites");
        const auto& all = shop.products();
        if (!all.empty()) {
            std::size_t at = 0;
            while (at < all.size() && all[at].id != id) ++at;
            const auto& next = all[at + 1 < all.size() ? at + 1 : 0];
            body += listItem("kvt://KVTWebView.Product/" + next.slug + "/" + next.id, "You may also like: " + next.name);
        }
        body += listItem("{apiBase}/checkout/bag", "Go to bag");
        body += "</ul>\n";
        html(ex, page(name, body));
    });

    router.get(Site::API, "/ensemble/([^/]+)/([^/]+)/?", [](Exchange& ex) {
        std::string body = "<ul>\n" + listItem("kvt://KVTWebView.Ensemble/" + ex.captures[1] + "/" + ex.captures[2],
                                           "Shop the whole look") +
                           "</ul>\n";
        html(ex, page(titleFromSlug(ex.captures[1]), body));
    });

    router.get(Site::API, "/Article/slug/([^/]+)/?", [](Exchange& ex) {
        std::string body = "<p>Ideas and stories from our hosts.</p>\n<ul>\n" +
                           listItem("kvt://KVTWebView.ContentPage/1100", "Shop the rings in this story") +
                           listItem("kvt://KVTWebView.Search/1100/best_sellers/rings", "Best-selling rings") + "</ul>\n";
        html(ex, page(titleFromSlug(ex.captures[1]), body));
    });

    // The account pages: links that ask the app to open, close and reload pages.
    router.get(Site::API, "/signin/?", [](Exchange& ex) {
        std::string body = "<ul>\n" + listItem("kvt://KVTWebView.Signin/false", "Sign in with the app") +
                           listItem("kvt://KVTWebView.CloseWebView/", "Not now") + "</ul>\n";
        html(ex, page("Sign In", body));
    });

    // A signed-in shopper is greeted; only a guest is offered the sign-in. The
    // orders paid on the payment sheet come first, newest first, each opening
    // the page of its first line.
    router.get(Site::API, "/account/orders/?", [&shop](Exchange& ex) {
        const std::string api = ex.baseURL(Site::API);
        const sampleserver::Shopper shopper = sampleserver::shopperOf(ex);
        std::string body;
        if (shopper.signedIn) body += "<p>Signed in as " + sampleserver::escapeMarkup(shopper.firstName) + ".</p>\n";
        body += "<p>Your orders of the last 90 days.</p>\n<ul>\n";
        for (auto order = shopper.orders.rbegin(); order != shopper.orders.rend(); ++order) {
            std::string names;
            const sampleserver::catalogue::Product* first = nullptr;
            for (const auto& id : order->lines)
                if (const auto* product = shop.productById(id)) {
                    names += (names.empty() ? "" : ", ") + product->name;
                    if (!first) first = product;
                }
            if (!first) continue;
            body += listItem(api + "/products/" + first->slug + "/" + first->id,
                             "Order " + order->number + ": " + names + " (" +
                                 sampleserver::catalogue::money(order->totalCents) + ")");
        }
        body += listItem("kvt://KVTWebView.Goto/order-1001/" + argument("products/heritage-stoneware-band/K100012"),
                         "Order 1001: Heritage Stoneware Band") +
                listItem("kvt://KVTWebView.GotoNoGap/" + argument(api + "/account/settings"), "Account settings") +
                listItem("kvt://KVTWebView.closeWithUrl/orders/" + argument(api + "/account/favorites"),
                         "Close and show favorites");
        if (!shopper.signedIn) body += listItem("kvt://KVTWebView.Signin/true", "Sign in to check out");
        html(ex, page("Order Status", body + "</ul>\n"));
    });

    router.get(Site::API, "/account/settings/?", [](Exchange& ex) {
        const std::string api = ex.baseURL(Site::API);
        std::string body = "<ul>\n" +
                           listItem("kvt://KVTWebView.PopOverWithUrl/" + argument(api + "/content/about-kvt"), "About us") +
                           listItem("kvt://KVTWebView.ReviewPrompt/", "Rate the app") +
                           listItem("kvt://KVTWebView.GotoExtBrowser/" + argument("https://help.kvt.test/app"),
                                "Help in your browser") +
                           listItem("kvt://KVTWebView.CloseWebView/", "Done") + "</ul>\n";
        html(ex, page("Account Settings", body));
    });
}
