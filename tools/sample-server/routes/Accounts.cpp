// The shopper accounts of the site: sign-in, account status, forgotten
// password, reset e-mail, create account, password and e-mail changes, and the
// two legal articles. Accounts live for the server's run; passwords are kept
// only as salted PBKDF2-HMAC-SHA256 hashes. Both generations of the app's
// account screens are answered (their form field names differ).

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <mutex>
#include <regex>

#include "SampleServer/Catalogue.h"
#include "SampleServer/Routes.h"
#include "SampleServer/Shopper.h"

using nlohmann::json;
using sampleserver::Exchange;
using sampleserver::Site;

namespace {

// Both storing and checking a password go through derive(), so they use the same count. Hashes
// live only in memory, so a changed count meets no older hashes.
constexpr int kIterations = 20000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

// Held by Accounts under the lowercased address, while email keeps the spelling that was given. An
// empty hint means there is none, which sends a forgotten password straight to the e-mail step.
struct Account {
    std::string email;
    std::array<unsigned char, kSaltBytes> salt{};
    std::array<unsigned char, kHashBytes> hash{};
    std::string firstName, lastName, phone;
    std::string hint;
    std::string customerId;
    std::vector<std::string> bag; // product ids
    std::vector<sampleserver::ShopperOrder> orders;
    std::vector<sampleserver::ShopperAlert> alerts;
};

// A guest who paid: told apart from other guests by the cookie the payment set.
struct Guest {
    std::vector<std::string> bag;
    std::vector<sampleserver::ShopperOrder> orders;
};

constexpr const char* kGuestCookie = "kvt.guest";
// Guests kept at most; the oldest goes first, back to the guest bag.
constexpr std::size_t kMostGuests = 1000;

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold for bytes above 127.
std::string lower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Two digits a byte, high half first: 0xAF gives "af", so a 24-byte token becomes 48 characters.
std::string hex(const unsigned char* bytes, std::size_t n) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// The same password and salt give the same bytes, which is what lets passwordMatches() compare.
// The size of out decides how many bytes are derived, here 32.
void derive(const std::string& password, const std::array<unsigned char, kSaltBytes>& salt,
            std::array<unsigned char, kHashBytes>& out) {
    PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                      kIterations, EVP_sha256(), static_cast<int>(out.size()), out.data());
}

// The salt is drawn before deriving because the hash depends on it. A new salt each time means the
// two seeded accounts, which share a password, still hold different hashes.
void setPassword(Account& account, const std::string& password) {
    RAND_bytes(account.salt.data(), static_cast<int>(account.salt.size()));
    derive(password, account.salt, account.hash);
}

// Hashes the attempt with the account's stored salt. CRYPTO_memcmp takes the same time wherever
// the first difference lies.
bool passwordMatches(const Account& account, const std::string& password) {
    std::array<unsigned char, kHashBytes> candidate{};
    derive(password, account.salt, candidate);
    return CRYPTO_memcmp(candidate.data(), account.hash.data(), kHashBytes) == 0;
}

// The pattern must match the whole text, not a part of it. The length test is not covered by the
// pattern, whose parts allow up to 64 + 1 + 190 + 1 + 8 = 264 characters; it also runs first, so
// long input never reaches the regex.
bool plausibleEmail(const std::string& text) {
    static const std::regex pattern("[A-Za-z0-9._%+-]{1,64}@[A-Za-z0-9.-]{1,190}\\.[A-Za-z]{2,8}");
    return text.size() <= 254 && std::regex_match(text, pattern);
}

// Seeded accounts (see the README); everything else is made by the app.
class Accounts {
public:
    // Built and seeded on the first call; C++ makes that first construction happen once even when
    // several request threads arrive together.
    static Accounts& shared() {
        static Accounts accounts;
        return accounts;
    }

    // Locks for itself, so it must not be called from inside with(): the mutex is not recursive.
    // The counters go back too, so after a reset the seeded accounts are 50001 and 50002 again and
    // the next one created is 50003.
    void reset() {
        std::lock_guard<std::mutex> lock(mutex_);
        accounts_.clear();
        sessions_.clear();
        resets_.clear();
        guests_.clear();
        guestsByAge_.clear();
        nextId_ = 50001;
        nextOrder_ = 20001;
        add("shopper@kvt.test", "Sample-Pass-2024", "Alex", "Rivera", "5550100111", "the color of the sky",
            {"K100174", "K100214", "K100503"}, {{"Back in stock", "K100560"}, {"Price drop", "K100540"}});
        add("nohint@kvt.test", "Sample-Pass-2024", "Sam", "Okafor", "5550100222", "", {}, {});
    }

