// The store layer: loads product information, buys, restores and consumes
// for the in-app purchase built-ins (IAP.h), and answers every outcome as a
// store reply (IAP_OnStoreReply: a kind and a decimal or JSON text).
//
// This platform has no store of its own: the controller answers from the
// game's local catalogue (StoreCatalogue.h) as a store's test environment
// would, on a store thread of its own, so replies reach the reply queue from
// another thread as a real store's do. Requests are answered one at a time in
// the order they were made. The calls below are made on the game thread;
// the controller's state is guarded by its own lock.
#pragma once

#include <string>

// Loads the product information of count product ids (UTF-8): replies of
// kind 1, one per product the store knows, then the status reply (kind 0,
// "0"); a store that cannot load answers only the status "-1".
void Store_Load(const char* const* ids, int count);
void Store_Restore();
// The payload is not used by this store layer.
void Store_Purchase(const char* productId, const char* payload, int purchaseIndex);
void Store_Consume(const char* productId);

// A new copy (system allocator: free) of this device's identifier: a random
// UUID made once and kept in the save area, the same on every run here.
char* Store_GetDeviceIdentifier();

// Until the store thread has answered every request made so far and has
// been joined (tests, the runner's shutdown).
void Store_Wait();
// Waits, then forgets the products, purchases and tokens of the run (tests,
// the runner's reset).
void Store_Reset();

// Where the store's replies go: IAP_OnStoreReply unless a test seam is set
// (null puts it back).
typedef void (*StoreReplySink)(int kind, const char* text);
void Store_SetReplySink(StoreReplySink sink);

// Text as the inside of a JSON string: '"', '\' and control characters
// escaped. Appended to out.
void Store_AppendJSONText(std::string* out, const char* text);
