// Answers of a misbehaving server, for the tests that check the app survives
// them: deep nesting, an image that declares a huge size, oversize and
// compressed-bomb bodies, a body cut short, answers that carry nothing, a
// catalogue that never ends, a grid of tens of thousands of products,
// payment summaries that cannot be charged, a flood of cookies, and answers
// held back (never sent, or a byte at a time).
// They answer on every host.

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SampleServer/Catalogue.h"
#include "SampleServer/HostileImages.h"
#include "SampleServer/LenientServer.h"
#include "SampleServer/Routes.h"

using sampleserver::Exchange;

namespace {

long longParam(const Exchange& ex, const std::string& name, long fallback, long low, long high) {
    try {
        return std::clamp(std::stol(ex.param(name, std::to_string(fallback))), low, high);
    } catch (const std::exception&) {
        return fallback;
    }
}

// A switch's answers from now on (its path's last part): as usual (-1), never
// (0), or one byte per second (or per `ms` milliseconds).
long switchedGap(const Exchange& ex) {
    const std::string& answer = ex.captures[1];
    return answer == "usual" ? -1 : answer == "never" ? 0 : longParam(ex, "ms", 1000, 1, 60000);
}

// `mb` megabytes of zeros, gzip-compressed (about a thousandth of that).
std::string gzipOfZeros(long mb) {
    sampleserver::hostile::Deflater gzip(Z_BEST_COMPRESSION, 15 + 16);
    const std::string zeros(1 << 20, '\0');
    for (long i = 0; i < mb; ++i) gzip.feed(zeros);
    return gzip.finish();
}

// Grid widgets and product lists that always offer one more page; with
// `endless` they also claim a count no grid reaches.
void offerMore(nlohmann::json& node, long skip, bool endless) {
    if (node.is_object() && node.contains("NextTake") && node.contains("NextSkip")) {
        node["NextSkip"] = skip + 36;
        node["NextTake"] = 36;
        if (endless && node.contains("TotalProductCount")) node["TotalProductCount"] = 1000000000;
    }
    if (node.is_structured())
        for (auto& child : node) offerMore(child, skip, endless);
}

void answerEndless(Exchange& ex, std::optional<nlohmann::json> body, long skip) {
    if (!body) return ex.json({{"Message", "not found"}}, 404);
    offerMore(*body, skip, ex.captures[1] == "endless");
    ex.substitutedJSON(*body);
}

// The best sellers' grid with `count` products on its one page: the shop's
// best sellers over and over, each named with its place in the grid (its
// links are the product's own). Nothing for another page. Written as text
// card by card: a tree of tens of thousands of cards is slow to build.
std::optional<std::string> manyBestSellers(long count, const std::string& pageId, const std::string& sort) {
    const auto& shop = sampleserver::catalogue::Catalogue::shared();
    if (!shop.bestSellersNarrowing(pageId)) return std::nullopt;
    auto body = shop.pageLayout(pageId, 0, static_cast<long>(sampleserver::catalogue::Catalogue::kBestSellers), sort,
                                false, "");
    if (!body) return std::nullopt;
    static const std::string kMarker = "(the products)";
    std::vector<std::pair<std::string, std::string>> best; // name, the rest of the card after its opening brace
    for (auto& cell : (*body)["Layout"]["Cells"]) {
        auto& widget = cell["Widget"];
        if (cell.value("Type", "") != "Grid" || !widget.contains("Products") || widget["Products"].empty()) continue;
        for (auto card : widget["Products"]) {
            std::string name = card.value("TopLine", "");
            card.erase("TopLine");
            std::string rest = card.dump().substr(1);
            best.emplace_back(std::move(name), rest == "}" ? rest : "," + rest);
        }
        widget["Products"] = kMarker;
        widget["TotalProductCount"] = count;
        widget["NextSkip"] = count;
        widget["NextTake"] = 0;
        break;
    }
    std::string text = body->dump();
    const auto at = text.find(nlohmann::json(kMarker).dump());
    if (best.empty() || at == std::string::npos) return text;
    std::string products = "[";
    for (long i = 0; i < count; ++i) {
        const auto& [name, rest] = best[static_cast<std::size_t>(i) % best.size()];
        if (i) products += ',';
        products += "{\"TopLine\":" + nlohmann::json(name + " No. " + std::to_string(i + 1)).dump() + rest;
    }
    products += ']';
    return text.replace(at, kMarker.size() + 2, products);
}

// A request under a test prefix sent on to the same path without it.
void forwardWithout(Exchange& ex, const std::string& prefix) {
    ex.text("", "text/plain", 307);
    ex.response.set_header("Location", ex.request.target.substr(std::min(prefix.size(), ex.request.target.size())));
}

} // namespace

