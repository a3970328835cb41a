// The records of the in-app purchase tables: one product of the game and one
// purchase attempt or result, with their conversions from the store's JSON
// objects and script maps and into script maps. Texts are memory-manager
// copies, null when absent. Game thread only.
#pragma once

#include <cstdint>

struct json_object;

struct IAPProduct {
    char* id;
    char* title;
    char* description;
    char* price;  // as the store formats it, or "%.2f" of a number
    char* type;
    uint8_t verified;  // store data for the product has been processed

    IAPProduct();
    ~IAPProduct();
    IAPProduct(const IAPProduct&) = delete;
    IAPProduct& operator=(const IAPProduct&) = delete;
};

// Purchase states: -2 no outcome yet (also payments not allowed), 0
// purchased, 1 cancelled, -3 failed.
const int IAP_PURCHASE_NONE = -2;
const int IAP_PURCHASED = 0;

struct IAPPurchase {
    char* orderId;
    char* productId;
    char* receipt;
    char* purchaseToken;
    char* developerPayload;
    int32_t response;
    int64_t purchaseTime;
    int32_t purchaseState;

    IAPPurchase();  // purchaseState -2, everything else empty
    ~IAPPurchase();
    IAPPurchase(const IAPPurchase&) = delete;
    IAPPurchase& operator=(const IAPPurchase&) = delete;
};

// Replaces *field by a copy of text (null clears it).
void IAP_SetText(char** field, const char* text);

// The five texts of other, absent ones included.
void IAPProduct_Assign(IAPProduct* product, const IAPProduct* other);
// String members, keys compared without case: "productId" (the id),
// "title", "price", "description", "type".
void IAPProduct_FromJSON(IAPProduct* product, json_object* object);
// "id", "title", "description" when strings; "price" a string, or a number
// as "%.2f"; "type" a string, else "itemType" a string.
void IAPProduct_FromMap(IAPProduct* product, int map);
// Clears the map, then "id" (always), "title", "description", "price",
// "type" (when known) and "verified" (1 or 0).
void IAPProduct_ToMap(const IAPProduct* product, int map);

void IAPPurchase_Assign(IAPPurchase* purchase, const IAPPurchase* other);
// Members with a value, keys compared without case: "orderId", "productId",
// "purchaseToken", "developerPayload", "receipt" texts; "purchaseState",
// "response" integers; "purchaseTime" a 64-bit integer. Returns the member
// "purchaseIndex" as an integer, -1 when absent.
int IAPPurchase_FromJSON(IAPPurchase* purchase, json_object* object);
// Clears the map, then "product", "order", "receipt", "payload", "token"
// (strings, empty when absent) and "status", "time", "response".
void IAPPurchase_ToMap(const IAPPurchase* purchase, int map);
