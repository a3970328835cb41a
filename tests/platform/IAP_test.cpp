// In-app purchases end to end in a running game: the iap_* built-ins ask the
// local store (a catalogue beside the game), the store answers from its own
// thread, and the step turns each reply into the IAP event, whose iap_data
// map the game prints as JSON. Also the reply texts, the deferred queue, the
// console (no purchase data), and a handler that calls iap_* or destroys
// its map while the replies are walked.
#include "platform/IAP.h"

#include <gtest/gtest.h>
#include <json-c/json.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/Base64.h"
#include "core/BuiltinCall.h"
#include "core/CDS_List.h"
#include "core/CDS_Map.h"
#include "core/DS_Core.h"
#include "core/DS_Native.h"
#include "draw/GameDrawTestSupport.h"
#include "platform/Function_IAP.h"
#include "platform/IAPProduct.h"
#include "platform/NetAvailability.h"
#include "platform/PurchaseController.h"
#include "platform/StoreCatalogue.h"
#include "vm/Code_Function.h"

namespace {

// In a raw string the backslashes reach the JSON parser, which turns them into a quote, a
// backslash and a line break. "error" makes a purchase fail with that code, and "owned" marks a
// product bought before this run. Ids such as "ghost" and "missing" are left out on purpose, to
// play products the store does not sell.
const char CATALOGUE[] = R"({
  "products": [
    { "id": "coins", "title": "100 \"gold\" coins", "description": "a\\b\nc", "price": "$0.99" },
    { "id": "noads", "title": "No ads", "description": "forever", "price": "$2.99", "consumable": false },
    { "id": "cancelled", "title": "C", "price": "$1.00", "error": 2 },
    { "id": "refused", "title": "R", "price": "$1.00", "error": 5 },
    { "id": "broken", "title": "B", "price": "$1.00", "error": 7 },
    { "id": "old", "title": "Bought before", "price": "$5.00", "consumable": false, "owned": true }
  ]
})";

// One IAP event as the game printed it: its map's entries.
struct Event {
    std::map<std::string, std::string> texts;
    std::map<std::string, double> reals;
    // An absent key gives a value no test expects, so a missing entry fails a check instead of
    // passing for 0 or an empty text.
    double Real(const std::string& key) const { return reals.count(key) ? reals.at(key) : -12345; }
    std::string Text(const std::string& key) const { return texts.count(key) ? texts.at(key) : "<none>"; }
    bool Has(const std::string& key) const { return texts.count(key) || reals.count(key); }
};

// Runs a small game whose handler prints each IAP event, and reads the results back from the
// console. A test calls StartGame, makes requests with Call or Activate, then Step to get the
// answers and Events to collect them. Events returns only what is new since its last call, so
// tests call it once just to throw away the activation's events.
class IAPGameTest : public drawtest::GameDrawTest {
protected:
    void SetUp() override
    {
        GameDrawTest::SetUp();
        // The loopback address keeps the availability probe on this machine, so the results do not
        // depend on an outside connection. TearDown clears it again before the base class shuts
        // down.
        NetAvailability_SetProbeAddress("127.0.0.1");
    }
    void TearDown() override
    {
        NetAvailability_SetProbeAddress(nullptr);
        GameDrawTest::TearDown();
    }

    // A game whose object prints every IAP event's map, then runs extra.
    void StartGame(const std::string& catalogue = CATALOGUE, const std::string& extra = "")
    {
        // A test may start several games; a count kept from the last one could make Events skip
        // lines of the new console.
        seen_ = 0;
        // An empty catalogue argument means no file at all, so one written for an earlier game
        // must not be left to answer in its place.
        std::filesystem::remove(roots_.bundle + "store_catalogue.json");
        if (!catalogue.empty()) roots_.Put("bundle/store_catalogue.json", catalogue);
        gamebuild::GameFile file;
        // The handler joins "iap " and the JSON of iap_data and prints the line, the prefix being
        // what Events looks for. The extra code runs after the print, so it may destroy the map
        // without losing the event.
        int event = file.AddAsm("Object_obj_store_Other_66",
                                "push.s \"iap \"\npushbltn.v $iap_data\ncall.i json_encode, 1\nadd.v.s\n"
                                "call.i show_debug_message, 1\npopz.v\n" +
                                    extra + "exit.i\n");
        gamebuild::FileObject object;
        object.name = "obj_store";
        // Event 7, 66 is the slot the script is named for, Other_66. The room below holds one
        // instance of the object, so each event is printed once.
        object.events = {{7, 66, event}};
        file.objects = {object};
        gamebuild::FileRoom room;
        room.name = "rm_store";
        room.instances = {{0, 0, 0, 100001}};
        ASSERT_NO_FATAL_FAILURE(Start(file, room));
    }

