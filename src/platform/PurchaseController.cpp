// The store layer over the local catalogue: see the header.
//
// One controller for the run. Its lock guards the request list, the
// catalogue, the product ids of the current load, the purchase index of each
// product's latest payment, the last purchase token of each product and the
// products bought this run that can be restored. The store thread takes one
// request at a time under the lock, works on a copy of what it needs and
// sends its replies without the lock; it ends when no request is left and
// the next request starts it again.
#include "platform/PurchaseController.h"

#include <sys/random.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "core/Base64.h"
#include "core/Console.h"
#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "core/Thread.h"
#include "platform/IAP.h"
#include "platform/NetAvailability.h"
#include "platform/StoreCatalogue.h"

namespace {

enum StoreRequestStep { STEP_LOAD, STEP_PURCHASE, STEP_CONSUME, STEP_RESTORE };

struct StoreRequest {
    StoreRequestStep step;
    std::vector<std::string> ids;  // a load's products
    std::string productId;
};

// The store's transaction states, as the purchase texts report them.
const int TRANSACTION_PURCHASED = 1, TRANSACTION_RESTORED = 3;
// Store error codes the failed-purchase text maps.
const int ERROR_UNKNOWN = 0, ERROR_CANCELLED = 2, ERROR_NOT_ALLOWED = 5;

struct Controller {
    Mutex lock{"StoreController"};
    std::deque<StoreRequest> requests;
    bool threadBusy = false;  // the store thread is running (or about to)
    bool threadMade = false;  // thread holds a thread to join
    Thread thread = {};

    StoreCatalogue catalogue;
    bool catalogueRead = false;
    std::string catalogueError;  // why the catalogue could not be read

    bool haveProductIds = false;  // the current load's ids
    std::vector<std::string> productIds;
    std::map<std::string, int> purchases;     // product id -> purchase index of its latest payment
    std::map<std::string, std::string> tokens;  // product id -> token of its latest completed purchase
    std::set<std::string> bought;             // non-consumables bought this run
    uint64_t transactions = 0;

    std::atomic<StoreReplySink> sink{nullptr};  // read by the store thread without the lock
};

Controller& TheController()
{
    static Controller* controller = new Controller();
    return *controller;
}

// Reads the catalogue again (every load does, so an edited file counts).
// Under the lock.
void ReadCatalogue(Controller& c)
{
    c.catalogueRead = true;
    c.catalogueError.clear();
    int length = 0;
    char* text = (char*)LoadSave_ReadSaveOrBundleFile(STORE_CATALOGUE_FILE, &length);
    if (text == nullptr) {
        c.catalogue = StoreCatalogue();
        c.catalogueError = std::string("no ") + STORE_CATALOGUE_FILE + " beside the game";
        return;
    }
    std::string what;
    if (!StoreCatalogue_Parse(text, (size_t)length, &c.catalogue, &what))
        c.catalogueError = std::string(STORE_CATALOGUE_FILE) + " is not readable: " + what;
    MEMORY_FREE(text);
}

// Payments are allowed unless the catalogue says otherwise. Under the lock.
bool CanMakePayments(Controller& c)
{
    if (!c.catalogueRead) ReadCatalogue(c);
    return c.catalogue.paymentsAllowed;
}

void Reply(int kind, const std::string& text)
{
    StoreReplySink sink = TheController().sink;
    (sink != nullptr ? sink : IAP_OnStoreReply)(kind, text.c_str());
}

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    Store_AppendJSONText(&out, text.c_str());
    return out + "\"";
}

void StoreLoadFailure() { Reply(0, "-1"); }

// ---- The store thread's work ----