KVT_SAMPLE_ROUTES(HostileAnswers) {
    // /test/hostile/nested-json?depth=<n>: n nested arrays inside an object, as JSON.
    router.any("/test/hostile/nested-json", [](Exchange& ex) {
        long depth = longParam(ex, "depth", 30000, 1, 1000000);
        std::string body = "{\"Layout\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
        ex.text(body, "application/json; charset=utf-8");
    });

    // /test/hostile/huge-declared.jpg: a 522-byte progressive JPEG whose header
    // declares 60000x60000 pixels.
    router.any("/test/hostile/huge-declared.jpg", [](Exchange& ex) {
        std::ifstream in(std::string(KVT_SOURCE_DIR) + "/tools/sample-server/fixtures/hostile/huge-declared.jpg",
                         std::ios::binary);
        ex.text(std::string(std::istreambuf_iterator<char>(in), {}), "image/jpeg");
    });

    // /test/hostile/big-png?px=<n>[&h=<m>]: an n x n PNG gradient (a few
    // hundred KB for 8192), or n wide and m high.
    router.any("/test/hostile/big-png", [](Exchange& ex) {
        const long width = longParam(ex, "px", 4096, 1, 16384);
        const long height = longParam(ex, "h", width, 1, 16384);
        ex.text(*sampleserver::hostile::gradientPng(static_cast<int>(width), static_cast<int>(height)), "image/png");
    });

    // /test/hostile/not-a-picture?mb=<n>: n megabytes that are no picture, sent as a JPEG.
    router.any("/test/hostile/not-a-picture", [](Exchange& ex) {
        const long mb = longParam(ex, "mb", 30, 1, 32);
        ex.text(*sampleserver::hostile::notAPicture(static_cast<int>(mb)), "image/jpeg");
    });

    // /test/hostile/every-image?px=<n>[&h=<m>][&interlaced=1]: from now on
    // every catalogue image is that PNG (px=400&h=16384: long and thin; with
    // interlaced=1 one colour, Adam7-interlaced, small however large);
    // /test/hostile/every-image?junk=<mb>: mb megabytes that are no picture,
    // sent as a JPEG; px=0 serves them as usual again.
    router.any("/test/hostile/every-image", [](Exchange& ex) {
        namespace hostile = sampleserver::hostile;
        const long junk = longParam(ex, "junk", 0, 0, 32);
        if (junk > 0) {
            hostile::setEveryImage({hostile::notAPicture(static_cast<int>(junk)), "image/jpeg"});
            return ex.json({{"everyImage", "junk"}, {"megabytes", junk}});
        }
        const long width = longParam(ex, "px", 8192, 0, 16384);
        const long height = width > 0 ? longParam(ex, "h", width, 1, 16384) : 0;
        const bool interlaced = ex.param("interlaced", "0") == "1";
        if (width == 0) hostile::setEveryImage({});
        else if (interlaced)
            hostile::setEveryImage({hostile::flatInterlacedPng(static_cast<int>(width), static_cast<int>(height)), "image/png"});
        else
            hostile::setEveryImage({hostile::gradientPng(static_cast<int>(width), static_cast<int>(height)), "image/png"});
        ex.json({{"everyImage", width}, {"height", height}, {"interlaced", interlaced}});
    });

    // /test/hostile/held[?ms=<gap>]: a small JSON answer held back: without a
    // gap it never comes, with one each byte (the header block's first) comes
    // that long after the one before; until the client hangs up.
    router.any("/test/hostile/held", [](Exchange& ex) {
        const long gap = longParam(ex, "ms", 0, 0, 60000);
        sampleserver::holdAnswer(gap > 0 ? std::optional(std::chrono::milliseconds(gap)) : std::nullopt);
        ex.json({{"held", gap}});
    });

    // /test/hostile/image-host/<never|trickle|usual>[?ms=<gap>]: from now on
    // every catalogue image is answered never, one byte per second (or per
    // `gap` ms), or as usual again.
    router.any("/test/hostile/image-host/(never|trickle|usual)", [](Exchange& ex) {
        sampleserver::hostile::imageAnswerGap() = switchedGap(ex);
        ex.json({{"imageHost", ex.captures[1]}, {"ms", sampleserver::hostile::imageAnswerGap().load()}});
    });

    // /test/hostile/forms/<never|trickle|usual>[?ms=<gap>]: the same for
    // every form the site is sent (favorites, sign-in, metrics, payments).
    router.any("/test/hostile/forms/(never|trickle|usual)", [](Exchange& ex) {
        sampleserver::hostile::postAnswerGap() = switchedGap(ex);
        ex.json({{"forms", ex.captures[1]}, {"ms", sampleserver::hostile::postAnswerGap().load()}});
    });

    // /test/hostile/zeros-json?mb=<n>: n megabytes of [0,0,...]: tiny values, many of them.
    router.any("/test/hostile/zeros-json", [](Exchange& ex) {
        const long mb = longParam(ex, "mb", 30, 1, 32);
        std::string body = "[0";
        body.reserve(static_cast<std::size_t>(mb) << 20);
        while (body.size() + 3 < static_cast<std::size_t>(mb) << 20) body += ",0";
        ex.text(body + "]", "application/json; charset=utf-8");
    });

    // /test/hostile/big?mb=<n>: n megabytes of JSON-ish text, streamed in chunks.
    router.any("/test/hostile/big", [](Exchange& ex) {
        long mb = longParam(ex, "mb", 200, 1, 4096);
        auto chunk = std::make_shared<std::string>(1 << 20, ' ');
        ex.response.set_chunked_content_provider(
            "application/json", [mb, chunk, sent = 0L](std::size_t, httplib::DataSink& sink) mutable {
                if (sent++ >= mb) {
                    sink.done();
                    return true;
                }
                return sink.write(chunk->data(), chunk->size());
            });
    });

    // /test/hostile/gzip-bomb?mb=<n>: a small gzip body that unpacks to n megabytes.
    router.any("/test/hostile/gzip-bomb", [](Exchange& ex) {
        long mb = longParam(ex, "mb", 64, 1, 1024);
        ex.text(gzipOfZeros(mb), "application/json");
        ex.response.set_header("Content-Encoding", "gzip");
    });

    // /test/hostile/truncated: declares 4000 bytes of JSON, sends 100 and hangs up.
    router.any("/test/hostile/truncated", [](Exchange& ex) {
        ex.response.set_content_provider(4000, "application/json", [](std::size_t offset, std::size_t,
                                                                      httplib::DataSink& sink) {
            if (offset > 0) return false;
            std::string start = "{\"Layout\":{\"Cells\":[" + std::string(80, ' ');
            return sink.write(start.data(), start.size());
        });
    });

    // /test/hostile/switching[?hold=<s>]: a 101 Switching Protocols nobody
    // asked for, followed by bytes that read as JSON; with `hold`, a blank a
    // second for that many seconds after them, as a peer of the other
    // protocol may go on sending.
    router.any("/test/hostile/switching", [](Exchange& ex) {
        const std::string json = R"({"Layout":{"Cells":[]},"switched":"never asked for"})";
        const long hold = longParam(ex, "hold", 0, 0, 600);
        ex.response.set_header("Upgrade", "kvt-private/1");
        ex.response.set_header("Connection", "Upgrade");
        if (hold == 0) return ex.text(json, "application/json; charset=utf-8", 101);
        ex.response.status = 101;
        auto wait = ex.waiter();
        ex.response.set_chunked_content_provider(
            "application/json", [json, hold, wait, sent = 0L](std::size_t, httplib::DataSink& sink) mutable {
                if (sent == 0) {
                    ++sent;
                    return sink.write(json.data(), json.size());
                }
                if (sent++ > hold || !wait(std::chrono::seconds(1))) {
                    sink.done();
                    return true;
                }
                return sink.write(" ", 1);
            });
    });

    // /test/hostile/redirect-nowhere: a 302 with a page but no Location.
    router.any("/test/hostile/redirect-nowhere", [](Exchange& ex) {
        ex.text("<!DOCTYPE html>\n<html><body><h1>Moved</h1></body></html>\n", "text/html; charset=utf-8", 302);
    });

    // /test/hostile/not-modified: a 304 Not Modified, whatever the request held.
    router.any("/test/hostile/not-modified", [](Exchange& ex) { ex.text("", "text/plain", 304); });

    // /test/hostile/slow-redirect/<n>?ms=<gap>: n hops, each answered after `gap` ms.
    router.any("/test/hostile/slow-redirect/([0-9]+)", [](Exchange& ex) {
        long remaining = std::min(std::stol(ex.captures[1]), 100L);
        long ms = longParam(ex, "ms", 200, 0, 10000);
        if (!ex.wait(std::chrono::milliseconds(ms))) return;
        if (remaining == 0) return ex.json({{"hops", "done"}});
        ex.text("", "text/plain", 302);
        ex.response.set_header("Location",
                               "/test/hostile/slow-redirect/" + std::to_string(remaining - 1) + "?ms=" + std::to_string(ms));
    });

    // /test/hostile/cookie-flood?n=<count>&bytes=<size>: n cookies of `bytes`
    // bytes each for the site's domain, lasting a year (as one answer of any
    // host, an image server's or the collector's, may send them).
    router.any("/test/hostile/cookie-flood", [](Exchange& ex) {
        long n = longParam(ex, "n", 500, 1, 700);
        long bytes = longParam(ex, "bytes", 150, 1, 4000);
        for (long i = 0; i < n; ++i) {
            std::string number = std::to_string(i);
            std::string name = "flood" + std::string(3 - std::min<std::size_t>(3, number.size()), '0') + number;
            ex.response.headers.emplace("Set-Cookie", name + "=" + std::string(bytes, 'f') +
                                                          "; Domain=" + ex.cookieDomain() + "; Path=/; Max-Age=31536000");
        }
        ex.json({{"cookies", n}});
    });

    // /test/reprice/<shape>/api/applepay-change-shipping: a re-priced summary
    // that cannot be charged (object, array, string, number, no-total, negative,
    // too-long, zero, tiny, minus-zero, boolean), or a re-pricing that fails
    // (server-error, garbage, too-deep, too-large).
    router.any("/test/reprice/([a-z-]+)/api/applepay-change-shipping/?", [](Exchange& ex) {
        static const std::string lines = R"("LineItems":[{"label":"Subtotal","amount":56.85},{"label":"Tax","amount":5.04}])";
        const std::string& shape = ex.captures[1];
        if (shape == "server-error") return ex.json({{"Message", "An error has occurred."}}, 500);
        if (shape == "garbage") return ex.text("<html>Service Unavailable</html>", "application/json; charset=utf-8");
        if (shape == "too-deep") {
            const std::size_t depth = 100000;
            return ex.text("{\"LineItemData\":{" + lines + ",\"Total\":{\"label\":\"KVT\",\"amount\":69.84}},\"x\":" +
                               std::string(depth, '[') + std::string(depth, ']') + "}",
                           "application/json; charset=utf-8");
        }
        if (shape == "too-large") {
            // A priced summary followed by more than the client reads of padding.
            auto head = std::make_shared<std::string>("{\"LineItemData\":{" + lines +
                                                      ",\"Total\":{\"label\":\"KVT\",\"amount\":69.84}},\"x\":\"");
            auto chunk = std::make_shared<std::string>(1 << 20, 'x');
            ex.response.set_chunked_content_provider(
                "application/json", [head, chunk, sent = 0L](std::size_t, httplib::DataSink& sink) mutable {
                    if (sent == 0 && !sink.write(head->data(), head->size())) return false;
                    if (sent++ >= 40) {
                        sink.write("\"}", 2);
                        sink.done();
                        return true;
                    }
                    return sink.write(chunk->data(), chunk->size());
                });
            return;
        }
        static const std::map<std::string, std::string> shapes = {
            {"object", "{}"},
            {"array", "[]"},
            {"string", "\"68.21\""},
            {"number", "68.21"},
            {"no-total", R"({"LineItemData":{"LineItems":[{"label":"Subtotal","amount":56.85}]}})"},
            {"negative", R"({"LineItemData":{"LineItems":[{"label":"Subtotal","amount":56.85}],"Total":{"label":"KVT","amount":-56.85}}})"},
            {"too-long", R"({"LineItemData":{"Total":{"label":"KVT","amount":1234567890123456789012}}})"},
            {"zero", "{\"LineItemData\":{" + lines + R"(,"Total":{"label":"KVT","amount":0}}})"},
            {"tiny", "{\"LineItemData\":{" + lines + R"(,"Total":{"label":"KVT","amount":"0.001"}}})"},
            {"minus-zero", "{\"LineItemData\":{" + lines + R"(,"Total":{"label":"KVT","amount":"-0"}}})"},
            {"boolean", "{\"LineItemData\":{" + lines + R"(,"Total":{"label":"KVT","amount":true}}})"},
        };
        auto found = shapes.find(shape);
        if (found == shapes.end()) return ex.json({{"Message", "not found"}}, 404);
        ex.text(found->second, "application/json; charset=utf-8");
    });

    // /test/endless/<API path>: the catalogue, with every grid offering another
    // page and claiming a billion products; /test/overpaging/<API path>: the
    // same offers beside the grid's true count.
    router.any("/test/(endless|overpaging)/api/page-layout/([^/?]+)", [](Exchange& ex) {
        const auto& shop = sampleserver::catalogue::Catalogue::shared();
        answerEndless(ex, shop.pageLayout(ex.captures[2], 0, 36, "default_Sort", true, ""), 0);
    });
    router.any("/test/(endless|overpaging)/api/product/list/([^/?]+)", [](Exchange& ex) {
        const auto& shop = sampleserver::catalogue::Catalogue::shared();
        long skip = longParam(ex, "skip", 0, 0, 1L << 40);
        answerEndless(ex, shop.productList(ex.captures[2], 0, 36, "default_Sort"), skip);
    });

    // /test/many/<n>/<API path>: the catalogue, with the best sellers' grid
    // ("bestsellers", narrowed or not) holding n products (up to 100,000) on
    // one page; every other path goes on (307) to the catalogue's own.
    router.get(sampleserver::Site::API, "/test/many/([0-9]{1,9})/api/page-layout/([^/?]+)", [](Exchange& ex) {
        const long count = std::min(std::stol(ex.captures[1]), 100000L);
        if (auto body = manyBestSellers(count, ex.captures[2], ex.param("sort", "default_Sort")))
            return ex.text(ex.substitute(*body), "application/json; charset=utf-8");
        forwardWithout(ex, "/test/many/" + ex.captures[1]);
    });
    router.any("/test/many/([0-9]{1,9})(/.*)", [](Exchange& ex) { forwardWithout(ex, "/test/many/" + ex.captures[1]); });
}
