// Routes that let tests see and steer the exchange: echo, redirects, delays,
// statuses, cookies and compressed bodies. They answer on every host.

#include <zlib.h>

#include <random>

#include "SampleServer/Routes.h"

using sampleserver::Exchange;

namespace {

// Keeps the leading "?" so the result can be appended straight to a path, and gives an empty
// string when there is no query. It reads the raw target, so percent-encoding inside a nested `to`
// URL survives.
std::string rawQuery(const Exchange& ex) {
    auto q = ex.request.target.find('?');
    return q == std::string::npos ? "" : ex.request.target.substr(q);
}

// Text that doesn't start with a number, or a number too big for int, throws in stoi and yields
// the fallback; other values are clamped. With fallback 1000 and range 0 to 60000, "abc" gives
// 1000 and "99999" gives 60000.
int intParam(const Exchange& ex, const std::string& name, int fallback, int low, int high) {
    try {
        return std::clamp(std::stoi(ex.param(name, std::to_string(fallback))), low, high);
    } catch (const std::exception&) {
        return fallback;
    }
}

// windowBits picks the wrapper as well as the window size: 15 writes a zlib stream, and adding 16
// writes a gzip one. A failed setup gives an empty string.
std::string compress(const std::string& data, int windowBits) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    // deflateBound needs the initialised stream, since the bound depends on its settings. A buffer
    // of worst-case size lets a single Z_FINISH call take the whole input without a loop.
    std::string out(deflateBound(&z, data.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Each byte becomes two digits, high half first, so 24 bytes give 48 characters.
std::string randomHex(std::size_t bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::random_device rd;
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i) {
        auto b = rd() & 0xFF;
        out += digits[b >> 4];
        out += digits[b & 0xF];
    }
    return out;
}

void compressed(Exchange& ex, const char* encoding, int windowBits) {
    nlohmann::json body = {{"encoding", encoding},
                           {"message", "Fresh arrivals in home and garden, every hour on the hour."},
                           {"items", {"Linen throw", "Stoneware mug set", "Cedar planter box"}}};
    std::string text = body.dump(2) + "\n";
    // Not a type the library compresses on its own, so the body goes out exactly as encoded here.
    ex.text(compress(text, windowBits), "application/octet-stream");
    // Names the coding already applied to the body, so the client knows to undo it; encoding and
    // windowBits must therefore agree.
    ex.response.set_header("Content-Encoding", encoding);
}

} // namespace

KVT_SAMPLE_ROUTES(TestRoutes) {
    // The request as the server saw it.
    router.any("/test/echo", [](Exchange& ex) {
        nlohmann::json query = nlohmann::json::object();
        for (const auto& [name, value] : ex.request.params) {
            if (query.contains(name)) {
                // A name seen once stays a plain string; its second value turns it into an array.
                // So a=1&a=2&a=3 goes from "1" to ["1","2"] to ["1","2","3"].
                if (!query[name].is_array()) query[name] = nlohmann::json::array({query[name]});
                query[name].push_back(value);
            } else {
                query[name] = value;
            }
        }
        nlohmann::json headers = nlohmann::json::object();
        for (const auto& [name, value] : ex.request.headers) {
            // The HTTP library adds these entries to the request's headers itself; the client
            // didn't send them.
            if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
                continue;
            // Repeated fields are joined with a comma into one string.
            headers[name] = headers.contains(name) ? headers[name].get<std::string>() + ", " + value : value;
        }
        ex.json({{"method", ex.request.method},
                 {"host", ex.host},
                 {"secure", ex.secure},
                 {"path", ex.request.path},
                 {"target", ex.request.target},
                 {"query", query},
                 {"headers", headers},
                 {"body", ex.request.body}});
    });

    // /test/status/<code>: that status with a small page.
    router.any("/test/status/([0-9]{3})", [](Exchange& ex) {
        int status = std::stoi(ex.captures[1]);
        // The pattern admits any three digits, so 000 to 199 and 600 to 999 are answered as 400.
        if (status < 200 || status > 599) status = 400;
        ex.text("<!DOCTYPE html>\n<html><body><h1>Status " + std::to_string(status) + "</h1></body></html>\n",
                "text/html; charset=utf-8", status);
    });

    // /test/redirect[/<n>]?to=<url>&status=<3xx>&c=<Set-Cookie>: n hops
    // through this route, then to `to` (default /test/echo on the same host);
    // every hop sends the `c` cookies.
    router.any("/test/redirect(?:/([0-9]+))?", [](Exchange& ex) {
        int remaining = ex.captures[1].empty() ? 0 : std::min(std::stoi(ex.captures[1]), 100);
        int status = intParam(ex, "status", 302, 300, 399);
        // The query travels with each hop, keeping `to`, `status` and `c` in force.
        // /test/redirect/2?to=/x leads to /1, then /0, then /x: three redirects in all.
        std::string location = remaining > 0 ? "/test/redirect/" + std::to_string(remaining - 1) + rawQuery(ex)
                                             : ex.param("to", "/test/echo");
        ex.text("", "text/plain", status);
        ex.response.set_header("Location", location);
        // Each cookie needs its own field, because a cookie's Expires date may itself contain a
        // comma.
        for (const auto& value : ex.params("c")) ex.response.headers.emplace("Set-Cookie", ex.substitute(value));
    });

    // /test/slow?ms=<n>: answers after n milliseconds (at most a minute).
    router.any("/test/slow", [](Exchange& ex) {
        int ms = intParam(ex, "ms", 1000, 0, 60000);
        if (!ex.wait(std::chrono::milliseconds(ms))) return;
        ex.json({{"waited", ms}});
    });

    // /test/trickle?chunks=<n>&ms=<gap>: a chunked body, one piece every `ms`.
    router.add(std::nullopt, "GET", "/test/trickle", [](Exchange& ex) {
        int chunks = intParam(ex, "chunks", 5, 1, 1000);
        int ms = intParam(ex, "ms", 100, 0, 10000);
        // The provider runs after this handler has returned, so it captures the waiter and numbers
        // by value instead of referring to ex.
        auto wait = ex.waiter();
        // Shared ownership keeps one count across calls and copies of the provider.
        auto sent = std::make_shared<int>(0);
        ex.response.set_chunked_content_provider(
            "text/plain", [chunks, ms, wait, sent](std::size_t, httplib::DataSink& sink) {
                // The first piece goes out at once, so 5 chunks at 100 ms take about 400 ms.
                // Returning false makes the library abandon the body.
                if (*sent > 0 && !wait(std::chrono::milliseconds(ms))) return false;
                std::string piece = "piece " + std::to_string(*sent) + "\n";
                sink.write(piece.data(), piece.size());
                if (++*sent == chunks) sink.done();
                return true;
            });
    });

    // /test/set-cookie?c=<Set-Cookie value>&c=...: sends each as a Set-Cookie
    // field ({cookieDomain} and the other placeholders are filled in).
    router.any("/test/set-cookie", [](Exchange& ex) {
        nlohmann::json set = nlohmann::json::array();
        for (const auto& value : ex.params("c")) set.push_back(ex.substitute(value));
        ex.json({{"set", set}});
        for (const auto& value : set) ex.response.headers.emplace("Set-Cookie", value.get<std::string>());
    });

    // The site's sign-in cookie, for tests only; ?persist=1 keeps it for two weeks.
    router.any("/test/signin", [](Exchange& ex) {
        std::string cookie = ".A=" + randomHex(24) + "; Domain=" + ex.cookieDomain() + "; Path=/; Secure; HttpOnly";
        // 14 days in seconds; without Max-Age the cookie lasts only for the browser session.
        if (ex.param("persist") == "1") cookie += "; Max-Age=1209600";
        ex.json({{"signedIn", true}});
        ex.response.set_header("Set-Cookie", cookie);
    });
    router.any("/test/signout", [](Exchange& ex) {
        ex.json({{"signedIn", false}});
        // Max-Age=0 makes the browser drop the cookie, but only if name, domain and path match
        // those set at sign-in.
        ex.response.set_header("Set-Cookie", ".A=; Domain=" + ex.cookieDomain() + "; Path=/; Secure; HttpOnly; Max-Age=0");
    });

    router.any("/test/gzip", [](Exchange& ex) { compressed(ex, "gzip", 15 + 16); });
    // HTTP's "deflate" means the zlib wrapper, hence plain 15 here.
    router.any("/test/deflate", [](Exchange& ex) { compressed(ex, "deflate", 15); });
}
