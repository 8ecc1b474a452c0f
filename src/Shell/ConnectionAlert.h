#pragma once

// The alert a browsing screen shows when a request it needed failed:
// "Connection Error!" while the network is not reachable, else "Connection Timeout!".
struct ConnectionAlert {
    ConnectionAlert() = delete;
    static void show();
};
