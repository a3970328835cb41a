// In-app purchases: see the header.
#include "platform/IAP.h"

#include <json-c/json.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/CDS_Map.h"
#include "core/Console.h"
#include "core/DS_Core.h"
#include "core/DS_Native.h"
#include "core/MemoryManager.h"
#include "core/Thread.h"
#include "platform/IAPProduct.h"
#include "platform/PurchaseController.h"
#include "world/EventDispatch.h"

// The service's state (game thread, but for the reply queue).
struct IAPState {
    // Decides in IAP_Dispatch whether a request is sent, deferred or dropped, and moves on as
    // replies are handled.
    int storeState = STORE_NOT_ACTIVATED;
    // Products are only appended until the reset, so an index stays valid for that long.
    int productCount = 0, productCapacity = 0;
    IAPProduct** products = nullptr;
    int purchaseCount = 0;         // slots, empty ones included
    // A consumed purchase leaves a null slot, which keeps the indices of the others;
    // IAP_AllocPurchase fills it again.
    IAPPurchase** purchases = nullptr;
    // The reply queue, guarded by the store mutex.
    std::vector<CDS_Map*>* replies = nullptr;
    // The deferred requests, oldest first: the module's own queue, out of the
    // scripts' reach (a ds_queue would let a game dequeue or forge the maps).
    std::deque<CDS_Map*> deferred;
};
static IAPState s_iap;

// The store mutex, made on first use (safe from any thread).
static Mutex& StoreMutex()
{
    // A function-local static is initialised once even when several threads arrive together. The
    // mutex is not deleted, so it stays usable for late store replies.
    static Mutex* mutex = new Mutex("StoreMutex");
    return *mutex;
}

void IAP_Init() { StoreMutex(); }

// ---- Store replies ----

// Appends a reply under the store mutex (the caller holds it).
static void Enqueue(CDS_Map* reply)
{
    // Made on the first reply; IAP_ProcessEvents treats a missing queue like an empty one.
    if (s_iap.replies == nullptr) s_iap.replies = new std::vector<CDS_Map*>();
    s_iap.replies->push_back(reply);
}

static void EnqueueNumber(int type, const char* key, int value)
{
    // The queue owns the map until IAP_ProcessEvents places it in the map table or IAP_Reset
    // deletes it.
    CDS_Map* reply = new CDS_Map();
    reply->AddNamed("type", type, nullptr);
    reply->AddNamed(key, value, nullptr);
    Enqueue(reply);
}

// The "json" entry: the parsed object as an unowned pointer value.
static void EnqueueJSON(int type, json_object* object)
{
    CDS_Map* reply = new CDS_Map();
    reply->AddNamed("type", type, nullptr);
    RValue key = {}, value = {};
    key.kind = KIND_UNDEFINED;
    RValue_SetString(&key, "json");
    value.kind = KIND_PTR;
    // Deleting the map does not release the object. Whoever takes the reply from the queue must
    // fetch it with TakeJSON and put it.
    value.ptr = object;
    reply->Add(&key, &value);
    RValue_Release(&key);
    Enqueue(reply);
}

// Parses text; the object, or null after logging the failure. Texts that
// carry purchase data are named by their length only.
static json_object* Parse(const char* text, const char* what, bool secret)
{
    json_tokener_error error = json_tokener_success;
    json_object* object = json_tokener_parse_verbose(text != nullptr ? text : "", &error);
    // The JSON text null also parses to a null object, so it is logged as malformed although the
    // parser reports success.
    if (object != nullptr && error == json_tokener_success) return object;
    json_object_put(object);
    if (secret)
        dbg_csol->Output("BILLING: FATAL ERROR %s data malformed (%d bytes not shown)\n", what,
                         text != nullptr ? (int)strlen(text) : 0);
    else
        dbg_csol->Output("BILLING: FATAL ERROR %s data malformed %s\n", what, text != nullptr ? text : "");
    return nullptr;
}

