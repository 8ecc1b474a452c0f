#pragma once

// The on-air feed of 25 products, as the sample server sends it.

#include <cstring>
#include <string>

#include "../tools/sample-server/src/SampleServer/LiveFeeds.h"

namespace kvtbench {

inline const std::string& onAirFeed() {
    static const std::string feed = [] {
        using namespace sampleserver::livefeeds;
        std::string x = productsFeed(airedProducts("1", 600, 25));
        for (const char* key : {"{apiBase}", "{imagesBase}"})
            for (auto at = x.find(key); at != std::string::npos; at = x.find(key))
                x.replace(at, std::strlen(key), "https://www.kvt.test:8443");
        return x;
    }();
    return feed;
}

} // namespace kvtbench
