// The store layer over a catalogue: the exact reply texts of loads,
// purchases (completed, failed, not allowed), consumes and restores, the
// loads that cannot happen, and the replies coming from the store's own
// thread in the order the requests were made.
#include "platform/PurchaseController.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Platform.h"
#include "core/TempRoots.h"
#include "host/Runner_Reset.h"
#include "platform/NetAvailability.h"

namespace {

// One callback from the store. The thread id is kept so that a test can tell an answer given
// inside the request from one given later by the store's thread.
struct Reply {
    int kind;
    std::string text;
    std::thread::id thread;
};

// Capture holds this while it appends. The tests read g_replies without it, so they read after
// Store_Wait, or when the reply was made on their own thread.
std::mutex g_lock;
std::vector<Reply> g_replies;
std::vector<std::string> g_log;

void Capture(int kind, const char* text)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_replies.push_back({kind, text, std::this_thread::get_id()});
}

void Log(const char* text) { g_log.push_back(text); }

// The raw string passes the backslashes on as JSON escapes, so the title holds real quotes and the
// description a backslash, a newline and the control character 1. An "error" makes a purchase of
// that product fail with that code, "owned" makes a restore return it without a purchase, and
// "coins", which has no "consumable" member, is treated as consumable.
const char CATALOGUE[] = R"({ "products": [
  { "id": "coins", "title": "100 \"gold\" coins", "description": "a\\b\nc\u0001", "price": "$0.99" },
  { "id": "noads", "title": "No ads", "price": "$2.99", "consumable": false },
  { "id": "cancelled", "error": 2 }, { "id": "refused", "error": 5 }, { "id": "broken", "error": 7 },
  { "id": "old", "owned": true, "consumable": false } ] })";

class PurchaseControllerTest : public ::testing::Test {
protected:
    TempRoots roots;
    PlatformLogSink previous = nullptr;

    void SetUp() override
    {
        // The reset comes before the reply sink and the probe address are set, so nothing it puts
        // back can undo them.
        Runner_ResetAll();
        Store_SetReplySink(Capture);
        NetAvailability_SetProbeAddress("127.0.0.1");
        // The captures are globals and outlive the fixture, so each test has to empty them itself.
        g_replies.clear();
        g_log.clear();
        previous = Platform_SetLogSink(Log);
        roots.Put("bundle/store_catalogue.json", CATALOGUE);
    }
    void TearDown() override
    {
        Runner_ResetAll();
        // Put back after the reset, so the earlier sink is the one left in place whatever the
        // reset logs or changes.
        Platform_SetLogSink(previous);
        NetAvailability_SetProbeAddress(nullptr);
    }

    // The replies since the last call, once the store has answered.
    static std::vector<std::pair<int, std::string>> Replies()
    {
        // The wait has to come before g_replies is read, because the store's thread appends to it.
        // Clearing afterwards means the next call returns only newer replies. The thread ids are
        // dropped here, so a test that needs them reads g_replies itself.
        Store_Wait();
        std::vector<std::pair<int, std::string>> replies;
        for (const Reply& reply : g_replies) replies.push_back({reply.kind, reply.text});
        g_replies.clear();
        return replies;
    }
    static void Load(const std::vector<const char*>& ids) { Store_Load(ids.data(), (int)ids.size()); }
    static bool Logged(const std::string& line)
    {
        // Only a whole line matches, and g_log keeps growing through a test, so a test that
        // repeats a step must clear it first.
        for (const std::string& text : g_log) {
            if (text == line) return true;
        }
        return false;
    }
    // A member of a JSON reply as text.
    static std::string Member(const std::string& text, const char* key)
    {
        json_object* object = json_tokener_parse(text.c_str());
        json_object* member = nullptr;
        std::string value = json_object_object_get_ex(object, key, &member) ? json_object_get_string(member) : "<none>";
        json_object_put(object);
        return value;
    }
};

typedef std::vector<std::pair<int, std::string>> Replies_t;

