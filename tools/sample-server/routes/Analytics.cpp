// The analytics endpoints: the site's metrics posts, the web-analytics
// collector's tag address and the advertising partner's tracking pixel. The
// collector and pixel hosts are any host the sample server answers for.

#include "SampleServer/Routes.h"

using sampleserver::Exchange;
using sampleserver::Site;

namespace {

// The smallest transparent GIF, as pixels and collectors answer.
const std::string& pixelGIF() {
    static const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x21\xf9\x04\x01\x00\x00"
                                 "\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                                 43);
    return gif;
}

} // namespace

KVT_SAMPLE_ROUTES(Analytics) {
    // Form posts: category, action, label, value, optFieldsJson / pageType, pageName, optFieldsJson.
    router.post(Site::API, "/api/metrics/(event|pageview)", [](Exchange& ex) {
        const bool event = ex.captures[1] == "event";
        for (const char* field : event ? std::vector<const char*>{"category", "action", "label", "value", "optFieldsJson"}
                                       : std::vector<const char*>{"pageType", "pageName", "optFieldsJson"})
            if (!ex.request.has_param(field)) {
                ex.json({{"success", false}, {"message", std::string("missing ") + field}}, 400);
                return;
            }
        ex.json({{"success", true}});
    });

    // Collector tags: GET /cm?tid=...
    router.get(Site::API, "/cm", [](Exchange& ex) {
        if (!ex.request.has_param("tid")) {
            ex.text("", "text/plain", 400);
            return;
        }
        ex.text(pixelGIF(), "image/gif");
    });

    // The tracking pixel: GET /d/px/?_pid=...&_psign=...&_ifa=...
    router.get(Site::API, "/d/px/?", [](Exchange& ex) {
        if (!ex.request.has_param("_pid") || !ex.request.has_param("_ifa")) {
            ex.text("", "text/plain", 400);
            return;
        }
        ex.text(pixelGIF(), "image/gif");
    });
}