    // The way in for request handlers: the lock is held for the whole callback, so a check and the
    // change that follows it are one step. The other methods take no lock and rely on this.
    // Pointers they return are for use inside the callback only, and a nested with() on the same
    // thread would deadlock. The plain auto return type hands results out by value.
    template <typename Fn>
    auto with(Fn&& fn) {
        std::lock_guard<std::mutex> lock(mutex_);
        return fn(*this);
    }

    // Ignores letter case, and gives null for an unknown address. The pointer survives the adding
    // of other accounts, since map nodes do not move, but not a rename() or reset() of this one.
    Account* find(const std::string& email) {
        auto it = accounts_.find(lower(email));
        return it == accounts_.end() ? nullptr : &it->second;
    }

    // Does not look for an existing account: one under the same lowercased address would be
    // replaced, so createAccount() calls find() first. The reference returned points into the map.
    Account& add(const std::string& email, const std::string& password, const std::string& first,
                 const std::string& last, const std::string& phone, const std::string& hint,
                 std::vector<std::string> bag, std::vector<sampleserver::ShopperAlert> alerts) {
        Account a;
        a.email = email;
        a.firstName = first;
        a.lastName = last;
        a.phone = phone;
        a.hint = hint;
        a.customerId = std::to_string(nextId_++);
        a.bag = std::move(bag);
        a.alerts = std::move(alerts);
        setPassword(a, password);
        return accounts_[lower(email)] = std::move(a);
    }

    // By value: the caller may pass the account's own field, which goes away here.
    bool rename(const std::string from, const std::string to) {
        auto it = accounts_.find(lower(from));
        // The new address also counts as taken when it differs from the old one only in letter
        // case, because the account itself still holds that key. The caller filters that case out.
        if (it == accounts_.end() || accounts_.count(lower(to))) return false;
        // Moved out before the erase, which destroys the map's entry and leaves earlier pointers
        // to the account dangling.
        Account a = std::move(it->second);
        accounts_.erase(it);
        a.email = to;
        accounts_[lower(to)] = std::move(a);
        // Sessions name their account by address, so without this step the shopper would be signed
        // out by the change, on other devices as well.
        for (auto& [token, email] : sessions_)
            if (lower(email) == lower(from)) email = to;
        return true;
    }

    // The token is 24 random bytes written as 48 hex digits. Earlier sessions stay open, so one
    // account can be signed in several times at once.
    std::string openSession(const std::string& email) {
        std::array<unsigned char, 24> bytes{};
        RAND_bytes(bytes.data(), static_cast<int>(bytes.size()));
        std::string token = hex(bytes.data(), bytes.size());
        sessions_[token] = email;
        return token;
    }

    // Goes from token to address to account. A request without the cookie passes an empty token,
    // which matches nothing because stored tokens have 48 characters.
    Account* bySession(const std::string& token) {
        auto it = sessions_.find(token);
        return it == sessions_.end() ? nullptr : find(it->second);
    }

    // A forgotten-password request opens a reset that a later reset e-mail
    // request without an address refers to (by cookie), as the site does.
    std::string openReset(const std::string& email) {
        std::string token = openSession(email);
        // openSession() is borrowed for its token; the entry then moves from sessions_ to resets_,
        // so the reset cookie's token does not work as a sign-in.
        resets_[token] = sessions_[token];
        sessions_.erase(token);
        return token;
    }

    // Looking a token up does not use it up, so the reset e-mail can be asked for again.
    Account* byReset(const std::string& token) {
        auto it = resets_.find(token);
        return it == resets_.end() ? nullptr : find(it->second);
    }

    Guest* guest(const std::string& token) {
        auto it = guests_.find(token);
        return it == guests_.end() ? nullptr : &it->second;
    }

