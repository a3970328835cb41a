// In-app purchases: the store replies, the store state, the product and
// purchase tables, the requests to the store layer (PurchaseController.h)
// with their deferred queue, and the per-step store events.
//
// Threads: the reply entry points (IAP_OnStoreReply and its five forms) may
// be called on any thread; each holds the store mutex for its whole body and
// appends one reply map to the reply queue. The queue is the module's own
// (not a ds_queue a script could reach): maps not yet in the ds_map table,
// each with "type" and the reply's entry ("status", "json" holding a json-c
// object as a pointer value, or "result"). Everything else runs on the game
// thread: IAP_ProcessEvents moves the replies out under the mutex once a step
// and handles them without it.
#pragma once

#include <cstdint>

#include "core/RValue.h"

class CDS_Map;
struct IAPProduct;
struct IAPPurchase;

// Store states (iap_status): -2 not activated, -1 unavailable, 0 loading,
// 1 available, 2 busy with a purchase, consume or details request, 3 restoring.
enum StoreState {
    STORE_NOT_ACTIVATED = -2,
    STORE_UNAVAILABLE = -1,
    STORE_LOADING = 0,
    STORE_AVAILABLE = 1,
    STORE_BUSY = 2,
    STORE_RESTORING = 3,
};
int IAP_GetStoreState();
// Sets the state as a reply would (tests stage a store this way).
void IAP_SetStoreState(int state);

// Request kinds (the "type" of a request map).
enum StoreRequestKind {
    STORE_REQUEST_ACTIVATE = 0,
    STORE_REQUEST_PURCHASE = 1,
    STORE_REQUEST_CONSUME = 2,
    STORE_REQUEST_DETAILS = 3,
    STORE_REQUEST_RESTORE = 4,
};

// Creates the store mutex (once).
void IAP_Init();

// ---- Store replies (any thread) ----
// Kind 0 status (text: an integer), 1 product data, 2 purchase, 3 consume
// (JSON texts), 4 restore result (an integer); other kinds are ignored.
void IAP_OnStoreReply(int kind, const char* text);
void IAP_OnStoreStatus(int status);
void IAP_OnRestoreResult(int result);
// A text json-c cannot parse is logged and dropped; purchase and consume
// texts (receipts, tokens) are logged by their length only.
void IAP_OnProductData(const char* text);
void IAP_OnPurchaseData(const char* text);
void IAP_OnConsumeData(const char* text);

// ---- Tables (game thread) ----
// The products by index (below the count).
int IAP_GetProductCount();
IAPProduct* IAP_GetProduct(int index);
// The purchase slots, empty ones included: a slot is null once its purchase
// was consumed.
int IAP_GetPurchaseCount();
IAPPurchase* IAP_GetPurchase(int index);

// Appends a new empty product; its index.
int IAP_AddProduct();
// A real is an index (valid when below the count); a string is matched
// against the product ids (exact, the first match); -1 otherwise.
int IAP_FindProduct(const RValue* value);
// Fills the first empty purchase slot, else appends one, with a new record
// in state -2; the slot's index.
int IAP_AllocPurchase();

// A request map: count triples of key, real, text (the text when not null).
struct IAPMapEntry {
    const char* key;
    double real;
    const char* text;
};
CDS_Map* IAP_CreateMap(int count, const IAPMapEntry* entries);
// By the store state: sent, deferred, ignored with a log line or dropped.
// Takes the map.
void IAP_Dispatch(CDS_Map* request);
// Sends one request to the store layer and sets the store state; takes the map.
void IAP_SendRequest(CDS_Map* request);

// The store layer's side of each request.
void IAP_LoadStore();
void IAP_Purchase(const char* productId, const char* payload, int purchaseIndex);
void IAP_Consume(const char* productId);
void IAP_RestorePurchases();
// A details request answered without the store: product data with the id alone.
void IAP_QueryProductDetails(const char* productId);

// Once a step, first in the asynchronous phase: every queued reply updates
// the tables and the state, starts the next deferred request, and fires the
// IAP event (other, subtype 66) with its map in iap_data.
void IAP_ProcessEvents();

// Waits for the store layer, then empties the tables, both queues and the
// state (tests, the runner's reset). The mutex stays.
void IAP_Reset();
