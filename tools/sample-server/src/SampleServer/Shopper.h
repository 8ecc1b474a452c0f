#pragma once

// What the site's pages know of the shopper a request comes from: whether a
// session of the account routes is signed in (by the site's ".A" cookie), and
// that shopper's bag, orders and alerts. A guest has the guest bag and no
// alerts; a guest who paid is known by the cookie the payment set, with the
// bag emptied and the order kept.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sampleserver {

class Exchange;

struct ShopperAlert {
    std::string kind;      // "Back in stock", "Price drop"...
    std::string productId; // the product the alert is about
};

struct ShopperOrder {
    std::string number;             // "KVT-20001", counted from the server's start
    std::vector<std::string> lines; // product ids, as the bag held them
    int totalCents = 0;
};

struct Shopper {
    bool signedIn = false;
    std::string firstName;
    std::vector<std::string> bag; // product ids, one line each
    std::vector<ShopperOrder> orders; // oldest first
    std::vector<ShopperAlert> alerts;
};

// The two items a guest finds in the bag.
const std::vector<std::string>& guestBag();

// Defined with the accounts (routes/Accounts.cpp).
Shopper shopperOf(const Exchange& ex);

// Makes the shopper's bag an order, `total` pricing its lines, and empties
// the bag, at once for concurrent requests. Nothing when the bag is empty.
std::optional<ShopperOrder> placeOrder(Exchange& ex, const std::function<int(const std::vector<std::string>&)>& total);

} // namespace sampleserver
