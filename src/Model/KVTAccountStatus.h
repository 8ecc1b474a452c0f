/*
 * Holds the account status answer as typed fields, and lists in one table how each key maps to its
 * member. The base class template receives this class as its argument, and reading starts in
 * initWithDictionary. That method lets the base read first and then derives the state text, so the
 * two steps cannot be swapped.
 */
#pragma once

#include "Model/KVTModelObject.h"

// The site's account status answer.
class KVTAccountStatus : public KVTModel<KVTAccountStatus> {
public:
    std::optional<std::string> serverTime;
    bool applePaySupported = false;
    double alerts = 0;
    bool arcadeListenEvent = false;
    platform::Value customerOffers; // as the answer gives them
    std::optional<std::string> custId;
    std::optional<std::string> emailAddress;
    std::optional<std::string> name;
    std::optional<std::string> session;
    bool inCACountry = false;
    bool isInternalRequest = false;
    // Kept as a double like the other numbers; decodeCustState turns it into a whole number before
    // comparing. The default 0 decodes to "Cold".
    double custState = 0; // 2 for a signed-in customer
    std::optional<std::string> refUrl;
    bool isAuthenticated = false;
    bool isMobileAuthenticated = false;
    bool showMarketingDrawer = false;
    bool displayEmailCapture = false;
    double bagItems = 0;
    std::optional<std::string> emailCaptureMethod;
    bool showQuibModal = false;
    // Not updated when the input is not a dictionary, so a new object then still has no text here.
    std::optional<std::string> custStateDescription; // derived while reading, kept like a field

    // Hides the base method of the same name in order to add the derived text, and returns the
    // object itself for chaining.
    KVTAccountStatus& initWithDictionary(const platform::Value& dict);
    // "Hot" for 2, "Warm" for 1, "Cold" otherwise.
    std::string decodeCustState() const;

    static const KVTFieldTable<KVTAccountStatus>& fields() {
        // Built once, at the first call, and shared by all objects. Keys must match the answer's
        // spelling exactly, including "InCACountry" and "IsInternalRequest" with their capital
        // first letters. The last entry is limited to the three named uses because its value is
        // derived, not taken from the answer.
        static const KVTFieldTable<KVTAccountStatus> table{
            textField("serverTime", &KVTAccountStatus::serverTime),
            flagField("applePaySupported", &KVTAccountStatus::applePaySupported),
            numberField("alerts", &KVTAccountStatus::alerts),
            flagField("arcadeListenEvent", &KVTAccountStatus::arcadeListenEvent),
            rawListField("customerOffers", &KVTAccountStatus::customerOffers),
            textField("custId", &KVTAccountStatus::custId),
            textField("emailAddress", &KVTAccountStatus::emailAddress),
            textField("name", &KVTAccountStatus::name),
            textField("session", &KVTAccountStatus::session),
            flagField("InCACountry", &KVTAccountStatus::inCACountry),
            flagField("IsInternalRequest", &KVTAccountStatus::isInternalRequest),
            numberField("custState", &KVTAccountStatus::custState),
            textField("refUrl", &KVTAccountStatus::refUrl),
            flagField("isAuthenticated", &KVTAccountStatus::isAuthenticated),
            flagField("isMobileAuthenticated", &KVTAccountStatus::isMobileAuthenticated),
            flagField("showMarketingDrawer", &KVTAccountStatus::showMarketingDrawer),
            flagField("displayEmailCapture", &KVTAccountStatus::displayEmailCapture),
            numberField("bagItems", &KVTAccountStatus::bagItems),
            textField("emailCaptureMethod", &KVTAccountStatus::emailCaptureMethod),
            flagField("showQuibModal", &KVTAccountStatus::showQuibModal),
            textField("custStateDescription", &KVTAccountStatus::custStateDescription)
                .only(KVTRepresent | KVTArchive | KVTCopy),
        };
        return table;
    }
};