static void OnJSONReply(int type, const char* text, const char* what, bool secret)
{
    // Held across parsing and queuing, so replies from several threads enter the queue in the
    // order in which they took the lock.
    StoreMutex().Lock();
    json_object* object = Parse(text, what, secret);
    if (object != nullptr) EnqueueJSON(type, object);
    StoreMutex().Unlock();
}

void IAP_OnStoreStatus(int status)
{
    StoreMutex().Lock();
    EnqueueNumber(0, "status", status);
    StoreMutex().Unlock();
}

void IAP_OnRestoreResult(int result)
{
    StoreMutex().Lock();
    EnqueueNumber(4, "result", result);
    StoreMutex().Unlock();
}

void IAP_OnProductData(const char* text) { OnJSONReply(1, text, "Product details", false); }
void IAP_OnPurchaseData(const char* text) { OnJSONReply(2, text, "Purchase", true); }
void IAP_OnConsumeData(const char* text) { OnJSONReply(3, text, "Consume", true); }

void IAP_OnStoreReply(int kind, const char* text)
{
    // The functions called below lock the same mutex again, so it has to allow a second lock by
    // the thread that holds it.
    StoreMutex().Lock();
    // The kinds are the type numbers that HandleReply switches on; an unknown kind is dropped.
    switch (kind) {
    case 0: IAP_OnStoreStatus(atoi(text != nullptr ? text : "")); break;
    case 1: IAP_OnProductData(text); break;
    case 2: IAP_OnPurchaseData(text); break;
    case 3: IAP_OnConsumeData(text); break;
    case 4: IAP_OnRestoreResult(atoi(text != nullptr ? text : "")); break;
    default: break;
    }
    StoreMutex().Unlock();
}

// ---- Tables ----

int IAP_AddProduct()
{
    // Grows in steps of 16, so the first product makes room for 16 and the 17th for 32. On failure
    // the count and capacity stay as they were.
    if (s_iap.productCount >= s_iap.productCapacity) {
        int grown = s_iap.productCapacity + 16;
        if (!MEMORY_GROW(s_iap.products, (size_t)grown)) return -1;
        s_iap.productCapacity = grown;
    }
    s_iap.products[s_iap.productCount] = new IAPProduct();
    // Returns the index of the product just stored, then counts it.
    return s_iap.productCount++;
}

int IAP_FindProduct(const RValue* value)
{
    if (RValue_Kind(value) == KIND_REAL) {
        // Written as a negated test so that NaN, which fails both comparisons, is refused as well.
        // A real is an index and is truncated: 2.9 finds product 2.
        if (!(value->val >= 0 && value->val < s_iap.productCount)) return -1;
        return (int)value->val;
    }
    if (RValue_Kind(value) != KIND_STRING) return -1;
    const char* text = value->pRefString != nullptr && value->pRefString->text != nullptr ? value->pRefString->text : "";
    for (int i = 0; i < s_iap.productCount; i++) {
        // Ids are compared with case, and products without an id are passed over.
        if (s_iap.products[i]->id != nullptr && strcmp(s_iap.products[i]->id, text) == 0) return i;
    }
    return -1;
}

int IAP_AllocPurchase()
{
    int slot = 0;
    while (slot < s_iap.purchaseCount && s_iap.purchases[slot] != nullptr) slot++;
    if (slot == s_iap.purchaseCount) {
        if (!MEMORY_GROW(s_iap.purchases, (size_t)s_iap.purchaseCount + 1)) return -1;
        // Null until the record is made, so the grown slot holds no garbage.
        s_iap.purchases[s_iap.purchaseCount++] = nullptr;
    }
    s_iap.purchases[slot] = new IAPPurchase();
    return slot;
}

// ---- Requests ----

CDS_Map* IAP_CreateMap(int count, const IAPMapEntry* entries)
{
    // The caller owns the map, and passes it on when it goes to IAP_Dispatch or IAP_SendRequest.
    CDS_Map* map = new CDS_Map();
    for (int i = 0; i < count; i++) map->AddNamed(entries[i].key, entries[i].real, entries[i].text);
    return map;
}