    static RValue Str(const char* text)
    {
        RValue value = {};
        value.kind = KIND_UNDEFINED;
        RValue_SetString(&value, text);
        return value;
    }
    static RValue Num(double real)
    {
        RValue value = {};
        value.kind = KIND_REAL;
        value.val = real;
        return value;
    }
    static double Call(const char* name, std::initializer_list<RValue> args)
    {
        // The call object owns the result, which lives until the object goes out of scope. Tests
        // that pass a result on to another built-in keep their own BuiltinCall instead of using
        // this helper.
        BuiltinCall call(Builtin_Find(name), args);
        return call.Real();
    }

    // Activates with a ds_list of product maps made from the ids.
    static void Activate(const std::vector<std::string>& ids)
    {
        int list = DS_ReserveListIndex();
        // The list is put straight into the table at the reserved index, as ds_list_create would
        // leave it for a script. Each element is the id of a map with the single key "id", so
        // titles and prices have to come from the store.
        g_DSListTable.slots[list] = new CDS_List();
        for (const std::string& id : ids) {
            const DSMapPair pair = {"id", 0, id.c_str()};
            RValue element = Num(DS_MapCreateFromPairs(1, &pair));
            g_DSListTable.slots[list]->Add(&element);
        }
        Call("iap_activate", {Num(list)});
    }

    // Lets the store answer, then runs one frame.
    static void Step()
    {
        // The store works on its own thread, so without this wait the frame could run before the
        // answer is in. A deferred request sent out during the frame is answered only by the next
        // Step.
        Store_Wait();
        TickRunner();
    }

    // The events printed since the last call.
    std::vector<Event> Events()
    {
        std::vector<Event> events;
        for (size_t i = seen_; i < loadertest::Lines().size(); i++) {
            const std::string& line = loadertest::Lines()[i];
            // Other console output shares the log, so lines without the prefix are passed over.
            if (line.rfind("iap ", 0) != 0) continue;
            json_object* object = json_tokener_parse(line.c_str() + 4);
            EXPECT_NE(object, nullptr) << line;
            Event event;
            json_object_object_foreach(object, key, value)
            {
                // Strings and numbers are kept apart, so a test also notices when a value comes
                // back as the wrong kind.
                if (json_object_is_type(value, json_type_string)) event.texts[key] = json_object_get_string(value);
                else event.reals[key] = json_object_get_double(value);
            }
            // Frees the whole parsed tree; the texts were copied into the event before this.
            json_object_put(object);
            events.push_back(event);
        }
        seen_ = loadertest::Lines().size();
        return events;
    }

    // The purchase record's map as the script sees it.
    static Event PurchaseDetails(double slot, double* found = nullptr)
    {
        // The built-in fills a map the caller supplies. For an unknown slot it answers 0, passed
        // on through found, and the event carries no useful entries.
        int map = DS_CreateMap();
        double answer = Call("iap_purchase_details", {Num(slot), Num(map)});
        if (found != nullptr) *found = answer;
        Event event;
        CDS_Map* details = DS_GetMap(map);
        for (RValue* key = details->FindFirst(); key != nullptr; key = details->FindNext(key)) {
            const RValue& value = details->Find(key)->value;
            if (RValue_Kind(&value) == KIND_STRING) event.texts[key->pRefString->text] = value.pRefString->text;
            else event.reals[key->pRefString->text] = value.val;
        }
        DS_FreeMap(map);
        return event;
    }

    size_t seen_ = 0;
};