TEST_F(PurchaseControllerTest, ALoadAnswersEachKnownProductOnceThenTheStatus)
{
    // Four ids give three replies: the second "coins" is skipped, "ghost" gives only a log line,
    // and the status of kind 0 follows the products. "noads" has no description in the catalogue
    // and is answered with an empty one.
    Load({"coins", "ghost", "coins", "noads"});
    const Replies_t expected = {
        {1, R"({ "productId":"coins", "title":"100 \"gold\" coins", "description":"a\\b\nc\u0001", "price":"$0.99" })"},
        {1, R"({ "productId":"noads", "title":"No ads", "description":"", "price":"$2.99" })"},
        {0, "0"},
    };
    EXPECT_EQ(Replies(), expected);
    EXPECT_TRUE(Logged("Network is available for purchasing"));
    EXPECT_TRUE(Logged("productsRequest callback handling"));
    EXPECT_TRUE(Logged("Invalid product id: ghost"));
    // Every product text parses back to what the catalogue holds.
    EXPECT_EQ(Member(expected[0].second, "title"), "100 \"gold\" coins");
    // This parses the expected text rather than the reply. The comparison above has already shown
    // the two to be the same.
    EXPECT_EQ(Member(expected[0].second, "description"), "a\\b\nc\x01");
}