    // A new guest holding the guest bag, and the token of its cookie.
    std::pair<std::string, Guest*> addGuest(std::vector<std::string> bag) {
        // With 1000 guests held, the front one leaves both containers before the new one joins, so
        // the count stays at 1000. The map and the list must hold the same tokens, or this would
        // erase the wrong guest or none.
        if (guestsByAge_.size() >= kMostGuests) {
            guests_.erase(guestsByAge_.front());
            guestsByAge_.erase(guestsByAge_.begin());
        }
        std::array<unsigned char, 24> bytes{};
        RAND_bytes(bytes.data(), static_cast<int>(bytes.size()));
        std::string token = hex(bytes.data(), bytes.size());
        guestsByAge_.push_back(token);
        Guest& g = guests_[token];
        g.bag = std::move(bag);
        // The pointer leads into the map and stays good while other guests are added, until this
        // guest is pushed out or reset() runs.
        return {token, &g};
    }

    // Counts up under the caller's lock: the first order after a reset is KVT-20001, the next
    // KVT-20002.
    std::string nextOrderNumber() { return "KVT-" + std::to_string(nextOrder_++); }

private:
    Accounts() { reset(); }
    // Guards the maps, the guest list and both counters below.
    std::mutex mutex_;
    std::map<std::string, Account> accounts_;
    // Session token to e-mail address, not to an Account pointer, since rename() replaces the map
    // entry. resets_ has the same shape.
    std::map<std::string, std::string> sessions_;
    std::map<std::string, std::string> resets_;
    std::map<std::string, Guest> guests_;
    // Tokens in the order they were made, oldest first; the map alone is sorted by token and could
    // not tell the age.
    std::vector<std::string> guestsByAge_;
    int nextId_ = 50001;
    int nextOrder_ = 20001;
};

// Walks the pairs between semicolons. For "a=1; kvt.guest=ab" the second piece is " kvt.guest=ab":
// its leading space is dropped and "ab" returned. Names must match exactly, the first match wins,
// and only the first equals sign splits, so a value may contain more. A missing cookie gives an
// empty string.
std::string cookieValue(const Exchange& ex, const std::string& name) {
    std::string header = ex.request.get_header_value("Cookie");
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find(';', at);
        if (end == std::string::npos) end = header.size();
        std::string pair = header.substr(at, end - at);
        std::size_t first = pair.find_first_not_of(' ');
        if (first != std::string::npos) pair = pair.substr(first);
        std::size_t eq = pair.find('=');
        if (eq != std::string::npos && pair.substr(0, eq) == name) return pair.substr(eq + 1);
        at = end + 1;
    }
    return {};
}

// The first of several field names that the request carries.
std::string field(const Exchange& ex, std::initializer_list<const char*> names) {
    // Presence decides, not content: a field sent empty under the first name still wins over a
    // filled one under the second.
    for (const char* name : names)
        if (ex.request.has_param(name)) return ex.param(name);
    return {};
}

// The message goes out twice: as plain text in errors, and tied to its form field in errorFields.
json failure(const std::string& key, const std::string& message) {
    return json{{"success", false},
                {"errors", json::array({message})},
                {"errorFields", json::array({json{{"Key", key}, {"Value", message}}})}};
}

// Change answers list their errors as objects.
json changeFailure(const std::string& key, const std::string& message) {
    return json{{"success", false},
                {"errors", json::array({json{{"Code", key}, {"Message", message}}})},
                {"errorFields", json::array({json{{"Key", key}, {"Value", message}}})}};
}

void setSessionCookies(Exchange& ex, const std::string& token, const Account& account) {
    const std::string domain = ex.cookieDomain();
    // emplace adds a header rather than replacing one, so both cookies go out. The session token
    // is HttpOnly, hidden from page scripts, while the alert count is left readable to them.
    ex.response.headers.emplace("Set-Cookie", ".A=" + token + "; Domain=" + domain + "; Path=/; Secure; HttpOnly");
    ex.response.headers.emplace("Set-Cookie", "m.AlertCount=" + std::to_string(account.alerts.size()) + "; Domain=" + domain +
                                                  "; Path=/; Secure");
}

// Leaves out salt, hash and hint, so the result can go into an answer as it is.
json customer(const Account& a) {
    return json{{"CustomerId", a.customerId}, {"CustomerEmail", a.email}, {"FirstName", a.firstName},
                {"LastName", a.lastName},     {"Phone", a.phone}};
}

// Signed-in pages that a request without a session is sent away from.
void toSignIn(Exchange& ex) {
    ex.text("", "text/html; charset=utf-8", 302);
    ex.response.set_header("Location", ex.baseURL(Site::API) + "/signin?ReturnUrl=" + ex.request.path);
}