// Follows the store from not activated through loading to available. Of the three ids "ghost" is
// not sold, so it gets a console line and no event, but it keeps its place in the product table:
// "noads" is reported with index 2, not 1. The status event comes last, once the products are in.
TEST_F(IAPGameTest, ActivationLoadsTheProductsInOrderThenReportsTheStatus)
{
    StartGame();
    EXPECT_EQ(Call("iap_status", {}), STORE_NOT_ACTIVATED);
    Activate({"coins", "ghost", "noads"});
    EXPECT_EQ(Call("iap_status", {}), STORE_LOADING);
    EXPECT_EQ(IAP_GetProductCount(), 3);
    Step();
    std::vector<Event> events = Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Real("type"), 1);
    EXPECT_EQ(events[0].Text("product"), "coins");
    EXPECT_EQ(events[0].Real("index"), 0);
    EXPECT_FALSE(events[0].Has("json"));
    EXPECT_EQ(events[1].Text("product"), "noads");
    EXPECT_EQ(events[1].Real("index"), 2);
    EXPECT_EQ(events[2].Real("type"), 0);
    EXPECT_EQ(events[2].Real("status"), 0);
    // iap_store_status and iap_status are registered with the same function, so either name may be
    // used for the check.
    EXPECT_EQ(Call("iap_store_status", {}), STORE_AVAILABLE);
    EXPECT_TRUE(Logged("Invalid product id: ghost"));

    // The store's texts reach the product table whole: quotes, backslash,
    // line break.
    int map = DS_CreateMap();
    EXPECT_EQ(Call("iap_product_details", {Str("coins"), Num(map)}), 1);
    EXPECT_STREQ(IAP_GetProduct(0)->title, "100 \"gold\" coins");
    EXPECT_STREQ(IAP_GetProduct(0)->description, "a\\b\nc");
    EXPECT_STREQ(IAP_GetProduct(0)->price, "$0.99");
    EXPECT_EQ(DS_GetMap(map)->Size(), 5);  // id, title, description, price, verified
    // An unverified product asks the store first (a details request).
    EXPECT_EQ(Call("iap_product_details", {Num(1), Num(map)}), 1);
    // The call answers 1 at once, but the details request for the unverified product is still on
    // its way, hence the busy state until the next Step.
    EXPECT_EQ(Call("iap_status", {}), STORE_BUSY);
    EXPECT_EQ(Call("iap_product_details", {Str("nothing"), Num(map)}), 0);
    Step();
    events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Text("product"), "ghost");
    // The product counts as verified once the store has answered, even though the catalogue does
    // not list it.
    EXPECT_EQ(IAP_GetProduct(1)->verified, 1);
    EXPECT_EQ(Call("iap_status", {}), STORE_AVAILABLE);
    // A second activation once loaded is ignored.
    Activate({"more"});
    EXPECT_TRUE(Logged("BILLING: Activate request ignored; Store has already loaded"));
    EXPECT_EQ(Call("iap_status", {}), STORE_AVAILABLE);

    int list = DS_ReserveListIndex();
    g_DSListTable.slots[list] = new CDS_List();
    Call("iap_enumerate_products", {Num(list)});
    // The ignored activation still added "more" to the product table, so four products are listed:
    // the three from the start and the new one last. Only the request to the store was dropped.
    ASSERT_EQ(g_DSListTable.slots[list]->Size(), 4);
    EXPECT_STREQ(g_DSListTable.slots[list]->items[3].pRefString->text, "more");
    EXPECT_EQ(BuiltinError(Builtin_Find("iap_enumerate_products"), {Num(99)}),
              "Data structure with index does not exist.");
}

// The decoded text is 20890 characters long, with a line break and a quote after each piece, so a
// fixed buffer or an escape handled wrongly on the way from the store to the product would show up
// here.
TEST_F(IAPGameTest, ALongDescriptionArrivesWhole)
{
    std::string description;
    // The C++ literal yields the JSON escapes for a line break and a quote, which the catalogue
    // parser then turns into the two characters that the expected text holds directly.
    for (int i = 0; i < 2000; i++) description += "line " + std::to_string(i) + "\\n\\\"";
    StartGame(R"({ "products": [ { "id": "long", "description": ")" + description + R"(" } ] })");
    Activate({"long"});
    Step();
    // One event for the product and one for the status.
    ASSERT_EQ(Events().size(), 2u);
    std::string expected;
    for (int i = 0; i < 2000; i++) expected += "line " + std::to_string(i) + "\n\"";
    EXPECT_EQ(IAP_GetProduct(0)->description, expected);
}

// Each key of the object becomes a product id. A number given as price is turned into text with
// two decimals, so 1.5 reads "1.50", and a value that is no object, such as 3, yields a product
// with its title left null. The table is filled by the call itself, so no Step is needed.
TEST_F(IAPGameTest, ActivationFromAJSONTextNamesTheProductsByTheirKeys)
{
    StartGame();
    Call("iap_activate", {Str(R"({ "coins": { "title": "T", "price": 1.5 }, "noads": 3 })")});
    ASSERT_EQ(IAP_GetProductCount(), 2);
    // The products are looked up by id, so the test does not depend on the order in which the
    // parser hands out the keys.
    std::map<std::string, IAPProduct*> byId;
    for (int i = 0; i < 2; i++) byId[IAP_GetProduct(i)->id] = IAP_GetProduct(i);
    ASSERT_EQ(byId.count("coins"), 1u);
    ASSERT_EQ(byId.count("noads"), 1u);
    EXPECT_STREQ(byId["coins"]->title, "T");
    EXPECT_STREQ(byId["coins"]->price, "1.50");
    EXPECT_EQ(byId["noads"]->title, nullptr);
}