void AnswerLoad(const std::vector<std::string>& ids)
{
    Controller& c = TheController();
    c.lock.Lock();
    StoreCatalogue catalogue = c.catalogue;
    std::string error = c.catalogueError;
    c.lock.Unlock();
    if (!error.empty()) {
        dbg_csol->Output("Error with products request: %s\n", error.c_str());
        StoreLoadFailure();
        return;
    }
    dbg_csol->Output("productsRequest callback handling\n");
    std::set<std::string> answered;
    std::vector<std::string> invalid;
    for (const std::string& id : ids) {
        if (!answered.insert(id).second) continue;
        const StoreCatalogueProduct* product = StoreCatalogue_Find(&catalogue, id);
        if (product == nullptr) {
            invalid.push_back(id);
            continue;
        }
        Reply(1, "{ \"productId\":" + Quoted(product->id) + ", \"title\":" + Quoted(product->title) +
                     ", \"description\":" + Quoted(product->description) + ", \"price\":" + Quoted(product->price) +
                     " }");
    }
    for (const std::string& id : invalid) dbg_csol->Output("Invalid product id: %s\n", id.c_str());
    c.lock.Lock();
    c.haveProductIds = false;
    c.productIds.clear();
    c.lock.Unlock();
    Reply(0, "0");
}

// The index remembered with the product's latest payment, or -1.
int RememberedIndex(Controller& c, const std::string& productId)
{
    auto found = c.purchases.find(productId);
    return found != c.purchases.end() ? found->second : -1;
}

// The receipt a completed transaction carries: the store's record of it,
// Base64-encoded.
std::string ReceiptData(const std::string& productId, const std::string& transaction)
{
    std::string record = "{ \"product-id\":" + Quoted(productId) + ", \"transaction-id\":" + Quoted(transaction) +
                         ", \"purchase-date-ms\":\"" + std::to_string((long long)time(nullptr) * 1000) + "\" }";
    std::vector<char> out(4 * ((record.size() + 2) / 3) + 1);
    Base64Encode(record.data(), (int)record.size(), out.data());
    return out.data();
}

void PurchaseSuccess(const std::string& productId, int index, int state)
{
    Controller& c = TheController();
    c.lock.Lock();
    std::string transaction = std::to_string(1000000000000000ULL + ++c.transactions);
    c.tokens[productId] = transaction;
    c.lock.Unlock();
    Reply(2, "{ \"productId\":" + Quoted(productId) + ", \"purchaseState\":0, \"purchaseIndex\":" +
                 std::to_string(index) + ", \"responseCode\":" + std::to_string(state) +
                 ", \"purchaseToken\":" + Quoted(transaction) +
                 ", \"receipt\":" + Quoted(ReceiptData(productId, transaction)) + ", \"orderId\":" + Quoted(transaction) +
                 " }");
}

void FailedTransaction(const std::string& productId, int code)
{
    Controller& c = TheController();
    const char* description = code == ERROR_CANCELLED     ? "Payment cancelled"
                              : code == ERROR_NOT_ALLOWED ? "Payment not allowed"
                              : code == ERROR_UNKNOWN     ? "Cannot connect to the store"
                                                          : "Payment failed";
    dbg_csol->Output("Transaction failed: %s, error code %d\n", description, code);
    c.lock.Lock();
    int index = RememberedIndex(c, productId);
    c.lock.Unlock();
    int state = code == ERROR_CANCELLED ? 1 : code == ERROR_NOT_ALLOWED ? -2 : -3;
    Reply(2, "{ \"productId\":" + Quoted(productId) + ", \"purchaseState\":\"" + std::to_string(state) +
                 "\", \"purchaseIndex\":" + std::to_string(index) + ", \"responseCode\":" + std::to_string(code) +
                 " }");
}

void AnswerPurchase(const std::string& productId)
{
    Controller& c = TheController();
    c.lock.Lock();
    const StoreCatalogueProduct* found = StoreCatalogue_Find(&c.catalogue, productId);
    bool known = found != nullptr;
    StoreCatalogueProduct product = known ? *found : StoreCatalogueProduct();
    int index = RememberedIndex(c, productId);
    c.lock.Unlock();
    // A product the store does not sell fails as an unknown error.
    if (!known || product.error != 0) {
        FailedTransaction(productId, known ? product.error : ERROR_UNKNOWN);
        return;
    }
    if (!product.consumable) {
        c.lock.Lock();
        c.bought.insert(productId);
        c.lock.Unlock();
    }
    PurchaseSuccess(productId, index, TRANSACTION_PURCHASED);
}

