// The image servers: catalogue images by name under the image service's path.
// A name without a fixture gets the stand-in picture, so any product name in
// the sample data shows an image.

#include "SampleServer/HostileImages.h"
#include "SampleServer/LenientServer.h"
#include "SampleServer/Routes.h"

using sampleserver::Exchange;
using sampleserver::Site;

KVT_SAMPLE_ROUTES(Images) {
    router.get(Site::Images, "/is/image/([^/]+)/(.+)", [](Exchange& ex) {
        namespace hostile = sampleserver::hostile;
        if (const long gap = hostile::imageAnswerGap().load(); gap >= 0)
            sampleserver::holdAnswer(gap > 0 ? std::optional(std::chrono::milliseconds(gap)) : std::nullopt);
        if (const auto every = hostile::everyImage(); every.body) return ex.text(*every.body, every.contentType);
        if (ex.serveFixture(ex.request.path)) return;
        if (ex.serveFixture("/is/image/" + ex.captures[1] + "/default")) return;
        ex.text("image not found\n", "text/plain; charset=utf-8", 404);
    });
}