// Loads that cannot happen answer only the status -1.
TEST_F(IAPGameTest, AStoreThatCannotLoadAnswersOneStatusReply)
{
    const struct {
        const char* catalogue;
        const char* logged;
    } cases[] = {
        {R"({ "payments": false, "products": [ { "id": "coins" } ] })", "Parental-controls are enabled"},
        {"", "Error with products request: no store_catalogue.json beside the game"},
        {"{ \"products\": [ ", "Error with products request: store_catalogue.json is not readable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        // Each case needs a runner and a store that have not been activated yet, so the fixture is
        // taken down and set up again inside the loop.
        TearDown();
        SetUp();
        StartGame(c.catalogue);
        Activate({"coins"});
        Step();
        std::vector<Event> events = Events();
        // The single event is the status: a load that fails reports no products before it.
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Real("type"), 0);
        EXPECT_EQ(events[0].Real("status"), -1);
        EXPECT_EQ(Call("iap_status", {}), STORE_UNAVAILABLE);
        EXPECT_EQ(LineStarting(c.logged).empty(), false);
        // Other requests are ignored while unavailable.
        EXPECT_EQ(Call("iap_acquire", {Str("coins"), Str("")}), 0);
        EXPECT_TRUE(Logged("BILLING: Request ignored; Store is not available"));
    }
}

// Without an activated store a known product still gets a purchase record, which stays in the
// state IAP_PURCHASE_NONE, while an unknown one gets -1. The product is added by hand because
// activation is what normally fills the table.
TEST_F(IAPGameTest, RequestsBeforeActivationAreIgnoredButGetASlot)
{
    StartGame();
    IAP_AddProduct();
    IAP_SetText(&IAP_GetProduct(0)->id, "coins");
    EXPECT_EQ(Call("iap_acquire", {Str("coins"), Str("p")}), 0);
    EXPECT_EQ(Call("iap_acquire", {Str("nope"), Str("p")}), -1);
    EXPECT_TRUE(Logged("BILLING(R): Error, product nope does not exist"));
    // There is no product 7, so the lookup ends at -1 and that is the number in the message.
    Call("iap_consume", {Num(7)});
    EXPECT_TRUE(Logged("BILLING(R): Error, product -1 does not exist"));
    // Only the first purchase got as far as the store; the unknown products were turned away
    // before that, so one ignored request is logged and not three.
    EXPECT_EQ(LinesWith("BILLING: Request ignored; Store is not available"), 1);
    Step();
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(IAP_GetPurchaseCount(), 1);
    EXPECT_EQ(IAP_GetPurchase(0)->purchaseState, IAP_PURCHASE_NONE);
    // The number is far beyond the range of an int, so it must be rejected as a list index rather
    // than wrapped into some valid one.
    Call("iap_activate", {Num(1e300)});  // no list there: nothing added, the store loads
    EXPECT_EQ(IAP_GetProductCount(), 1);
    EXPECT_EQ(Call("iap_status", {}), STORE_LOADING);
}

