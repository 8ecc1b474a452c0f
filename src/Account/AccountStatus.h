#pragma once

#include <functional>
#include <memory>

#include "Platform/Core/Value.h"

class KVTAccountStatus;

// Polls the site's account status and spreads the answer: the customer id to
// the tag manager, the signed-in flag and bag count to the session state, the
// BAG badge through "updateBadge", and "RefreshTableView" once when the server
// starts to disagree with the sign-in cookie.
class AccountStatus {
public:
    // Fire-and-forget poll; a failure logs one line and changes nothing.
    static void details();
    // The same poll; the block gets the record, or null on a failure.
    void getAccountStatus(std::function<void(std::shared_ptr<KVTAccountStatus>)> block);
    // Applies one answer.
    static void postResponse(const platform::Value& answer);
    // Forgets an ongoing disagreement (tests, a new session).
    static void resetRefreshState();
};