static const RValue* Entry(const CDS_Map* map, const char* key)
{
    RValue name = {};
    name.kind = KIND_UNDEFINED;
    RValue_SetString(&name, key);
    const MapEntry* entry = map->Find(&name);
    RValue_Release(&name);
    // Points into the map, so it is valid only while the entry and the map exist.
    return entry != nullptr ? &entry->value : nullptr;
}

// An entry read as an integer (reals truncated), or otherwise when it is
// missing or no number.
static int IntegerOf(const CDS_Map* map, const char* key, int otherwise)
{
    const RValue* value = Entry(map, key);
    if (value == nullptr || RValue_Kind(value) != KIND_REAL) return otherwise;
    double real = value->val;
    // The bounds lie one beyond the int range because truncation follows: 2147483647.5 still
    // becomes 2147483647. NaN fails the test and gives the fallback, which avoids an undefined
    // conversion.
    if (!(real > -2147483649.0 && real < 2147483648.0)) return otherwise;
    return (int)real;
}

static const char* TextOf(const CDS_Map* map, const char* key)
{
    const RValue* value = Entry(map, key);
    if (value == nullptr || RValue_Kind(value) != KIND_STRING || value->pRefString == nullptr) return "";
    // The text belongs to the map; a caller that needs it after the map is deleted has to copy it.
    return value->pRefString->text != nullptr ? value->pRefString->text : "";
}

void IAP_LoadStore()
{
    std::vector<const char*> ids;
    // A product without an id still adds an entry, so the list stays in step with the product
    // indices. The pointers belong to the products.
    for (int i = 0; i < s_iap.productCount; i++) ids.push_back(s_iap.products[i]->id != nullptr ? s_iap.products[i]->id : "");
    Store_Load(ids.data(), (int)ids.size());
}

void IAP_Purchase(const char* productId, const char* payload, int purchaseIndex)
{
    Store_Purchase(productId, payload, purchaseIndex);
}

void IAP_Consume(const char* productId) { Store_Consume(productId); }

void IAP_RestorePurchases() { Store_Restore(); }

void IAP_QueryProductDetails(const char* productId)
{
    std::string text = "{ \"productId\":\"";
    Store_AppendJSONText(&text, productId != nullptr ? productId : "");
    text += "\" }";
    // Details are answered here without asking the store. The answer still goes through the reply
    // queue, so the game sees it at a later IAP_ProcessEvents like other replies.
    IAP_OnProductData(text.c_str());
}

void IAP_SendRequest(CDS_Map* request)
{
    int type = IntegerOf(request, "type", -1);
    // The texts are copied: the store layer may answer before this returns.
    std::string product = TextOf(request, "product");
    switch (type) {
    case STORE_REQUEST_ACTIVATE:
        // Leaving the available state makes IAP_Dispatch defer what comes next until a reply has
        // been handled.
        s_iap.storeState = STORE_LOADING;
        IAP_LoadStore();
        break;
    case STORE_REQUEST_PURCHASE:
        s_iap.storeState = STORE_BUSY;
        IAP_Purchase(product.c_str(), TextOf(request, "payload"), IntegerOf(request, "purchaseIndex", -1));
        break;
    case STORE_REQUEST_CONSUME:
        s_iap.storeState = STORE_BUSY;
        IAP_Consume(product.c_str());
        break;
    case STORE_REQUEST_DETAILS:
        s_iap.storeState = STORE_BUSY;
        IAP_QueryProductDetails(product.c_str());
        break;
    case STORE_REQUEST_RESTORE:
        s_iap.storeState = STORE_RESTORING;
        IAP_RestorePurchases();
        break;
    default:
        s_iap.storeState = STORE_AVAILABLE;
        break;
    }
    // The request is owned by this function and deleted last, because the payload passed to
    // IAP_Purchase points into it.
    delete request;
}