// No value means the password is acceptable. Lengths are counted in bytes, with 8 and 128 both
// accepted; a letter that takes two bytes in UTF-8 counts twice.
std::optional<std::string> passwordProblem(const std::string& password) {
    if (password.size() < 8) return "Your password must contain at least 8 characters.";
    if (password.size() > 128) return "Your password is too long.";
    return std::nullopt;
}

// Serves both create routes; older changes only the spelling of the return field in the answer.
// The checks run in order and the first that fails gives the single error reported.
void createAccount(Exchange& ex, bool older) {
    const std::string first = field(ex, {"BillingAddress.FirstName", "FirstName"});
    const std::string last = field(ex, {"BillingAddress.LastName", "LastName"});
    const std::string email = field(ex, {"EmailAddress"});
    // A form without a confirmation field is taken as confirmed. A field that is there but empty
    // is compared, and fails.
    const std::string confirmEmail = ex.request.has_param("EmailAddressConfirm") ? ex.param("EmailAddressConfirm") : email;
    const std::string password = field(ex, {"Password"});
    const std::string confirm = field(ex, {"PasswordConfirm", "ConfirmPassword"});
    const std::string hint = field(ex, {"PasswordHint"});
    const std::string phone = field(ex, {"PhoneNumber"});

    json answer;
    // The test for an existing address and the adding share one lock, so two requests for the same
    // address cannot both succeed.
    Accounts::shared().with([&](Accounts& accounts) {
        if (first.empty() || first.size() > 100) answer = failure("FirstName", "Please enter your first name.");
        else if (last.empty() || last.size() > 100) answer = failure("LastName", "Please enter your last name.");
        else if (!plausibleEmail(email)) answer = failure("EmailAddress", "Please enter a valid e-mail address.");
        else if (lower(email) != lower(confirmEmail))
            answer = failure("EmailAddressConfirm", "The e-mail addresses do not match.");
        else if (accounts.find(email))
            answer = failure("EmailAddress", "An account with this e-mail address already exists.");
        else if (auto problem = passwordProblem(password)) answer = failure("Password", *problem);
        else if (password != confirm) answer = failure("PasswordConfirm", "The passwords do not match.");
        else {
            // A hint over 200 characters is dropped without an error, and the account is made
            // without one.
            Account& a = accounts.add(email, password, first, last, phone, hint.size() > 200 ? "" : hint, {}, {});
            std::string token = accounts.openSession(a.email);
            answer = customer(a);
            answer["success"] = true;
            answer[older ? "ReturnUrl" : "returnUrl"] = "/";
            setSessionCookies(ex, token, a);
        }
    });
    // Sent once the lock is released, so a finished answer does not hold up other requests.
    ex.json(answer);
}

} // namespace

namespace sampleserver {

// What a shopper without an account or a paid order has in the bag. The account status route
// compares against its size.
const std::vector<std::string>& guestBag() {
    static const std::vector<std::string> bag = {"K100174", "K100214"};
    return bag;
}

// Tries the session cookie first, then the guest cookie, and otherwise leaves the guest bag set
// above. The fields are copies, so callers can use them after the lock is gone. It takes the lock
// itself and must not be called inside with().
Shopper shopperOf(const Exchange& ex) {
    Shopper shopper;
    shopper.bag = guestBag();
    Accounts::shared().with([&](Accounts& accounts) {
        if (Account* a = accounts.bySession(cookieValue(ex, ".A"))) {
            shopper.signedIn = true;
            shopper.firstName = a->firstName;
            shopper.bag = a->bag;
            shopper.orders = a->orders;
            shopper.alerts = a->alerts;
        } else if (Guest* g = accounts.guest(cookieValue(ex, kGuestCookie))) {
            shopper.bag = g->bag;
            shopper.orders = g->orders;
        }
    });
    return shopper;
}

// Turns the bag of the account, the known guest or a new guest into an order, and gives no value
// when the bag is empty. The total callback runs with the lock held, so it must not call
// shopperOf() or anything else that locks Accounts.
std::optional<ShopperOrder> placeOrder(Exchange& ex, const std::function<int(const std::vector<std::string>&)>& total) {
    return Accounts::shared().with([&](Accounts& accounts) -> std::optional<ShopperOrder> {
        std::vector<std::string>* bag;
        std::vector<ShopperOrder>* orders;
        if (Account* a = accounts.bySession(cookieValue(ex, ".A"))) {
            bag = &a->bag;
            orders = &a->orders;
        } else if (Guest* g = accounts.guest(cookieValue(ex, kGuestCookie))) {
            bag = &g->bag;
            orders = &g->orders;
        } else {
            // A first-time guest gets a record and a cookie at once, so the next request finds the
            // emptied bag and the order. The new bag starts with two products, so the check below
            // does not turn this guest away.
            auto [token, added] = accounts.addGuest(guestBag());
            ex.response.headers.emplace("Set-Cookie",
                                        std::string(kGuestCookie) + "=" + token + "; Path=/; Secure; HttpOnly");
            bag = &added->bag;
            orders = &added->orders;
        }
        // Checked before a number is drawn, so a refused order leaves no gap in the numbering.
        if (bag->empty()) return std::nullopt;
        ShopperOrder order{accounts.nextOrderNumber(), std::move(*bag), 0};
        // A moved-from vector has no promised content, so it is cleared explicitly. Ordering again
        // right away then finds an empty bag and is refused.
        bag->clear();
        // Priced from order.lines, because the bag has already given up its products.
        order.totalCents = total(order.lines);
        orders->push_back(order);
        return order;
    });
}

} // namespace sampleserver

