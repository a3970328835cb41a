// In-app purchase records: see the header.
#include "platform/IAPProduct.h"

#include <json-c/json.h>
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/CDS_Map.h"
#include "core/DS_Native.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"

// Holds the product and purchase records and moves their data between the store's JSON objects,
// script maps and other records. Each text is the record's own heap copy, and every later change
// to one, up to the freeing in the destructors, goes through IAP_SetText. The readers overwrite
// only fields for which they find a usable value, so a partial source merges into what the record
// already holds. The map writers clear their target first, so no key from an earlier use remains.
IAPProduct::IAPProduct() : id(nullptr), title(nullptr), description(nullptr), price(nullptr), type(nullptr), verified(0)
{
}

// A null text makes IAP_SetText free the old copy. A text field added to the record needs a line
// here, or its copy leaks.
IAPProduct::~IAPProduct()
{
    IAP_SetText(&id, nullptr);
    IAP_SetText(&title, nullptr);
    IAP_SetText(&description, nullptr);
    IAP_SetText(&price, nullptr);
    IAP_SetText(&type, nullptr);
}

// The state starts at -2 because 0 already means purchased: a record that no reply has filled in
// must not read as a success.
IAPPurchase::IAPPurchase()
    : orderId(nullptr),
      productId(nullptr),
      receipt(nullptr),
      purchaseToken(nullptr),
      developerPayload(nullptr),
      response(0),
      purchaseTime(0),
      purchaseState(IAP_PURCHASE_NONE)
{
}

IAPPurchase::~IAPPurchase()
{
    IAP_SetText(&orderId, nullptr);
    IAP_SetText(&productId, nullptr);
    IAP_SetText(&receipt, nullptr);
    IAP_SetText(&purchaseToken, nullptr);
    IAP_SetText(&developerPayload, nullptr);
}

// The field must hold null or a block from MEMORY_ALLOC, since its old pointer is handed to
// MEMORY_FREE; this is why the constructors null every text.
void IAP_SetText(char** field, const char* text)
{
    // Assigning a record to itself ends here for each text, as does clearing a null field.
    if (*field == text) return;
    char* copy = nullptr;
    if (text != nullptr) {
        size_t length = strlen(text);
        // Copying before the old block is freed lets text point into the middle of the current
        // value. The extra byte holds the terminator, so "abc" takes 4.
        copy = (char*)MEMORY_ALLOC(length + 1);
        memcpy(copy, text, length + 1);
    }
    MEMORY_FREE(*field);
    *field = copy;
}

// The target keeps its own verified flag. A text that is null in other clears the target's.
void IAPProduct_Assign(IAPProduct* product, const IAPProduct* other)
{
    IAP_SetText(&product->id, other->id);
    IAP_SetText(&product->title, other->title);
    IAP_SetText(&product->description, other->description);
    IAP_SetText(&product->price, other->price);
    IAP_SetText(&product->type, other->type);
}

void IAPProduct_FromJSON(IAPProduct* product, json_object* object)
{
    if (!json_object_is_type(object, json_type_object)) return;
    json_object_object_foreach(object, key, value)
    {
        // A JSON null or a number is skipped, so the field keeps its earlier text.
        if (!json_object_is_type(value, json_type_string)) continue;
        const char* text = json_object_get_string(value);
        if (strcasecmp(key, "productId") == 0) IAP_SetText(&product->id, text);
        else if (strcasecmp(key, "title") == 0) IAP_SetText(&product->title, text);
        else if (strcasecmp(key, "price") == 0) IAP_SetText(&product->price, text);
        else if (strcasecmp(key, "description") == 0) IAP_SetText(&product->description, text);
        else if (strcasecmp(key, "type") == 0) IAP_SetText(&product->type, text);
    }
}

// The value under a string key, or null.
static const RValue* FindValue(const CDS_Map* map, const char* key)
{
    RValue name;
    name.v64 = 0;
    name.flags = 0;
    name.kind = KIND_UNDEFINED;
    RValue_SetString(&name, key);
    const MapEntry* entry = map->Find(&name);
    RValue_Release(&name);
    // The pointer leads into the map's own entry, so use it before the map changes.
    return entry != nullptr ? &entry->value : nullptr;
}

// The text of a string value, or null for any other value.
static const char* StringOf(const RValue* value)
{
    if (value == nullptr || RValue_Kind(value) != KIND_STRING) return nullptr;
    // An empty string gives "" rather than null, so callers can tell it from a missing value and
    // do store it.
    return value->pRefString != nullptr && value->pRefString->text != nullptr ? value->pRefString->text : "";
}