void AnswerConsume(const std::string& productId)
{
    Controller& c = TheController();
    c.lock.Lock();
    std::string token;
    auto found = c.tokens.find(productId);
    if (found != c.tokens.end()) {
        token = found->second;
        c.tokens.erase(found);
    }
    c.lock.Unlock();
    Reply(3, "{ \"productId\":" + Quoted(productId) + ", \"token\":" + Quoted(token) +
                 ", \"consumed\":\"true\", \"response\":0 }");
}

void AnswerRestore()
{
    Controller& c = TheController();
    c.lock.Lock();
    if (!c.catalogueRead) ReadCatalogue(c);
    bool fails = c.catalogue.restoreFails || !c.catalogueError.empty();
    std::vector<std::string> restored;
    for (const StoreCatalogueProduct& product : c.catalogue.products) {
        if (product.owned || c.bought.count(product.id) != 0) restored.push_back(product.id);
    }
    c.lock.Unlock();
    if (fails) {
        Reply(4, "0");
        return;
    }
    for (const std::string& id : restored) {
        dbg_csol->Output("Transaction restored\n");
        PurchaseSuccess(id, -1, TRANSACTION_RESTORED);
    }
    Reply(4, "1");
}

void Answer(const StoreRequest& request)
{
    switch (request.step) {
    case STEP_LOAD: AnswerLoad(request.ids); break;
    case STEP_PURCHASE: AnswerPurchase(request.productId); break;
    case STEP_CONSUME: AnswerConsume(request.productId); break;
    case STEP_RESTORE: AnswerRestore(); break;
    }
}

void* StoreThreadBody(Thread*)
{
    Controller& c = TheController();
    while (true) {
        c.lock.Lock();
        if (c.requests.empty()) {
            c.threadBusy = false;
            c.lock.Unlock();
            return nullptr;
        }
        StoreRequest request = c.requests.front();
        c.requests.pop_front();
        c.lock.Unlock();
        Answer(request);
    }
}

// Hands a request to the store thread, starting it when it is not running.
// Without a thread the request is answered at once on this thread.
void Ask(const StoreRequest& request)
{
    Controller& c = TheController();
    c.lock.Lock();
    c.requests.push_back(request);
    if (c.threadBusy) {
        c.lock.Unlock();
        return;
    }
    // The previous thread has set threadBusy false and only returns now.
    if (c.threadMade) Thread_Join(&c.thread);
    c.threadMade = false;
    c.threadBusy = true;
    if (Thread_Start(&c.thread, StoreThreadBody, nullptr)) {
        c.threadMade = true;
        c.lock.Unlock();
        return;
    }
    c.lock.Unlock();
    StoreThreadBody(nullptr);
}

bool RequestProducts(Controller& c)
{
    if (!NetAvailability_IsInternetAvailable()) {
        dbg_csol->Output("Internet connectivity is not available for purchasing!\n");
        return false;
    }
    dbg_csol->Output("Network is available for purchasing\n");
    c.lock.Lock();
    ReadCatalogue(c);
    bool payments = c.catalogue.paymentsAllowed;
    bool haveIds = c.haveProductIds;
    std::vector<std::string> ids = c.productIds;
    c.lock.Unlock();
    if (!payments) {
        dbg_csol->Output("Parental-controls are enabled\n");
        return false;
    }
    if (!haveIds) {
        dbg_csol->Output("No Developer Server specified and no products available!\n");
        return false;
    }
    Ask({STEP_LOAD, ids, ""});
    return true;
}

}  // namespace

