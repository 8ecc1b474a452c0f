// The live channels and the browse server's live-TV feeds: HLS playlists of
// both channels (at the settings' addresses and at the built-in default
// paths), tiny segments, the short presentation video of every product, and
// the products on air and recently aired.

#include <algorithm>
#include <ctime>
#include <functional>
#include <vector>

#include "SampleServer/Clock.h"
#include "SampleServer/LiveFeeds.h"
#include "SampleServer/Routes.h"

using sampleserver::Exchange;
using sampleserver::Site;
namespace lf = sampleserver::livefeeds;

namespace {

int minuteOfDayUTC() {
    std::time_t now = sampleserver::now();
    std::tm tm{};
    gmtime_r(&now, &tm);
    return tm.tm_hour * 60 + tm.tm_min;
}

// A live window of four 6-second segments that moves with the clock.
std::string livePlaylist(const std::string& segmentBase) {
    const long sequence = static_cast<long>(sampleserver::now() / 6);
    std::string m = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:6\n#EXT-X-MEDIA-SEQUENCE:" +
                    std::to_string(sequence) + "\n";
    for (long k = 0; k < 4; ++k) m += "#EXTINF:6.0,\n" + segmentBase + std::to_string(sequence + k) + ".ts\n";
    return m;
}

const char* kPlaylistType = "application/vnd.apple.mpegurl";

} // namespace

KVT_SAMPLE_ROUTES(LiveTV) {
    router.get(Site::API, "/live/(kvt1|kvt2)/playlist\\.m3u8",
               [](Exchange& ex) { ex.text(livePlaylist("segment-"), kPlaylistType); });
    router.get(Site::API, "/kvt-live01/_definst_/smil:(KVT1|KVT2)_(ipad|iphone)\\.smil/playlist\\.m3u8",
               [](Exchange& ex) { ex.text(livePlaylist("segment-"), kPlaylistType); });
    // Segments are a few bytes: nothing decodes them.
    router.get(Site::API,
               "/(live/kvt1|live/kvt2|video/[A-Za-z0-9]+|media/[A-Za-z0-9]+|kvt-live01/_definst_/[^/]+)/"
               "segment-[0-9]+\\.ts",
               [](Exchange& ex) { ex.text(std::string(188, '\x47'), "video/mp2t"); });
    // A product's recorded presentation, and each video of a product record:
    // two 4-second segments, then the end.
    auto shortVideo = [](Exchange& ex) {
        ex.text("#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXT-X-PLAYLIST-TYPE:VOD\n"
                "#EXTINF:4.0,\nsegment-0.ts\n#EXTINF:4.0,\nsegment-1.ts\n#EXT-X-ENDLIST\n",
                kPlaylistType);
    };
    router.get(Site::API, "/video/([A-Za-z0-9]+)/playlist\\.m3u8", shortVideo);
    router.get(Site::API, "/media/([A-Za-z0-9]+)/([0-9]{1,2})\\.m3u8", shortVideo);

    // Day schedules and show details: any day, offsets 0 to -3 (US zones from Eastern).
    router.get(Site::Browse, "/show/HostWearing/(1|4)/(0|-1|-2|-3)/([0-9-]{10})/0/23/?", [](Exchange& ex) {
        auto day = lf::parseDay(ex.captures[3]);
        if (!day) return ex.text("<Error>bad day</Error>", "application/xml", 404);
        ex.text(ex.substitute(lf::daySchedule(ex.captures[1], *day, std::stoi(ex.captures[2]))), "application/xml; charset=utf-8");
    });
    // The older show-detail screen asks with a lower-case "detail".
    router.get(Site::Browse, "/show/[Dd]etail/(1|4)/(0|-1|-2|-3)/([0-9-]{10})/([0-9]{1,2})/?", [](Exchange& ex) {
        auto day = lf::parseDay(ex.captures[3]);
        const int hour = std::stoi(ex.captures[4]);
        if (!day || hour > 23) return ex.text("<Error>no show</Error>", "application/xml", 404);
        ex.text(ex.substitute(lf::showDetail(ex.captures[1], *day, hour, std::stoi(ex.captures[2]))),
                "application/xml; charset=utf-8");
    });

    // A department's recorded shows ("id:1000+7870", the menu link and the
    // shows' code): three presentations of its products, each with its video.
    // A value that names no department gets three of the whole shop's.
    router.get(Site::Browse, "/catalog/list/([^/]{1,200})/none/10/1/default_sort/?", [](Exchange& ex) {
        const auto& shop = sampleserver::catalogue::Catalogue::shared();
        const std::string& nav = ex.captures[1];
        std::vector<const sampleserver::catalogue::Product*> pool;
        if (auto node = shop.nodeFor(nav.substr(0, nav.find('+')))) {
            sampleserver::catalogue::Narrowing within;
            within.category = *node;
            pool = shop.collected(shop.collection("all"), within);
        }
        std::size_t seed = 0, step = pool.empty() ? 0 : pool.size() / 3;
        if (pool.empty()) {
            for (const auto& p : shop.products()) pool.push_back(&p);
            seed = std::hash<std::string>{}(nav);
            step = 97;
        }
        std::vector<const sampleserver::catalogue::Product*> list;
        for (std::size_t k = 0; k < 3 && !pool.empty(); ++k) list.push_back(pool[(seed + k * step) % pool.size()]);
        std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<SearchResponse><Products>";
        for (const auto* p : list) x += lf::simpleProduct(*p);
        ex.text(ex.substitute(x + "</Products></SearchResponse>\n"), "application/xml; charset=utf-8");
    });

    router.get(Site::Browse, "/catalog/roa/(1|4)/([0-9]{1,4})", [](Exchange& ex) {
        const std::size_t count = std::min<std::size_t>(std::stoul(ex.captures[2]), 50);
        ex.text(ex.substitute(lf::productsFeed(lf::airedProducts(ex.captures[1], minuteOfDayUTC(), count))),
                "application/xml; charset=utf-8");
    });
}
