// A paged page-layout feed, read with a credential pair: each page names the
// next under "Layout" / "Next" / "Uri"; the last names none. Registered
// before the catalogue's page-layout route, which answers every other page id.

#include "SampleServer/Routes.h"

using sampleserver::Exchange;
using sampleserver::Site;

namespace {
constexpr int kFeedPages = 3;
}

KVT_SAMPLE_ROUTES(AlphaFeed) {
    router.get(Site::API, "/api/page-layout/feed/([0-9]{1,3})", [](Exchange& ex) {
        if (ex.request.get_header_value("Authorization").rfind("Basic ", 0) != 0)
            return ex.json({{"Message", "Authorization has been denied for this request."}}, 401);
        const int page = std::stoi(ex.captures[1]);
        if (page < 1 || page > kFeedPages) return ex.json({{"Message", "No such page"}}, 404);
        nlohmann::json layout = {{"PageId", "feed-" + std::to_string(page)},
                                 {"ScreenName", "Feed page " + std::to_string(page)},
                                 {"Cells", nlohmann::json::array()}};
        if (page < kFeedPages)
            layout["Next"] = {{"Uri", ex.substitute("{apiBase}/api/page-layout/feed/" + std::to_string(page + 1))},
                              {"Type", "Feed"}};
        ex.json({{"Layout", layout}, {"CategoryChain", nlohmann::json::array()}});
    });
    // A page whose next page lies on another server.
    router.get(Site::API, "/api/page-layout/feed/astray", [](Exchange& ex) {
        ex.json({{"Layout",
                  {{"PageId", "feed-astray"},
                   {"Next", {{"Uri", ex.substitute("{browseBase}/api/page-layout/feed/2")}, {"Type", "Feed"}}}}}});
    });
}
