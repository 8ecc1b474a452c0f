// The address and payment records of the payment sheet, and the share helper.
#include "Platform/Core/Device.h"
#include "Platform/UI/Alerts.h"
#include "Platform/UI/SystemServices.h"
#include "Platform/UI/Toast.h"
#include "Product/KVTAddress.h"
#include "Product/PWSharer.h"
#include "support/TestSupport.h"

namespace {

using platform::Value;

// Only the street, country and given name vary; the rest is fixed, including the code "US" at the
// end. A case with "Canada" still carries "US", so its refusal in AddressChecks rests on the
// country's name and not on the code.
platform::Contact contact(std::string street, std::string country = "United States", std::string given = "Ada") {
    platform::Contact c;
    c.name = platform::PersonName{std::move(given), "Lovelace"};
    c.postalAddress = platform::PostalAddress{std::move(street), "West Chester", "PA", "19380", std::move(country), "US"};
    return c;
}

class RecordsTest : public kvttest::PlatformTest {};

TEST_F(RecordsTest, AddressRecordFromAContact) {
    // The expected lines are optional so that an empty line can be told from an absent one: "12
    // Main St" gives a second line of "", while an empty street gives neither line. In the
    // three-line street the third line is dropped.
    struct Case {
        std::string street;
        std::optional<std::string> line1, line2;
    } cases[] = {
        {"12 Main St\nApt 4", "12 Main St", "Apt 4"},
        {"12 Main St", "12 Main St", ""},
        {"1 A\n2 B\n3 C", "1 A", "2 B"},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto record = KVTAddress::initWithPKContact(contact(c.street))->dictionaryRepresentation();
        EXPECT_EQ(record.objectOrNilForKey("AddressLine1").stringOrNil(), c.line1) << c.street;
        EXPECT_EQ(record.objectOrNilForKey("AddressLine2").stringOrNil(), c.line2) << c.street;
        EXPECT_TRUE(record.objectForKey("MakeDefault").isBool());
        EXPECT_FALSE(record.objectForKey("MakeDefault").boolValue());
        EXPECT_TRUE(record.objectForKey("Type").isNil());
        EXPECT_TRUE(record.objectForKey("PhoneNumber").isNil()) << "left out when unset";
    }
    auto copy = KVTAddress::initWithPKContact(contact("12 Main St"))->copy();
    // The city is checked on its own first: the comparison below would also hold for two records
    // that had both lost their contents.
    EXPECT_EQ(copy->city, "West Chester");
    EXPECT_TRUE(KVTAddress::unarchiveObject(copy->archive())->dictionaryRepresentation().equals(copy->dictionaryRepresentation()));
}

TEST_F(RecordsTest, AddressRecordFromAnAddressBookRecord) {
    platform::AddressBookRecord withEmail;
    withEmail.firstName = "Ada";
    withEmail.emails = {"ada@example.test", "second@example.test"};
    withEmail.addresses = {{{"Street", "12 Main St\nApt 4"}, {"City", "West Chester"}, {"ZIP", "19380"}}};
    auto record = KVTAddress::initWithABRecord(withEmail)->dictionaryRepresentation();
    EXPECT_EQ(record.objectForKey("Email").asString(), "ada@example.test");
    EXPECT_TRUE(record.objectForKey("PhoneNumber").isNil());
    EXPECT_EQ(record.objectForKey("AddressLine1").asString(), "12 Main St\nApt 4") << "the street whole";
    // The contact route splits the street at the newline; this one keeps both parts in
    // AddressLine1 and leaves AddressLine2 out.
    EXPECT_TRUE(record.objectForKey("AddressLine2").isNil());
    EXPECT_TRUE(record.objectForKey("State").isNil());

    // The reverse case, a phone and no e-mail. The record has no address either, so
    // initWithABRecord must also cope with an empty address list.
    platform::AddressBookRecord withPhone;
    withPhone.phones = {"610-555-0100"};
    auto phone = KVTAddress::initWithABRecord(withPhone)->dictionaryRepresentation();
    EXPECT_EQ(phone.objectForKey("PhoneNumber").asString(), "610-555-0100");
    EXPECT_TRUE(phone.objectForKey("Email").isNil());
}

TEST_F(RecordsTest, AddressChecks) {
    // The flags fail for different reasons. The country must match "United States" with its letter
    // case; an empty street fails billing but not shipping; an empty given name fails hasValidName
    // and leaves both address checks true.
    struct Case {
        platform::Contact contact;
        bool shipping, billing, name;
    } cases[] = {
        {contact("12 Main St"), true, true, true},
        {contact("12 Main St", "united states"), false, false, true},
        {contact("12 Main St", "Canada"), false, false, true},
        {contact(""), true, false, true},
        {contact("12 Main St", "United States", ""), true, true, false},
    };
    for (const auto& c : cases) {
        auto a = KVTAddress::initWithPKContact(c.contact);
        EXPECT_EQ(a->hasValidShippingAddress(), c.shipping) << a->description();
        EXPECT_EQ(a->hasValidBillingAddress(), c.billing) << a->description();
        EXPECT_EQ(a->hasValidName(), c.name) << a->description();
    }
    AddressManager manager;
    platform::Payment payment;
    // This contact equals the table's last row, where the billing address by itself is valid. The
    // manager still refuses it, so its billing check takes in the name as well.
    payment.billingContact = contact("12 Main St", "United States", "");
    payment.shippingContact = contact("12 Main St");
    EXPECT_FALSE(manager.hasValidBillingAddress(payment)) << "no given name";
    EXPECT_TRUE(manager.hasValidShippingAddressAfterTouchId(payment));
    EXPECT_TRUE(manager.hasValidShippingAddressWithABRecord(platform::AddressBookRecord::fromContact(contact("x"))));
}

TEST_F(RecordsTest, PaymentRecord) {
    // A null payment gives a record with an empty dictionary, not a null record, so the result can
    // still be dereferenced.
    EXPECT_EQ(KVTApplePay::initWithPKPayment(nullptr)->dictionaryRepresentation().count(), 0u);

    platform::Payment payment;
    payment.billingContact = contact("1 Billing Way");
    auto shipping = contact("2 Shipping Rd");
    // Only the shipping contact gets an e-mail address, so it must be the source of the
    // EmailAddress expected below.
    shipping.emailAddress = "ship@example.test";
    payment.shippingContact = shipping;
    payment.token.paymentNetwork = "MasterCard";
    // Two different names for one card let the checks tell which was read: displayName in the
    // loop, paymentInstrumentName under system 8.4.
    payment.token.paymentMethod.displayName = "MasterCard 0042";
    payment.token.paymentInstrumentName = "Old Name";
    // Token bytes that hold a JSON object become a dictionary. Other bytes, or none, do not, and
    // the rest of the record must still be filled in, which is why the other checks run for every
    // row.
    struct Case {
        std::string data;
        bool parsed;
    } cases[] = {{R"({"version":"EC_v1"})", true}, {"simulator bytes", false}, {"", false}};
    for (const auto& c : cases) {
        payment.token.paymentData.assign(c.data.begin(), c.data.end());
        auto record = KVTApplePay::initWithPKPayment(&payment)->dictionaryRepresentation();
        EXPECT_EQ(record.objectForKey("PaymentData").isDictionary(), c.parsed) << c.data;
        EXPECT_EQ(record.objectForKey("EmailAddress").asString(), "ship@example.test");
        EXPECT_TRUE(record.objectForKey("DeviceToken").isNil());
        EXPECT_EQ(record.objectForKey("BillingAddress").objectForKey("AddressLine1").asString(), "1 Billing Way");
        EXPECT_EQ(record.objectForKey("CardDetails").objectForKey("PaymentName").asString(), "MasterCard 0042");
    }
    // Before system 9: address-book records and the instrument name.
    platform::Device::current().setSystemVersion("8.4");
    // The address-book records are made from the contacts set above, so the same address lines can
    // be expected. Both contacts must be set by now, since they are dereferenced here.
    payment.billingAddress = platform::AddressBookRecord::fromContact(*payment.billingContact);
    payment.shippingAddress = platform::AddressBookRecord::fromContact(*payment.shippingContact);
    auto old = KVTApplePay::initWithPKPayment(&payment)->dictionaryRepresentation();
    EXPECT_EQ(old.objectForKey("CardDetails").objectForKey("PaymentName").asString(), "Old Name");
    EXPECT_EQ(old.objectForKey("ShippingAddress").objectForKey("AddressLine1").asString(), "2 Shipping Rd");
}

class SharerTest : public kvttest::PlatformTest {
protected:
    // The base set-up runs first, then the sharer gets its parent: the tests look for sheets
    // presented on parent_. The random source is pinned to 4242 because its number ends up in the
    // tweet's text.
    void SetUp() override {
        PlatformTest::SetUp();
        parent_ = std::make_shared<platform::ViewController>();
        sharer_ = std::make_shared<PWSharer>();
        sharer_->setParentViewController(parent_);
        PWSharer::setRandomSource([] { return 4242L; });
    }
    void TearDown() override {
        // setRandomSource is static, so the pinned number would otherwise carry over into later
        // tests.
        PWSharer::setRandomSource(nullptr);
        PlatformTest::TearDown();
    }
    std::vector<std::string> alerts() {
        std::vector<std::string> out;
        // Title and message are joined so that one string in a table can check both. The list
        // covers the whole history, hence the clear() calls before exact comparisons.
        for (const auto& a : platform::AlertCenter::shared().history()) out.push_back(a.title + " / " + a.message);
        return out;
    }
    // Gives null both when nothing is presented and when the sheet is of another kind, so one
    // ASSERT_TRUE covers both before the result is used.
    template <class T>
    std::shared_ptr<T> sheet() { return std::dynamic_pointer_cast<T>(parent_->presentedViewController()); }