void Store_AppendJSONText(std::string* out, const char* text)
{
    for (const unsigned char* p = (const unsigned char*)text; *p != 0; p++) {
        switch (*p) {
        case '"': *out += "\\\""; break;
        case '\\': *out += "\\\\"; break;
        case '\b': *out += "\\b"; break;
        case '\f': *out += "\\f"; break;
        case '\n': *out += "\\n"; break;
        case '\r': *out += "\\r"; break;
        case '\t': *out += "\\t"; break;
        default:
            if (*p < 0x20) {
                char escape[8];
                snprintf(escape, sizeof escape, "\\u%04x", *p);
                *out += escape;
            } else {
                *out += (char)*p;
            }
        }
    }
}

void Store_SetReplySink(StoreReplySink sink) { TheController().sink = sink; }

void Store_Load(const char* const* ids, int count)
{
    Controller& c = TheController();
    c.lock.Lock();
    c.productIds.clear();
    for (int i = 0; i < count; i++) c.productIds.push_back(ids[i] != nullptr ? ids[i] : "");
    c.haveProductIds = true;
    c.lock.Unlock();
    if (!RequestProducts(c)) StoreLoadFailure();
}

void Store_Restore() { Ask({STEP_RESTORE, {}, ""}); }

void Store_Purchase(const char* productId, const char* payload, int purchaseIndex)
{
    Controller& c = TheController();
    std::string id = productId != nullptr ? productId : "";
    c.lock.Lock();
    bool allowed = CanMakePayments(c);
    if (allowed) c.purchases[id] = purchaseIndex;
    c.lock.Unlock();
    if (allowed) {
        Ask({STEP_PURCHASE, {}, id});
        return;
    }
    Reply(2, "{ \"productId\":" + Quoted(id) + ", \"purchaseState\":-2, \"purchaseIndex\":" +
                 std::to_string(purchaseIndex) + " }");
}

void Store_Consume(const char* productId) { Ask({STEP_CONSUME, {}, productId != nullptr ? productId : ""}); }

void Store_Wait()
{
    Controller& c = TheController();
    while (true) {
        c.lock.Lock();
        bool busy = c.threadBusy;
        if (!busy && c.threadMade) {
            Thread_Join(&c.thread);
            c.threadMade = false;
        }
        c.lock.Unlock();
        if (!busy) return;
        Thread_Sleep(1);
    }
}

void Store_Reset()
{
    Store_Wait();
    Controller& c = TheController();
    c.lock.Lock();
    c.requests.clear();
    c.catalogue = StoreCatalogue();
    c.catalogueRead = false;
    c.catalogueError.clear();
    c.haveProductIds = false;
    c.productIds.clear();
    c.purchases.clear();
    c.tokens.clear();
    c.bought.clear();
    c.lock.Unlock();
    c.sink = nullptr;
}

// ---- The device identifier ----

static const char DEVICE_IDENTIFIER_FILE[] = ".device_identifier";
static const int DEVICE_IDENTIFIER_MAX = 128;

// A random version-4 UUID in upper case, 36 characters.
static void MakeDeviceIdentifier(char text[37])
{
    uint8_t bytes[16] = {};
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0) break;
        got += (size_t)n;
    }
    bytes[6] = (uint8_t)((bytes[6] & 0x0F) | 0x40);
    bytes[8] = (uint8_t)((bytes[8] & 0x3F) | 0x80);
    snprintf(text, 37, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0], bytes[1],
             bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10], bytes[11],
             bytes[12], bytes[13], bytes[14], bytes[15]);
}

char* Store_GetDeviceIdentifier()
{
    char text[DEVICE_IDENTIFIER_MAX + 1] = {};
    int length = 0;
    char* stored = (char*)LoadSave_ReadSaveFile(DEVICE_IDENTIFIER_FILE, &length);
    if (stored != nullptr) {
        int n = 0;
        while (n < length && n < DEVICE_IDENTIFIER_MAX && stored[n] != 0 && stored[n] != '\n' && stored[n] != '\r') n++;
        memcpy(text, stored, (size_t)n);
        MEMORY_FREE(stored);
    }
    if (text[0] == 0) {
        MakeDeviceIdentifier(text);
        LoadSave_WriteFile(DEVICE_IDENTIFIER_FILE, text, (int)strlen(text));
    }
    return strdup(text);
}
