/*
 * Builds one fixed XML document on the first call and returns a reference to that same string on
 * later calls, so benches in one program can share the bytes and keep pointers to them until
 * static destruction.
 */
#pragma once

// An on-air feed of 25 products, shaped as the browse server sends it.

#include <string>

namespace kvtbench {

inline const std::string& onAirFeed() {
    static const std::string feed = [] {
        std::string x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Products>";
        for (int i = 0; i < 25; ++i) {
            // The step of 37 keeps the ids distinct and of equal length: K110000 for i = 0,
            // K110888 for i = 24.
            const std::string id = "K1" + std::to_string(10000 + i * 37);
            // Three parts vary with i: MaxPrice exceeds MinPrice at 0, 5, 10, 15 and 20, Tier2
            // exists for the nine multiples of 3, and MatrixItemsCount cycles from 1 to 4.
            x += "<SimpleProduct><WebPID>" + id + "</WebPID><ProductName>Quilted Throw &amp; Pillow Set " +
                 std::to_string(i) + "</ProductName><ImageName>" + id +
                 "</ImageName><ImageUrl>https://images1.kvt.test:8443/is/image/Tamberlyn/" + id +
                 "?$#RECIPE#$</ImageUrl><Tier1><Label>KVT Price</Label><Price>49.98</Price><MinPrice>49.98</MinPrice>"
                 "<MaxPrice>" + std::string(i % 5 == 0 ? "59.98" : "49.98") + "</MaxPrice></Tier1>" +
                 (i % 3 == 0 ? "<Tier2><Price>69.98</Price></Tier2>" : "") +
                 "<PaceletCD>3</PaceletCD><MatrixItemsCount>" + std::to_string(1 + i % 4) +
                 "</MatrixItemsCount><ReviewInfo AverageRating=\"4.5\" TotalCount=\"128\"/>"
                 "<ProductFlags><ProductFlag Label=\"New\"/><ProductFlag Label=\"Free Shipping\"/></ProductFlags>"
                 "<SoldOut>false</SoldOut><Colors><Color ImageName=\"" + id + "\" ImageUrl=\"x\"/><Color ImageName=\"" +
                 id + "_1\" ImageUrl=\"y\"/></Colors><Video><HiVideoUrl>https://www.kvt.test:8443/video/" + id +
                 "/playlist.m3u8</HiVideoUrl></Video></SimpleProduct>";
        }
        return x + "</Products>\n";
    }();
    return feed;
}

} // namespace kvtbench