static void Defer(CDS_Map* request)
{
    dbg_csol->Output("BILLING: Request deferred, store isn't available right now\n");
    // Ownership moves to the queue; RunDeferred hands the request on, IAP_Reset deletes it.
    s_iap.deferred.push_back(request);
}

void IAP_Dispatch(CDS_Map* request)
{
    // Takes ownership of the request: it is sent, deferred or deleted at the end, so the caller
    // must not use it afterwards.
    bool activate = IntegerOf(request, "type", -1) == STORE_REQUEST_ACTIVATE;
    switch (s_iap.storeState) {
    case STORE_NOT_ACTIVATED:
    case STORE_UNAVAILABLE:
        // Activation is the one request that can leave these two states, so a failed store may be
        // tried again.
        if (activate) {
            IAP_SendRequest(request);
            return;
        }
        dbg_csol->Output("BILLING: Request ignored; Store is not available\n");
        break;
    case STORE_LOADING:
    case STORE_BUSY:
        Defer(request);
        return;
    case STORE_AVAILABLE:
        if (!activate) {
            IAP_SendRequest(request);
            return;
        }
        dbg_csol->Output("BILLING: Activate request ignored; Store has already loaded\n");
        break;
    default:
        break;
    }
    delete request;
}

// The oldest deferred request, if any, goes to the store.
static void RunDeferred()
{
    if (s_iap.deferred.empty()) return;
    CDS_Map* request = s_iap.deferred.front();
    // One request per call: sending it makes the store busy again, and the rest wait for the reply
    // that follows. It leaves the queue first, so it cannot be run or deleted twice.
    s_iap.deferred.pop_front();
    dbg_csol->Output("BILLING: Executing deferred request=%d\n", IntegerOf(request, "type", -1));
    IAP_SendRequest(request);
}

// ---- Store events ----

static json_object* TakeJSON(CDS_Map* reply)
{
    const RValue* value = Entry(reply, "json");
    // Read before the deletion below, since value points into the entry that goes away.
    json_object* object = value != nullptr && RValue_Kind(value) == KIND_PTR ? (json_object*)value->ptr : nullptr;
    RValue key = {};
    key.kind = KIND_UNDEFINED;
    RValue_SetString(&key, "json");
    // The entry is removed so that scripts do not find a raw pointer in the map. The caller now
    // holds the object and must put it; a second call returns null.
    reply->Delete(&key);
    RValue_Release(&key);
    return object;
}

static void OnProductReply(CDS_Map* reply, int map)
{
    json_object* object = TakeJSON(reply);
    IAPProduct local;
    IAPProduct_FromJSON(&local, object);
    // local is still read after this, so IAPProduct_FromJSON must leave it with copies and not
    // with pointers into the object.
    json_object_put(object);
    if (local.id == nullptr) {
        DS_MapAddReal(map, "product", 0);
        DS_MapAddReal(map, "index", -1);
    } else {
        RValue id = {};
        id.kind = KIND_UNDEFINED;
        RValue_SetString(&id, local.id);
        int index = IAP_FindProduct(&id);
        RValue_Release(&id);
        // A known id updates its record in place and keeps its index; a new one is appended. If
        // the table cannot grow, the index stays -1 and is reported like that.
        if (index < 0) index = IAP_AddProduct();
        if (index >= 0) {
            IAPProduct_Assign(s_iap.products[index], &local);
            s_iap.products[index]->verified = 1;
        }
        DS_MapAddString(map, "product", local.id);
        DS_MapAddReal(map, "index", index);
    }
    // During activation several product replies can arrive; the store stays in loading until the
    // status reply ends it.
    if (s_iap.storeState != STORE_LOADING) {
        s_iap.storeState = STORE_AVAILABLE;
        RunDeferred();
    }
}