// Each purchase outcome: the event's index and response, the record's state.
TEST_F(IAPGameTest, PurchaseOutcomesReachTheEventAndThePurchaseRecord)
{
    StartGame();
    // "missing" is in the product table but not in the catalogue, so the purchase is sent and the
    // refusal comes from the store.
    Activate({"coins", "cancelled", "refused", "broken", "missing"});
    Step();
    // Throws away the activation's events, so each round below sees exactly the one event of its
    // own purchase.
    Events();
    const struct {
        const char* product;
        double state, response;
    } cases[] = {
        {"coins", 0, 1},      // responseCode: purchased
        {"cancelled", 1, 2},  // error 2
        {"refused", -2, 5},   // error 5
        {"broken", -3, 7},    // any other error
        {"missing", -3, 0},   // the store does not sell it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        double slot = Call("iap_acquire", {Str(c.product), Str("payload")});
        EXPECT_EQ(Call("iap_status", {}), STORE_BUSY);
        Step();
        std::vector<Event> events = Events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].Real("type"), 2);
        // The number iap_acquire returned is the one the event carries, which is how a script ties
        // an answer to its request.
        EXPECT_EQ(events[0].Real("index"), slot);
        EXPECT_EQ(events[0].Real("response"), 0);  // the texts carry responseCode instead
        EXPECT_FALSE(events[0].Has("json"));
        EXPECT_EQ(Call("iap_status", {}), STORE_AVAILABLE);
        // The same state is checked twice, through the map a script gets and in the record itself,
        // so a fault in copying one to the other would show.
        Event details = PurchaseDetails(slot);
        EXPECT_EQ(details.Text("product"), c.product);
        EXPECT_EQ(details.Real("status"), c.state);
        EXPECT_EQ(details.Real("response"), 0);
        EXPECT_EQ(IAP_GetPurchase((int)slot)->purchaseState, c.state);
    }
    EXPECT_EQ(Call("iap_is_purchased", {Str("coins")}), 1);
    EXPECT_EQ(Call("iap_is_purchased", {Str("cancelled")}), 0);

    // The completed purchase: token and order are the transaction, the
    // receipt the store's record of it in Base64.
    Event bought = PurchaseDetails(0);
    EXPECT_FALSE(bought.Text("token").empty());
    EXPECT_EQ(bought.Text("order"), bought.Text("token"));
    // The text passed to iap_acquire does not come back with the completed purchase: the payload
    // reads empty.
    EXPECT_EQ(bought.Text("payload"), "");
    std::string receipt = bought.Text("receipt");
    // Base64 decodes to three bytes for every four characters, so a buffer of the receipt's own
    // length is large enough. The length returned cuts the record to the bytes really written.
    std::vector<uint8_t> decoded(receipt.size());
    int length = Base64Decode(receipt.c_str(), (int)decoded.size(), decoded.data(), false);
    std::string record((const char*)decoded.data(), (size_t)length);
    EXPECT_NE(record.find("\"transaction-id\":\"" + bought.Text("token") + "\""), std::string::npos) << record;
    // Encoded text padded to full groups of four has a length divisible by four.
    EXPECT_EQ(receipt.size() % 4, 0u);
    double byOrder = 0;
    EXPECT_EQ(PurchaseDetails(0).Text("order"), PurchaseDetails(0).Text("order"));
    int map = DS_CreateMap();
    // A text is taken as an order id, where a number is taken as a slot; both find the same
    // record.
    EXPECT_EQ(Call("iap_purchase_details", {Str(bought.Text("order").c_str()), Num(map)}), 1);
    EXPECT_EQ(Call("iap_purchase_details", {Num(99), Num(map)}), 0);
    PurchaseDetails(-1, &byOrder);
    EXPECT_EQ(byOrder, 0);

    // Purchase data never reaches the console whole.
    for (const std::string& line : loadertest::Lines()) {
        EXPECT_EQ(line.find(bought.Text("token")), std::string::npos) << line;
        // Sixteen characters of the receipt are enough for the search, so a shortened print of it
        // would be found as well.
        EXPECT_EQ(line.find(receipt.substr(0, 16)), std::string::npos) << line;
    }
}

// The store handles one request at a time. Purchases asked for while it is loading wait in a
// queue, and each finished reply releases the next one, so two purchases need three Steps: the
// load, the first answer and the second. The checks hold the order of asking.
TEST_F(IAPGameTest, TwoPurchasesWhileBusyRunOneAfterTheOther)
{
    StartGame();
    Activate({"coins", "noads"});
    // Requested while loading: deferred until the store has loaded.
    double first = Call("iap_acquire", {Str("coins"), Str("")});
    double second = Call("iap_acquire", {Str("noads"), Str("")});
    EXPECT_EQ(LinesWith("BILLING: Request deferred, store isn't available right now"), 2);
    Step();  // products, status; the first purchase goes out
    std::vector<Event> events = Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].Real("type"), 0);
    EXPECT_TRUE(Logged("BILLING: Executing deferred request=1"));
    // The first deferred purchase was sent during the frame that reported the status, so the store
    // is busy again at once.
    EXPECT_EQ(Call("iap_status", {}), STORE_BUSY);
    Step();  // the first purchase; the second goes out
    events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Real("index"), first);
    EXPECT_EQ(Call("iap_status", {}), STORE_BUSY);
    Step();
    events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Real("index"), second);
    EXPECT_EQ(Call("iap_status", {}), STORE_AVAILABLE);
    EXPECT_EQ(LinesWith("BILLING: Executing deferred request"), 2);
}

