#pragma once

#include <string>
#include <vector>

// The end of a run, after its last step, while the main loop no longer
// turns. Made, it cancels the reads still on their way (pictures, feeds,
// pages, a video's playlist), sent or not, whatever their servers do: no
// answer will be read. What the app owes a server (a form, a favorite, a
// payment, a tag, a page's post) gets kGraceSeconds on the main loop's
// clock, counted from then, to run to its end, its answer not kept; past
// them whatever is still on its way is cut, and the console names each write
// cut, as it was sent (not a redirect's next hop), with whether any of it
// left: "POST https://host/path was cut at the end of the run: not sent", or
// "...: sent, no answer" when the server may have it.
class RunEnd {
public:
    static constexpr double kGraceSeconds = 5;

    RunEnd();
    RunEnd(const RunEnd&) = delete;
    RunEnd& operator=(const RunEnd&) = delete;

    // Blocks until everything owed ended, within its grace or cut; returns
    // the writes cut as the console named them ("POST https://host/path").
    std::vector<std::string> finish();

private:
    double graceEndsAt_;
};