    std::shared_ptr<platform::ViewController> parent_;
    std::shared_ptr<PWSharer> sharer_;
    std::shared_ptr<platform::Image> image_ = platform::Image::fromPixels(2, 2, std::vector<std::uint8_t>(16, 200));
};

TEST_F(SharerTest, ChannelsNotSetUpWarn) {
    struct Case {
        int channel;
        std::string alert;
    } cases[] = {
        {PWSharer::TextMessage, "Messaging not Available / You can not send text message on this device."},
        {PWSharer::Facebook, "Facebook account not ready / Please setup your Facebook account on this device in order to post to Facebook."},
        {PWSharer::Twitter, "Twitter account not ready / Please setup your Twitter account on this device in order to post to Twitter."},
        {PWSharer::Email, "Email Not Available / You can not send email message on this device. Please set up the email account first."},
    };
    for (const auto& c : cases) {
        platform::AlertCenter::shared().clear();
        sharer_->shareText(std::string("Look"), std::string("https://www.kvt.test/p/1"), image_, c.channel);
        EXPECT_EQ(alerts(), std::vector<std::string>{c.alert}) << c.channel;
        EXPECT_FALSE(parent_->presentedViewController());
    }
    platform::AlertCenter::shared().clear();
    sharer_->shareText(std::string("Look"), image_, 7);
    EXPECT_TRUE(alerts().empty());
    sharer_->setWarningTitle("Custom", PWSharer::Facebook);
    EXPECT_EQ(sharer_->warningTitleForSharer(PWSharer::Facebook), "Custom");
    // Nullopt means that no title was set by the caller, not that the channel has none: the e-mail
    // alert above did show a title.
    EXPECT_EQ(sharer_->warningTitleForSharer(PWSharer::Email), std::nullopt);
}

TEST_F(SharerTest, SheetsCarryTextImageAndURL) {
    platform::MessageComposeViewController::setCanSendText(true);
    platform::MessageComposeViewController::setCanSendAttachments(true);
    sharer_->shareText(std::string("Look"), std::string("https://www.kvt.test/p/1"), image_, PWSharer::TextMessage);
    auto message = sheet<platform::MessageComposeViewController>();
    ASSERT_TRUE(message);
    EXPECT_EQ(message->body(), "Look https://www.kvt.test/p/1");
    ASSERT_EQ(message->attachments().size(), 1u);
    EXPECT_EQ(message->attachments()[0].type, "public.jpeg");
    EXPECT_EQ(message->attachments()[0].fileName, "Photo.jpeg");
    EXPECT_TRUE(platform::Image::fromData(message->attachments()[0].data)) << "a JPEG that decodes";
    // Finishing takes the sheet off the parent, so the next share starts with none on show.
    message->simulateFinish(platform::MessageComposeResult::Sent);
    EXPECT_FALSE(parent_->presentedViewController());

    // Sending stays switched on and only the attaching fails; back() picks the newest alert from
    // the history.
    platform::MessageComposeViewController::setAttachmentsFail(true);
    sharer_->shareText(std::string("Look"), image_, PWSharer::TextMessage);
    EXPECT_EQ(alerts().back(), "Can not attach the photo / Error happened while trying to attach the photo to the message.");

    platform::MailComposeViewController::setCanSendMail(true);
    sharer_->shareURL(std::string("https://www.kvt.test/p/1"), PWSharer::Email);
    auto mail = sheet<platform::MailComposeViewController>();
    ASSERT_TRUE(mail);
    EXPECT_TRUE(mail->attachments().empty());
    mail->simulateFinish(platform::MailComposeResult::Cancelled);

    platform::SocialComposeViewController::setAvailable(platform::kServiceTypeTwitter, true);
    sharer_->shareText(std::string("Look"), std::string("https://www.kvt.test/p/1"), image_, PWSharer::Twitter);
    auto tweet = sheet<platform::SocialComposeViewController>();
    ASSERT_TRUE(tweet);
    // Three dots, the text, then the number pinned in SetUp. The URL stays out of the text and
    // goes into its own list, whereas the text message above joined it to the body with a space.
    EXPECT_EQ(tweet->initialText(), "...Look 4242");
    EXPECT_EQ(tweet->urls(), std::vector<std::string>{"https://www.kvt.test/p/1"});
    EXPECT_EQ(tweet->images().size(), 1u);
}

TEST_F(SharerTest, AFinishedSocialPostShowsTheToastWhileOnline) {
    platform::SocialComposeViewController::setAvailable(platform::kServiceTypeFacebook, true);
    // The toast needs both a finished post and a network: the second row lacks the first, the
    // third lacks the second.
    struct Case {
        platform::ComposeViewControllerResult result;
        platform::NetworkStatus network;
        bool toast;
    } cases[] = {
        {platform::ComposeViewControllerResult::Done, platform::NetworkStatus::ReachableViaWiFi, true},
        {platform::ComposeViewControllerResult::Cancelled, platform::NetworkStatus::ReachableViaWiFi, false},
        {platform::ComposeViewControllerResult::Done, platform::NetworkStatus::NotReachable, false},
    };
    for (const auto& c : cases) {
        // A toast still up from the first row would fail the second, which expects none.
        platform::Toast::reset();
        platform::Reachability::simulateStatus(c.network);
        sharer_->shareText(std::nullopt, image_, PWSharer::Facebook);
        auto post = sheet<platform::SocialComposeViewController>();
        ASSERT_TRUE(post);
        // Absent text gives an empty string, without the dots or the number seen in the tweet.
        EXPECT_EQ(post->initialText(), "");
        post->simulateFinish(c.result);
        EXPECT_EQ(platform::Toast::visible(), c.toast ? std::vector<std::string>{"Shared successfully"} : std::vector<std::string>{});
        // The next row needs its own sheet; one left on the parent could be mistaken for it.
        parent_->dismissViewController(false);
    }
}

} // namespace