void IAPProduct_FromMap(IAPProduct* product, int map)
{
    const CDS_Map* source = DS_GetMap(map);
    if (source == nullptr) return;
    if (const char* text = StringOf(FindValue(source, "id"))) IAP_SetText(&product->id, text);
    if (const char* text = StringOf(FindValue(source, "title"))) IAP_SetText(&product->title, text);
    if (const char* text = StringOf(FindValue(source, "description"))) IAP_SetText(&product->description, text);
    const RValue* price = FindValue(source, "price");
    if (const char* text = StringOf(price)) {
        IAP_SetText(&product->price, text);
    } else if (price != nullptr && RValue_Kind(price) == KIND_REAL) {
        // Room for the largest double: a sign, 309 digits, the point, two decimals and the
        // terminator make 314. A price of 4.5 becomes "4.50".
        char number[400];
        snprintf(number, sizeof number, "%.2f", price->val);
        IAP_SetText(&product->price, number);
    }
    const char* type = StringOf(FindValue(source, "type"));
    // Reached only when "type" is not a string; an empty "type" string still wins over "itemType".
    if (type == nullptr) type = StringOf(FindValue(source, "itemType"));
    if (type != nullptr) IAP_SetText(&product->type, type);
}

void IAPProduct_ToMap(const IAPProduct* product, int map)
{
    CDS_Map* target = DS_GetMap(map);
    if (target == nullptr) return;
    target->Clear();
    DS_MapAddString(map, "id", product->id != nullptr ? product->id : "");
    if (product->title != nullptr) DS_MapAddString(map, "title", product->title);
    if (product->description != nullptr) DS_MapAddString(map, "description", product->description);
    if (product->price != nullptr) DS_MapAddString(map, "price", product->price);
    if (product->type != nullptr) DS_MapAddString(map, "type", product->type);
    DS_MapAddReal(map, "verified", product->verified ? 1 : 0);
}

void IAPPurchase_Assign(IAPPurchase* purchase, const IAPPurchase* other)
{
    IAP_SetText(&purchase->orderId, other->orderId);
    IAP_SetText(&purchase->productId, other->productId);
    IAP_SetText(&purchase->receipt, other->receipt);
    IAP_SetText(&purchase->purchaseToken, other->purchaseToken);
    IAP_SetText(&purchase->developerPayload, other->developerPayload);
    purchase->response = other->response;
    purchase->purchaseTime = other->purchaseTime;
    purchase->purchaseState = other->purchaseState;
}

// Unlike in the product reader, text members need not be strings: json-c gives other values as
// their JSON text, so a receipt that is an object is kept serialised.
int IAPPurchase_FromJSON(IAPPurchase* purchase, json_object* object)
{
    int index = -1;
    if (!json_object_is_type(object, json_type_object)) return index;
    json_object_object_foreach(object, key, value)
    {
        // A JSON null leaves the field as it was instead of clearing it.
        if (value == nullptr) continue;
        // Numbers may come quoted (a failed purchase's state): json-c reads both.
        if (strcasecmp(key, "orderId") == 0) IAP_SetText(&purchase->orderId, json_object_get_string(value));
        else if (strcasecmp(key, "productId") == 0) IAP_SetText(&purchase->productId, json_object_get_string(value));
        else if (strcasecmp(key, "purchaseToken") == 0)
            IAP_SetText(&purchase->purchaseToken, json_object_get_string(value));
        else if (strcasecmp(key, "developerPayload") == 0)
            IAP_SetText(&purchase->developerPayload, json_object_get_string(value));
        else if (strcasecmp(key, "receipt") == 0) IAP_SetText(&purchase->receipt, json_object_get_string(value));
        else if (strcasecmp(key, "purchaseState") == 0) purchase->purchaseState = json_object_get_int(value);
        else if (strcasecmp(key, "response") == 0) purchase->response = json_object_get_int(value);
        else if (strcasecmp(key, "purchaseTime") == 0) purchase->purchaseTime = json_object_get_int64(value);
        else if (strcmp(key, "purchaseIndex") == 0) index = json_object_get_int(value);
    }
    return index;
}

void IAPPurchase_ToMap(const IAPPurchase* purchase, int map)
{
    CDS_Map* target = DS_GetMap(map);
    if (target == nullptr) return;
    target->Clear();
    // Absent texts become "", so every key is present, unlike in the product map.
    auto text = [](const char* value) { return value != nullptr ? value : ""; };
    DS_MapAddString(map, "product", text(purchase->productId));
    DS_MapAddString(map, "order", text(purchase->orderId));
    DS_MapAddString(map, "receipt", text(purchase->receipt));
    DS_MapAddString(map, "payload", text(purchase->developerPayload));
    DS_MapAddString(map, "token", text(purchase->purchaseToken));
    DS_MapAddReal(map, "status", purchase->purchaseState);
    // Map numbers are doubles, exact for whole values up to 2^53.
    DS_MapAddReal(map, "time", (double)purchase->purchaseTime);
    DS_MapAddReal(map, "response", purchase->response);
}