// The record a purchase reply belongs to (see the lookup order below).
static int ChoosePurchase(const IAPPurchase* local, int index)
{
    // First choice is the index that came with the reply, taken only when that record names the
    // same product, case ignored. local->productId must not be null; OnPurchaseReply tests it
    // before calling.
    if (index >= 0 && index < s_iap.purchaseCount && s_iap.purchases[index] != nullptr &&
        s_iap.purchases[index]->productId != nullptr && strcasecmp(s_iap.purchases[index]->productId, local->productId) == 0)
        return index;
    for (int i = 0; i < s_iap.purchaseCount; i++) {
        const IAPPurchase* record = s_iap.purchases[i];
        // Next comes the same order, so a repeated report of one purchase updates its record
        // instead of adding another.
        if (record != nullptr && local->orderId != nullptr && record->orderId != nullptr &&
            strcmp(record->orderId, local->orderId) == 0)
            return i;
    }
    for (int i = 0; i < s_iap.purchaseCount; i++) {
        const IAPPurchase* record = s_iap.purchases[i];
        // Then a record of the same product that is still in the purchased state.
        if (record != nullptr && record->productId != nullptr && strcmp(record->productId, local->productId) == 0 &&
            record->purchaseState == IAP_PURCHASED)
            return i;
    }
    // Nothing matched: a new record, or -1 when there is no memory for one.
    return IAP_AllocPurchase();
}

static void OnPurchaseReply(CDS_Map* reply, int map)
{
    json_object* object = TakeJSON(reply);
    IAPPurchase local;
    int index = IAPPurchase_FromJSON(&local, object);
    json_object_put(object);
    if (local.productId != nullptr) {
        // Replaces the index from the reply with the slot really used. Without a product id no
        // record is touched and the parsed index is reported as it is.
        index = ChoosePurchase(&local, index);
        if (index >= 0) IAPPurchase_Assign(s_iap.purchases[index], &local);
    }
    DS_MapAddReal(map, "index", index);
    DS_MapAddReal(map, "response", local.response);
    // A restore can bring several purchases, so the state stays until the type 4 reply closes it;
    // loading waits for the status reply in the same way.
    if (s_iap.storeState != STORE_LOADING && s_iap.storeState != STORE_RESTORING) {
        s_iap.storeState = STORE_AVAILABLE;
        RunDeferred();
    }
}

static void OnConsumeReply(CDS_Map* reply, int map)
{
    json_object* object = TakeJSON(reply);
    std::string productId, token;
    bool haveProduct = false, consumed = false;
    if (json_object_is_type(object, json_type_object)) {
        json_object_object_foreach(object, key, value)
        {
            // A JSON boolean is turned into the text "true" here, so both true and "true" count as
            // consumed below. The text belongs to the object, hence the copies into std::string.
            const char* text = value != nullptr ? json_object_get_string(value) : nullptr;
            if (strcasecmp(key, "productId") == 0 && text != nullptr) {
                productId = text;
                haveProduct = true;
            } else if (strcasecmp(key, "token") == 0 && text != nullptr) {
                token = text;
            } else if (strcasecmp(key, "consumed") == 0) {
                consumed = text != nullptr && strcasecmp(text, "true") == 0;
            }
        }
    }
    json_object_put(object);
    if (haveProduct && consumed) {
        dbg_csol->Output("BILLING(R): Product %s has been consumed\n", productId.c_str());
        for (int i = 0; i < s_iap.purchaseCount; i++) {
            IAPPurchase* record = s_iap.purchases[i];
            if (record == nullptr || record->productId == nullptr || record->purchaseToken == nullptr) continue;
            // Both product and token must match, so other purchases of the same product keep their
            // records.
            if (productId != record->productId || token != record->purchaseToken) continue;
            dbg_csol->Output("BILLING(R): Invalidating purchase %d\n", i);
            delete record;
            // The slot is emptied instead of closed up, because scripts may hold the indices of
            // later purchases.
            s_iap.purchases[i] = nullptr;
        }
    }
    if (haveProduct) DS_MapAddString(map, "product", productId.c_str());
    else DS_MapAddReal(map, "product", 0);
    DS_MapAddReal(map, "consumed", consumed ? 1 : 0);
    s_iap.storeState = STORE_AVAILABLE;
    RunDeferred();
}