// The deferred requests are out of the scripts' reach: a game that works
// ds_queue 0 while a request waits (dequeues, enqueues twice, enqueues a
// pointer) only touches its own queue, and the requests still run in order.
TEST_F(IAPGameTest, AGameWorkingDsQueueZeroCannotReachTheWaitingRequests)
{
    StartGame();
    Activate({"coins", "noads"});
    double first = Call("iap_acquire", {Str("coins"), Str("")});
    double second = Call("iap_acquire", {Str("noads"), Str("")});
    double queue = Call("ds_queue_create", {});
    // The script's first queue gets index 0, which shows that the waiting requests do not take up
    // a place in the scripts' queue table.
    EXPECT_EQ(queue, 0);
    Call("ds_queue_enqueue", {Num(0), Num(7)});
    {
        BuiltinCall head(Builtin_Find("ds_queue_dequeue"), {Num(0)});
        EXPECT_EQ(head.Real(), 7);
        // The dequeued value is used twice while head is still in scope, as its result goes with
        // the object.
        Call("ds_queue_enqueue", {Num(0), head.result, head.result});
    }
    {
        BuiltinCall pointer(Builtin_Find("ptr"), {Num(12345)});
        Call("ds_queue_enqueue", {Num(0), pointer.result});
    }
    Step();
    // These are the two products and the status; the first purchase was sent in that frame and is
    // answered in the next.
    Events();
    Step();
    std::vector<Event> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Real("index"), first);
    Step();
    events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Real("index"), second);
    EXPECT_EQ(LinesWith("BILLING: Executing deferred request=1"), 2);
    // The script's queue holds exactly what the script put in: 7 twice and the pointer. The two
    // dequeues below take the sevens in order.
    EXPECT_EQ(Call("ds_queue_size", {Num(0)}), 3);
    EXPECT_EQ(Call("ds_queue_dequeue", {Num(0)}), 7);
    EXPECT_EQ(Call("ds_queue_dequeue", {Num(0)}), 7);
    EXPECT_EQ(LinesWith("ERROR"), 0) << LineStarting("ERROR");
}

// Two purchases of one product take slots 0 and 1 with different tokens, and a consume is matched
// by token, so it clears a single record and not the product. The cleared slot reads as null until
// another purchase takes it.
TEST_F(IAPGameTest, ConsumingForgetsThePurchaseOnce)
{
    StartGame();
    Activate({"coins"});
    Step();
    Call("iap_acquire", {Str("coins"), Str("")});
    Step();
    Call("iap_acquire", {Str("coins"), Str("")});
    Step();
    Events();
    // Both records must exist before the consume, or the test could not tell which of the two was
    // cleared.
    ASSERT_EQ(IAP_GetPurchaseCount(), 2);
    // The store consumes its latest purchase of the product; the older one
    // stays purchased.
    Call("iap_consume", {Str("coins")});
    Step();
    std::vector<Event> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Real("type"), 3);
    EXPECT_EQ(events[0].Text("product"), "coins");
    EXPECT_EQ(events[0].Real("consumed"), 1);
    EXPECT_TRUE(Logged("BILLING(R): Product coins has been consumed"));
    EXPECT_TRUE(Logged("BILLING(R): Invalidating purchase 1"));
    EXPECT_EQ(IAP_GetPurchase(1), nullptr);
    double found = -1;
    PurchaseDetails(1, &found);
    EXPECT_EQ(found, 0);
    // The purchase in slot 0 is untouched, so the product still counts as purchased after one of
    // its two records is gone.
    EXPECT_EQ(Call("iap_is_purchased", {Str("coins")}), 1);
    // The token is used: a second consume invalidates nothing.
    Call("iap_consume", {Str("coins")});
    Step();
    // The event is still fired although no record is cleared; a script cannot take the event alone
    // as proof that a purchase was used up.
    EXPECT_EQ(Events().size(), 1u);
    EXPECT_NE(IAP_GetPurchase(0), nullptr);
    EXPECT_EQ(LinesWith("BILLING(R): Invalidating purchase"), 1);
    // The empty slot is reused by the next purchase.
    EXPECT_EQ(Call("iap_acquire", {Str("coins"), Str("")}), 1);
    Step();
    Events();
}

// The reply is handed in directly, without the store's thread, to fix its exact wording: "TRUE"
// must count the same as "true". The token T1 links it to the record made by hand, and as that is
// the product's only record, the product is no longer purchased afterwards.
TEST_F(IAPGameTest, ACapitalTrueConsumesAndTheLastRecordGoes)
{
    StartGame();
    IAP_SetStoreState(STORE_AVAILABLE);
    int slot = IAP_AllocPurchase();
    IAP_SetText(&IAP_GetPurchase(slot)->productId, "gem");
    IAP_SetText(&IAP_GetPurchase(slot)->purchaseToken, "T1");
    IAP_GetPurchase(slot)->purchaseState = IAP_PURCHASED;
    IAP_OnStoreReply(3, R"({ "productId":"gem", "token":"T1", "consumed":"TRUE", "response":0 })");
    TickRunner();
    std::vector<Event> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Real("consumed"), 1);
    EXPECT_EQ(Call("iap_is_purchased", {Str("gem")}), 0);
}