KVT_SAMPLE_ROUTES(Accounts) {
    router.post(Site::API, "/signin/?", [](Exchange& ex) {
        const std::string email = field(ex, {"emailAddress", "EmailAddress"});
        const std::string password = field(ex, {"password", "Password"});
        json answer;
        Accounts::shared().with([&](Accounts& accounts) {
            Account* a = accounts.find(email);
            // An unknown address and a wrong password get the same answer, so the reply does not
            // tell which of the two it was.
            if (!a || !passwordMatches(*a, password)) {
                answer = failure("Password", "The e-mail address or password you entered is incorrect.");
                return;
            }
            std::string token = accounts.openSession(a->email);
            answer = customer(*a);
            answer["success"] = true;
            answer["ReturnUrl"] = "/";
            setSessionCookies(ex, token, *a);
        });
        ex.json(answer);
    });

    // Signed in by the ".A" cookie of a session opened here; anyone else gets
    // the signed-out status of the fixture, with the bag a guest who paid emptied.
    router.get(Site::API, "/account/status/?", [](Exchange& ex) {
        // Stays empty when no session matches, which sends the request on to the fixture below.
        std::optional<json> answer;
        Accounts::shared().with([&](Accounts& accounts) {
            if (Account* a = accounts.bySession(cookieValue(ex, ".A")))
                answer = json{{"custId", a->customerId},  {"custState", 2},
                              {"emailAddress", a->email}, {"name", a->firstName + " " + a->lastName},
                              {"bagItems", a->bag.size()}, {"alerts", a->alerts.size()},
                              {"isAuthenticated", true},  {"isMobileAuthenticated", true}};
        });
        // Outside the callback on purpose: shopperOf() locks again and would deadlock inside it.
        if (answer) {
            ex.json(*answer);
        } else if (!ex.serveFixture("/account/status")) {
            // A small signed-out status for when the fixture cannot be served.
            ex.json({{"custState", 0}, {"bagItems", 0}});
        } else if (const auto bag = sampleserver::shopperOf(ex).bag.size(); bag != sampleserver::guestBag().size()) {
            // Parsing without exceptions turns a body that is not JSON into a value that is no
            // object, and the fixture then goes out unchanged. For a guest who paid, the sizes
            // compared are 0 and 2, so bagItems becomes 0.
            json status = json::parse(ex.response.body, nullptr, false);
            if (status.is_object()) {
                status["bagItems"] = bag;
                ex.json(status);
            }
        }
    });

    router.post(Site::API, "/account/forgot-password/?", [](Exchange& ex) {
        const std::string email = field(ex, {"emailAddress", "EmailAddress"});
        json answer;
        Accounts::shared().with([&](Accounts& accounts) {
            Account* a = accounts.find(email);
            // A null hint goes with redirectToEmail true, so an account without a hint moves on to
            // the e-mail step. The reset cookie is set in both cases, as long as the account
            // exists.
            if (!a) answer = failure("EmailAddress", "We could not find an account with that e-mail address.");
            else if (a->hint.empty()) answer = json{{"success", true}, {"hint", nullptr}, {"redirectToEmail", true}};
            else answer = json{{"success", true}, {"hint", a->hint}, {"redirectToEmail", false}};
            if (a)
                ex.response.headers.emplace("Set-Cookie", "kvt.reset=" + accounts.openReset(a->email) +
                                                              "; Domain=" + ex.cookieDomain() + "; Path=/; Secure; HttpOnly");
        });
        ex.json(answer);
    });

    // An address names the account; the older screens send none and mean
    // the account of their forgotten-password request.
    router.post(Site::API, "/account/email-password/?", [](Exchange& ex) {
        const std::string email = field(ex, {"emailAddress", "EmailAddress"});
        json answer;
        Accounts::shared().with([&](Accounts& accounts) {
            // The cookie is looked at only when no address was sent; an unknown address does not
            // fall back to it.
            Account* a = email.empty() ? accounts.byReset(cookieValue(ex, "kvt.reset")) : accounts.find(email);
            // Answers as if mail had gone out; the handler itself sends none.
            if (!a) answer = failure("EmailAddress", "We could not find an account with that e-mail address.");
            else answer = json{{"success", true}, {"email", a->email}};
        });
        ex.json(answer);
    });

    router.post(Site::API, "/account/create/?", [](Exchange& ex) { createAccount(ex, false); });
    router.post(Site::API, "/account/register/?", [](Exchange& ex) { createAccount(ex, true); });

    router.post(Site::API, "/myaccount/update/update-password/?", [](Exchange& ex) {
        const std::string oldPassword = field(ex, {"oldPassword", "OldPassword"});
        const std::string newPassword = field(ex, {"newPassword", "NewPassword"});
        const std::string confirm = field(ex, {"confirmPassword", "ConfirmPassword"});
        const std::string hint = field(ex, {"passwordHint", "PasswordHint"});
        // Carried out of the callback as a flag, because a return in there would leave only the
        // callback and not the handler.
        bool signedIn = true;
        json answer;
        Accounts::shared().with([&](Accounts& accounts) {
            // The session is looked up before the fields are judged, so a signed-out request is
            // sent to sign in whatever it contains.
            Account* a = accounts.bySession(cookieValue(ex, ".A"));
            if (!a) signedIn = false;
            else if (!passwordMatches(*a, oldPassword))
                answer = changeFailure("OldPassword", "Your current password is incorrect.");
            else if (auto problem = passwordProblem(newPassword)) answer = changeFailure("NewPassword", *problem);
            else if (newPassword != confirm) answer = changeFailure("ConfirmPassword", "The new passwords do not match.");
            else if (!hint.empty() && hint == newPassword)
                answer = changeFailure("PasswordHint", "The hint cannot match your password.");
            else {
                setPassword(*a, newPassword);
                // An empty or overlong hint leaves the old one in place, and the password change
                // still succeeds.
                if (!hint.empty() && hint.size() <= 200) a->hint = hint;
                answer = json{{"success", true}};
            }
        });
        if (!signedIn) return toSignIn(ex);
        ex.json(answer);
    });

    router.post(Site::API, "/myaccount/update/update-email/?", [](Exchange& ex) {
        const std::string email = field(ex, {"newEmail", "NewEmailAddress"});
        const std::string confirm = field(ex, {"confirmEmail", "ConfirmEmailAddress"});
        bool signedIn = true;
        json answer;
        Accounts::shared().with([&](Accounts& accounts) {
            // Not to be used after rename() has succeeded, which erases the entry it points to.
            // The lowercase comparison before that call keeps a change of letter case alone from
            // being reported as an address already taken.
            Account* a = accounts.bySession(cookieValue(ex, ".A"));
            if (!a) signedIn = false;
            else if (!plausibleEmail(email)) answer = changeFailure("NewEmail", "Please enter a valid e-mail address.");
            else if (lower(email) != lower(confirm))
                answer = changeFailure("ConfirmEmail", "The e-mail addresses do not match.");
            else if (lower(email) != lower(a->email) && !accounts.rename(a->email, email))
                answer = changeFailure("NewEmail", "An account with this e-mail address already exists.");
            else answer = json{{"success", true}};
        });
        if (!signedIn) return toSignIn(ex);
        ex.json(answer);
    });

    router.get(Site::API, "/article/Terms/29/?", [](Exchange& ex) {
        ex.text("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Conditions of Use</title></head>\n"
                "<body><h1>Conditions of Use</h1>\n<p>Shopping with us means you agree to these conditions.</p>\n"
                "</body></html>\n",
                "text/html; charset=utf-8");
    });
    router.get(Site::API, "/article/PrivacyPolicy/2578/?", [](Exchange& ex) {
        ex.text("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Privacy Policy</title></head>\n"
                "<body><h1>Privacy Policy</h1>\n<p>How we collect, use and protect what you tell us.</p>\n"
                "</body></html>\n",
                "text/html; charset=utf-8");
    });

    // The shopper's alerts, as many as the account status counts, each
    // linking to the product it is about.
    router.get(Site::API, "/account/alerts/?", [](Exchange& ex) {
        // Works on copies, so the page is built without holding the account lock.
        const sampleserver::Shopper shopper = sampleserver::shopperOf(ex);
        if (!shopper.signedIn) return toSignIn(ex);
        const auto& shop = sampleserver::catalogue::Catalogue::shared();
        const std::size_t n = shopper.alerts.size();
        std::string body = "<p>Signed in as " + sampleserver::escapeMarkup(shopper.firstName) + ".</p>\n<p>" +
                           (n == 0   ? std::string("You have no alerts.")
                            : n == 1 ? std::string("You have 1 alert.")
                                     : "You have " + std::to_string(n) + " alerts.") +
                           "</p>\n<ul>\n";
        for (const auto& alert : shopper.alerts) {
            // An alert whose product is not in the catalogue gets no list item, though n still
            // counts it.
            const auto* product = shop.productById(alert.productId);
            if (!product) continue;
            std::string text = alert.kind + ": " + product->name;
            // The prices are added only when there is an earlier one; wasCents of 0 leaves the
            // plain "Price drop" text.
            if (alert.kind == "Price drop" && product->wasCents)
                text += ", now " + sampleserver::catalogue::money(product->priceCents) + " (was " +
                        sampleserver::catalogue::money(product->wasCents) + ")";
            // Address and text are escaped separately, so a product name with markup characters
            // shows as text and cannot break the link.
            body += "<li><a href=\"" + sampleserver::escapeMarkup(ex.baseURL(Site::API) + "/products/" + product->slug + "/" +
                                                                  product->id) +
                    "\">" + sampleserver::escapeMarkup(text) + "</a></li>\n";
        }
        body += "<li><a href=\"kvt://KVTWebView.CloseWebView/\">Done</a></li>\n</ul>\n";
        ex.text("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>My Alerts</title></head>\n<body><h1>My "
                "Alerts</h1>\n" +
                    body + "</body></html>\n",
                "text/html; charset=utf-8");
    });

    // Account pages of the menu that the site's web pages answer.
    const std::pair<const char*, const char*> pages[] = {
        {"change-email", "Change Email"},
        {"change-password", "Change Password"},
        {"address-book", "Address Book"},
    };
    for (const auto& [slug, title] : pages) {
        std::string name = title;
        // The name is captured by value because the handler runs long after this loop's string is
        // gone.
        router.get(Site::API, std::string("/account/") + slug + "/?", [name](Exchange& ex) {
            std::string who;
            Accounts::shared().with([&](Accounts& accounts) {
                if (Account* a = accounts.bySession(cookieValue(ex, ".A"))) who = a->firstName;
            });
            // An empty name can stand for "no session" because accounts have a first name: the
            // seeded ones do, and createAccount() refuses an empty one.
            if (who.empty()) return toSignIn(ex);
            ex.text("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + name +
                        "</title></head>\n<body><h1>" + name + "</h1>\n<p>Signed in as " + sampleserver::escapeMarkup(who) +
                        ".</p>\n<ul><li><a href=\"kvt://KVTWebView.CloseWebView/\">Done</a></li></ul>\n</body></html>\n",
                    "text/html; charset=utf-8");
        });
    }

    // Tests: back to the seeded accounts, every session closed, every guest
    // back to the guest bag, no orders.
    router.any("/test/accounts/reset", [](Exchange& ex) {
        // Called directly and not through with(), since it takes the lock itself.
        Accounts::shared().reset();
        ex.json({{"reset", true}});
    });
}