static void HandleReply(CDS_Map* reply, int map)
{
    switch (IntegerOf(reply, "type", -1)) {
    case 0:
        // Status 0 means available; other numbers, or a missing status, make the store
        // unavailable, and deferred requests then stay queued.
        s_iap.storeState = IntegerOf(reply, "status", -1) == 0 ? STORE_AVAILABLE : STORE_UNAVAILABLE;
        if (s_iap.storeState == STORE_AVAILABLE) RunDeferred();
        break;
    case 1: OnProductReply(reply, map); break;
    case 2: OnPurchaseReply(reply, map); break;
    case 3: OnConsumeReply(reply, map); break;
    case 4:
        // The end of a restore, whatever its result: the result entry is left in the map for the
        // game to read.
        s_iap.storeState = STORE_AVAILABLE;
        RunDeferred();
        break;
    default: break;
    }
}

void IAP_ProcessEvents()
{
    StoreMutex().Lock();
    if (s_iap.replies == nullptr || s_iap.replies->empty()) {
        StoreMutex().Unlock();
        return;
    }
    std::vector<CDS_Map*> replies;
    // The batch is taken in one swap, so the lock is free while the handlers run and the store can
    // queue new replies meanwhile. Those wait for the next call.
    replies.swap(*s_iap.replies);
    StoreMutex().Unlock();
    for (CDS_Map* reply : replies) {
        int map = DS_ReserveMapIndex();
        if (map < 0) {
            delete reply;
            continue;
        }
        // The reply itself becomes the map the game sees, and the table owns it from here. This
        // precedes HandleReply, which adds its entries through the map index.
        g_DSMapTable.slots[map] = reply;
        HandleReply(reply, map);
        HandleIapEvent(map);
    }
}

// A reply's parsed object, if it still has one.
static void DeleteReply(CDS_Map* reply)
{
    // Putting a null object does nothing, so replies that carry only a number pass through here
    // too.
    json_object_put(TakeJSON(reply));
    delete reply;
}

void IAP_Reset()
{
    // The store is reset before the queue is emptied, so replies it queued up to that point are
    // dropped as well.
    Store_Reset();
    StoreMutex().Lock();
    if (s_iap.replies != nullptr) {
        for (CDS_Map* reply : *s_iap.replies) DeleteReply(reply);
        s_iap.replies->clear();
    }
    StoreMutex().Unlock();
    for (CDS_Map* request : s_iap.deferred) delete request;
    s_iap.deferred.clear();
    for (int i = 0; i < s_iap.productCount; i++) delete s_iap.products[i];
    MEMORY_FREE(s_iap.products);
    s_iap.products = nullptr;
    s_iap.productCount = s_iap.productCapacity = 0;
    // Emptied slots are null, and deleting null does nothing.
    for (int i = 0; i < s_iap.purchaseCount; i++) delete s_iap.purchases[i];
    MEMORY_FREE(s_iap.purchases);
    s_iap.purchases = nullptr;
    s_iap.purchaseCount = 0;
    s_iap.storeState = STORE_NOT_ACTIVATED;
}

int IAP_GetStoreState() { return s_iap.storeState; }
void IAP_SetStoreState(int state) { s_iap.storeState = state; }
int IAP_GetProductCount() { return s_iap.productCount; }
// The index is not checked: it must lie in 0..IAP_GetProductCount() - 1.
IAPProduct* IAP_GetProduct(int index) { return s_iap.products[index]; }
int IAP_GetPurchaseCount() { return s_iap.purchaseCount; }
// The index must be below IAP_GetPurchaseCount(), and the result is null for an emptied slot.
IAPPurchase* IAP_GetPurchase(int index) { return s_iap.purchases[index]; }
