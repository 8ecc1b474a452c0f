#pragma once

// What the site's pages know of the shopper a request comes from: whether a
// session of the account routes is signed in (by the site's ".A" cookie), and
// that shopper's bag and alerts. A guest has the guest bag and no alerts.

#include <string>
#include <vector>

namespace sampleserver {

class Exchange;

struct ShopperAlert {
    std::string kind;      // "Back in stock", "Price drop"...
    std::string productId; // the product the alert is about
};

struct Shopper {
    bool signedIn = false;
    std::string firstName;
    std::vector<std::string> bag; // product ids, one line each
    std::vector<ShopperAlert> alerts;
};

// The two items a guest finds in the bag.
const std::vector<std::string>& guestBag();

// Defined with the accounts (routes/Accounts.cpp).
Shopper shopperOf(const Exchange& ex);

} // namespace sampleserver
