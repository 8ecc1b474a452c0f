// Routes for the image cache and settings tests: an image answered late, and
// API servers under a path whose "api/settings" fails or leaves keys out.

#include <algorithm>

#include "SampleServer/HostileImages.h"
#include "SampleServer/Routes.h"

using sampleserver::Exchange;
using sampleserver::Site;

KVT_SAMPLE_ROUTES(ImageAndSettingsTests) {
    // /test/slow-image/<ms>/<name>: the catalogue image <name>, after <ms> milliseconds.
    router.add(std::nullopt, "GET", "/test/slow-image/([0-9]{1,5})/([A-Za-z0-9_-]+)", [](Exchange& ex) {
        int ms = std::min(std::stoi(ex.captures[1]), 30000);
        if (!ex.wait(std::chrono::milliseconds(ms))) return;
        ex.site = Site::Images; // served from the image host's fixtures whatever host asked
        if (!ex.serveFixture("/is/image/Tamberlyn/" + ex.captures[2])) ex.text("image not found\n", "text/plain", 404);
    });

    // /test/held-image/<name>: the catalogue image <name>, held back until
    // /test/held-image/release lets it go; /test/held-image/release[?n=<k>]:
    // lets the k (default: every) longest held go, and lists every image that
    // arrived since the server started, in order of arrival.
    router.any("/test/held-image/release", [](Exchange& ex) {
        const std::string n = ex.param("n", "");
        std::size_t count = static_cast<std::size_t>(-1);
        if (!n.empty() && n.size() < 9 && n.find_first_not_of("0123456789") == std::string::npos) count = std::stoul(n);
        ex.json({{"arrived", sampleserver::hostile::releaseHeldImages(count)}});
    });
    router.add(std::nullopt, "GET", "/test/held-image/([A-Za-z0-9_-]+)", [](Exchange& ex) {
        const std::size_t place = sampleserver::hostile::holdImage(ex.request.target);
        while (!sampleserver::hostile::isHeldImageReleased(place))
            if (!ex.wait(std::chrono::milliseconds(10))) return;
        ex.site = Site::Images;
        if (!ex.serveFixture("/is/image/Tamberlyn/" + ex.captures[1])) ex.text("image not found\n", "text/plain", 404);
    });

    // An API server whose settings answer is a server error page.
    router.get(Site::API, "/test/broken-api/api/settings", [](Exchange& ex) {
        ex.text("<html><body>Service unavailable</body></html>", "text/html; charset=utf-8", 503);
    });

    // An API server whose settings answer has only a few keys.
    router.get(Site::API, "/test/partial-api/api/settings", [](Exchange& ex) {
        ex.json({{"Environment", "Production"},
                 {"ShowSplash", true},
                 {"BrowseApiAppId", "kvt-tablet-partial"},
                 {"versionMessageAndURL", "true|4.3.0|Update now"}});
    });
}