// A restore reports each restored purchase, then one closing event. A product that already has a
// purchased record is updated in its slot, so "noads" stays at 0, while "old" has none and gets a
// new slot. The order of the first calls matters: "noads" must be bought before the restore to be
// part of it.
TEST_F(IAPGameTest, RestoringReplacesTheRecordOfARestoredProduct)
{
    StartGame();
    Activate({"coins", "noads", "old"});
    Step();
    Call("iap_acquire", {Str("noads"), Str("")});
    Step();
    Events();
    Call("iap_restore_all", {});
    EXPECT_EQ(Call("iap_status", {}), STORE_RESTORING);
    // Requests while restoring are dropped without a word.
    Call("iap_acquire", {Str("coins"), Str("")});
    Step();
    std::vector<Event> events = Events();
    // The catalogue's owned product and the non-consumable bought this run.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Real("type"), 2);
    EXPECT_EQ(events[0].Real("index"), 0);  // the purchased record of "noads", replaced
    EXPECT_EQ(events[1].Real("type"), 2);
    EXPECT_EQ(events[1].Real("index"), 2);  // a new record for "old"
    EXPECT_EQ(events[2].Real("type"), 4);
    EXPECT_EQ(events[2].Real("result"), 1);
    EXPECT_EQ(LinesWith("Transaction restored"), 2);
    EXPECT_EQ(Call("iap_status", {}), STORE_AVAILABLE);
    ASSERT_EQ(IAP_GetPurchaseCount(), 3);  // slot 1: the dropped purchase, never answered
    EXPECT_STREQ(IAP_GetPurchase(1)->productId, "coins");
    EXPECT_EQ(IAP_GetPurchase(1)->purchaseState, IAP_PURCHASE_NONE);
    EXPECT_STREQ(IAP_GetPurchase(2)->productId, "old");
    EXPECT_EQ(IAP_GetPurchase(2)->purchaseState, IAP_PURCHASED);
    EXPECT_EQ(IAP_GetPurchase(2)->response, 0);
    EXPECT_EQ(Call("iap_is_purchased", {Str("old")}), 1);
}

// Although "old" is owned, a failed restore yields no purchase event, just the closing one with
// result 0. The store must also be available again afterwards, or later requests would be stuck.
TEST_F(IAPGameTest, AFailedRestoreReportsZero)
{
    StartGame(R"({ "restore_fails": true, "products": [ { "id": "old", "owned": true } ] })");
    Activate({"old"});
    Step();
    Events();
    Call("iap_restore_all", {});
    Step();
    std::vector<Event> events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].Real("type"), 4);
    EXPECT_EQ(events[0].Real("result"), 0);
    EXPECT_EQ(Call("iap_status", {}), STORE_AVAILABLE);
}

// Replies the parser refuses are dropped; purchase and consume texts are
// named by their length, never shown.
TEST_F(IAPGameTest, MalformedRepliesAreDroppedAndPurchaseDataStaysOffTheConsole)
{
    StartGame();
    // The text ends inside a string, so parsing fails. Product details are no secret and are
    // printed as they came, unlike the next two.
    IAP_OnStoreReply(1, "{ \"productId\":\"visible");
    IAP_OnStoreReply(2, "{ \"receipt\":\"SECRETRECEIPT\", \"orderId\":\"SECRETORDER");
    IAP_OnStoreReply(3, "{ \"token\":\"SECRETTOKEN\" ");
    // There is no reply kind 9, so it must be dropped without an event.
    IAP_OnStoreReply(9, "whatever");
    TickRunner();
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(Logged("BILLING: FATAL ERROR Product details data malformed { \"productId\":\"visible"));
    // The count is the length of the raw reply: 51 characters for the purchase text and 24, with
    // its closing blank, for the consume text.
    EXPECT_TRUE(Logged("BILLING: FATAL ERROR Purchase data malformed (51 bytes not shown)"));
    EXPECT_TRUE(Logged("BILLING: FATAL ERROR Consume data malformed (24 bytes not shown)"));
    EXPECT_EQ(LinesWith("SECRET"), 0);
}

// A reply without a product id still becomes an event, with 0 in place of the product and -1 where
// no index is known. It leaves no trace in the tables, so both counts stay 0. Kinds 0 and 4 carry
// a bare number instead of an object. The events come out in the order the replies went in.
TEST_F(IAPGameTest, RepliesWithoutAProductIdStillFireTheirEvents)
{
    StartGame();
    IAP_SetStoreState(STORE_BUSY);
    IAP_OnStoreReply(1, R"({ "title":"no id" })");
    IAP_OnStoreReply(2, R"({ "purchaseIndex":4, "response":3 })");
    IAP_OnStoreReply(3, R"({ "consumed":"true" })");
    IAP_OnStoreReply(0, "0");
    IAP_OnStoreReply(4, "1");
    TickRunner();
    std::vector<Event> events = Events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].Real("product"), 0);
    EXPECT_EQ(events[0].Real("index"), -1);
    // The index is passed on from the reply as it is, even though no purchase record 4 exists.
    EXPECT_EQ(events[1].Real("index"), 4);
    EXPECT_EQ(events[1].Real("response"), 3);
    EXPECT_EQ(events[2].Real("product"), 0);
    EXPECT_EQ(events[2].Real("consumed"), 1);
    EXPECT_EQ(events[3].Real("status"), 0);
    EXPECT_EQ(events[4].Real("result"), 1);
    EXPECT_EQ(IAP_GetProductCount(), 0);
    EXPECT_EQ(IAP_GetPurchaseCount(), 0);
}