TEST_F(PurchaseControllerTest, ALoadThatCannotHappenAnswersOnlyMinusOne)
{
    // Each case spoils one condition and leaves the others good, so the logged line shows which
    // check stopped the load.
    const struct {
        const char* catalogue;  // null: no file
        const char* probe;
        const char* logged;
    } cases[] = {
        {R"({ "payments": false })", "127.0.0.1", "Parental-controls are enabled"},
        {nullptr, "127.0.0.1", "Error with products request: no store_catalogue.json beside the game"},
        {CATALOGUE, "not an address", "Internet connectivity is not available for purchasing!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        // SetUp or the case before has left a catalogue here, so it must go first for the null
        // case to find none.
        std::filesystem::remove(roots.bundle + "store_catalogue.json");
        if (c.catalogue != nullptr) roots.Put("bundle/store_catalogue.json", c.catalogue);
        NetAvailability_SetProbeAddress(c.probe);
        // Without this a line logged by an earlier case could satisfy the check below.
        g_log.clear();
        Load({"coins"});
        // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
        // commas inside the braces.
        EXPECT_EQ(Replies(), (Replies_t{{0, "-1"}}));
        EXPECT_TRUE(Logged(c.logged));
    }
}

TEST_F(PurchaseControllerTest, PurchaseTextsByOutcome)
{
    Load({"coins"});
    Replies();
    // The state follows from the error code: 2 gives "1", 5 gives "-2" and 7 gives "-3". A product
    // the catalogue does not hold also gives "-3", with response code 0. Failures carry the state
    // as a string, a completed purchase as the number 0.
    const struct {
        const char* product;
        int index;
        const char* expected;  // null: a completed purchase
    } cases[] = {
        {"cancelled", 5, R"({ "productId":"cancelled", "purchaseState":"1", "purchaseIndex":5, "responseCode":2 })"},
        {"refused", 6, R"({ "productId":"refused", "purchaseState":"-2", "purchaseIndex":6, "responseCode":5 })"},
        {"broken", 7, R"({ "productId":"broken", "purchaseState":"-3", "purchaseIndex":7, "responseCode":7 })"},
        {"unsold", 8, R"({ "productId":"unsold", "purchaseState":"-3", "purchaseIndex":8, "responseCode":0 })"},
        {"coins", 4, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        Store_Purchase(c.product, "payload", c.index);
        Replies_t replies = Replies();
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_EQ(replies[0].first, 2);
        if (c.expected != nullptr) {
            EXPECT_EQ(replies[0].second, c.expected);
            continue;
        }
        const std::string& text = replies[0].second;
        std::string token = Member(text, "purchaseToken");
        EXPECT_FALSE(token.empty());
        std::string prefix = R"({ "productId":"coins", "purchaseState":0, "purchaseIndex":4, "responseCode":1, "purchaseToken":")";
        EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
        EXPECT_EQ(Member(text, "orderId"), token);
        std::string receipt = Member(text, "receipt");
        EXPECT_EQ(receipt.size() % 4, 0u);
        EXPECT_EQ(receipt.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        EXPECT_EQ(text.back(), '}');
    }
    EXPECT_TRUE(Logged("Transaction failed: Payment cancelled, error code 2"));
}

TEST_F(PurchaseControllerTest, PaymentsNotAllowedAnswerAtOnce)
{
    roots.Put("bundle/store_catalogue.json", R"({ "payments": false, "products": [ { "id": "coins" } ] })");
    // No load comes first, so the purchase itself has to notice that payments are off. The state
    // is a number in this reply, and there is no response code.
    Store_Purchase("coins", "", 3);
    // Answered on the caller's thread, before any wait.
    ASSERT_EQ(g_replies.size(), 1u);
    EXPECT_EQ(g_replies[0].thread, std::this_thread::get_id());
    EXPECT_EQ(Replies(), (Replies_t{{2, R"({ "productId":"coins", "purchaseState":-2, "purchaseIndex":3 })"}}));
}

// A consume uses the token of the product's latest completed purchase once.
TEST_F(PurchaseControllerTest, ConsumeTextsCarryTheLatestTokenOnce)
{
    Load({"coins"});
    Replies();
    // Nothing has been bought yet, and the consume still reports success, with an empty token.
    Store_Consume("coins");
    EXPECT_EQ(Replies(), (Replies_t{{3, R"({ "productId":"coins", "token":"", "consumed":"true", "response":0 })"}}));
    Store_Purchase("coins", "", 0);
    Store_Purchase("coins", "", 1);
    Replies_t bought = Replies();
    ASSERT_EQ(bought.size(), 2u);
    std::string latest = Member(bought[1].second, "purchaseToken");
    EXPECT_NE(latest, Member(bought[0].second, "purchaseToken"));
    // Two purchases are outstanding, but only the second token is remembered. The first consume
    // uses it up, and the next one gets an empty token rather than the older one.
    Store_Consume("coins");
    Store_Consume("coins");
    const Replies_t expected = {
        {3, R"({ "productId":"coins", "token":")" + latest + R"(", "consumed":"true", "response":0 })"},
        {3, R"({ "productId":"coins", "token":"", "consumed":"true", "response":0 })"},
    };
    EXPECT_EQ(Replies(), expected);
}

TEST_F(PurchaseControllerTest, RestoreGivesBackOwnedAndBoughtNonConsumables)
{
    Load({"coins", "noads", "old"});
    Replies();
    // "coins" is bought as well, to show that a consumable is left out. The restore then returns
    // "noads" because it was bought and "old" because the catalogue says it is owned.
    Store_Purchase("coins", "", 0);
    Store_Purchase("noads", "", 1);
    Replies();
    Store_Restore();
    Replies_t replies = Replies();
    ASSERT_EQ(replies.size(), 3u);
    const char* products[] = {"noads", "old"};
    // A restored product looks like a completed purchase with index -1 and response code 3 instead
    // of 1. The comparison stops where the token begins.
    for (int i = 0; i < 2; i++) {
        std::string prefix = std::string(R"({ "productId":")") + products[i] +
                             R"(", "purchaseState":0, "purchaseIndex":-1, "responseCode":3, "purchaseToken":")";
        EXPECT_EQ(replies[i].first, 2);
        EXPECT_EQ(replies[i].second.compare(0, prefix.size(), prefix), 0) << replies[i].second;
    }
    EXPECT_EQ(replies[2], (std::pair<int, std::string>{4, "1"}));
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "Transaction restored"), 2);

    roots.Put("bundle/store_catalogue.json", R"({ "restore_fails": true })");
    // A load of no products, made and drained after the new catalogue is in place, so that the
    // restore's reply stands alone.
    Load({});
    Replies();
    Store_Restore();
    EXPECT_EQ(Replies(), (Replies_t{{4, "0"}}));
}

// Requests are answered on the store's thread, in the order they were made.
// (Each product remembers the index of its latest payment only, so the
// products differ.)
TEST_F(PurchaseControllerTest, RepliesComeFromTheStoreThreadInRequestOrder)
{
    Load({"coins"});
    for (int i = 0; i < 40; i++) Store_Purchase(("product" + std::to_string(i)).c_str(), "", i);
    Store_Wait();
    // The load gives two replies, the product and the status, and the 40 purchases one each.
    // Purchase i is therefore at position i + 2.
    ASSERT_EQ(g_replies.size(), 42u);
    for (int i = 0; i < 40; i++) {
        const Reply& reply = g_replies[(size_t)i + 2];
        EXPECT_NE(reply.thread, std::this_thread::get_id());
        EXPECT_EQ(Member(reply.text, "purchaseIndex"), std::to_string(i));
    }
}

}  // namespace