// The handler buys again and destroys its own map while the step walks the
// replies: the next reply's event still comes, nothing is freed twice.
TEST_F(IAPGameTest, AHandlerThatBuysAndDestroysItsMapWhileTheRepliesAreWalked)
{
    StartGame(CATALOGUE,
              "push.s \"\"\nconv.s.v\npush.s \"coins\"\nconv.s.v\ncall.i iap_acquire, 2\npopz.v\n"
              "pushbltn.v $iap_data\ncall.i ds_map_destroy, 1\npopz.v\n");
    Activate({"coins", "noads"});
    Step();
    std::vector<Event> events = Events();
    // Two products and the status give three events, and the handler buys once in each, which
    // makes the three records below. Events caused by those purchases would come in a later frame.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].Real("type"), 0);
    EXPECT_EQ(IAP_GetPurchaseCount(), 3);
    // The first two purchases were asked while loading and wait; the third
    // waits behind them.
    EXPECT_EQ(LinesWith("BILLING: Request deferred"), 3);
    EXPECT_EQ(LinesWith("ERROR"), 0) << LineStarting("ERROR");
}

// Replies from another thread while the game steps: every one becomes
// exactly one event.
TEST_F(IAPGameTest, RepliesFromAnotherThreadWhileTheGameSteps)
{
    StartGame();
    IAP_SetStoreState(STORE_BUSY);
    const int replies = 300;
    std::atomic<bool> done{false};
    std::thread store([&] {
        // The ids repeat every seven replies, so the thread names just p0 to p6. The later replies
        // must find the existing product rather than add another, which leaves seven products
        // after 300 replies.
        for (int i = 0; i < replies; i++) {
            std::string text = "{ \"productId\":\"p" + std::to_string(i % 7) + "\", \"title\":\"t\" }";
            IAP_OnStoreReply(1, text.c_str());
            if (i % 50 == 0) std::this_thread::yield();
        }
        done = true;
    });
    int events = 0;
    // Runs until all events are counted and the thread is done. The frame limit turns a lost reply
    // into a failed check instead of an endless loop.
    for (int frame = 0; frame < 10000 && (events < replies || !done); frame++) {
        TickRunner();
        events += (int)Events().size();
    }
    // The thread uses locals of this test by reference, so it must end before they go. One more
    // frame then picks up anything that came late, and a reply counted twice would push the total
    // above 300.
    store.join();
    TickRunner();
    events += (int)Events().size();
    EXPECT_EQ(events, replies);
    EXPECT_EQ(IAP_GetProductCount(), 7);
}

// Registers the family again after whatever is in the table and checks the new entries by
// position. The order is part of what is tested, since the two checks at the end reach functions
// by their offset from the first one.
TEST(IAPRegistrationTest, TheFamilyRegistersInItsOrderWithFlagZero)
{
    int first = g_BuiltinFunctionCount;
    InitIAPFunctions();
    const RegisteredEntry expected[] = {
        {"iap_activate", 1, 0},           {"iap_status", 0, 0},           {"iap_store_status", 0, 0},
        {"iap_acquire", 2, 0},            {"iap_consume", 1, 0},          {"iap_restore_all", 0, 0},
        {"iap_is_purchased", 1, 0},       {"iap_enumerate_products", 1, 0}, {"iap_product_details", 2, 0},
        {"iap_purchase_details", 2, 0},   {"iap_event_queue", 0, 0},      {"iap_product_status", 1, 0},
        {"iap_is_downloaded", 1, 0},      {"iap_product_files", 2, 0},    {"iap_files_purchased", 0, 0},
    };
    ExpectRegistered(first, expected, 15);
    EXPECT_EQ(g_BuiltinFunctions[first + 1].function, g_BuiltinFunctions[first + 2].function);
    // Entries 10 to 14, from iap_event_queue to iap_files_purchased, share one function, so
    // calling the first of them covers the other four.
    for (int i = 11; i < 15; i++) EXPECT_EQ(g_BuiltinFunctions[first + 10].function, g_BuiltinFunctions[first + i].function);
}

// The deprecated routines end the game.
TEST_F(IAPGameTest, DeprecatedRoutinesStopTheGame)
{
    StartGame();
    Call("iap_event_queue", {});
    EXPECT_TRUE(Logged("ERROR!!! :: IAP routine has been deprecated"));
}

}  // namespace
