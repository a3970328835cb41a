// The in-app purchase built-ins: see the header.
#include "platform/Function_IAP.h"

#include <cstring>
#include <string>

#include "core/Builtin.h"
#include "core/CDS_List.h"
#include "core/CDS_Map.h"
#include "core/Console.h"
#include "core/DS_Core.h"
#include "core/DS_Native.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/RValue_Convert.h"
#include "io/Function_JSON.h"
#include "platform/IAP.h"
#include "platform/IAPProduct.h"

// The text form of a value, for log lines.
static std::string TextForm(const RValue* value)
{
    char* text = RValue_NewAppendedText(value);
    // The text is copied before its block is freed, so the returned string stands on its own; a
    // null text becomes an empty one.
    std::string form = text != nullptr ? text : "";
    MEMORY_FREE(text);
    return form;
}

// The list holds ds_map handles as numbers, and each usable one fills a product of its own. An
// unknown list adds nothing.
static void AddProductsFromList(int list)
{
    CDS_List* source = g_DSListTable.Get(list);
    if (source == nullptr) return;
    for (int i = 0; i < source->Size(); i++) {
        const RValue* element = &source->items[i];
        // The comparison is negated so that NaN is skipped along with negative numbers. Testing
        // before IAP_AddProduct means a bad element takes up no product.
        if (RValue_Kind(element) != KIND_REAL || !(element->val >= 0)) continue;
        int product = IAP_AddProduct();
        if (product >= 0) IAPProduct_FromMap(IAP_GetProduct(product), Builtin_RealToInt32(element->val));
    }
}

// Expects an object whose keys are product ids and whose values are nested objects. For {"gem":
// {...}} one product gets the id "gem" and is then filled from the nested map.
static void AddProductsFromJSON(RValue* text)
{
    RValue decoded = {};
    decoded.kind = KIND_REAL;
    F_JsonDecode(&decoded, nullptr, nullptr, 1, text);
    // A result that is not a number gives -1. The handle is read out before the value is released.
    int handle = RValue_Kind(&decoded) == KIND_REAL ? Builtin_RealToInt32(decoded.val) : -1;
    RValue_Release(&decoded);
    CDS_Map* map = DS_GetMap(handle);
    if (map == nullptr) return;
    for (RValue* key = map->FindFirst(); key != nullptr; key = map->FindNext(key)) {
        int product = IAP_AddProduct();
        // A negative number means no product could be added; the walk goes on with the next key.
        if (product < 0) continue;
        if (RValue_Kind(key) == KIND_STRING && key->pRefString != nullptr)
            IAP_SetText(&IAP_GetProduct(product)->id, key->pRefString->text != nullptr ? key->pRefString->text : "");
        // The product exists by now, so an entry whose value is not a map handle still leaves a
        // product that has just its id.
        const MapEntry* entry = map->Find(key);
        if (entry != nullptr && RValue_Kind(&entry->value) == KIND_REAL && entry->value.val >= 0)
            IAPProduct_FromMap(IAP_GetProduct(product), Builtin_RealToInt32(entry->value.val));
    }
    // The decoded map served only this call, so it is emptied and destroyed once its last key has
    // been visited.
    map->Clear();
    DS_MapDestroy(handle);
}

// A number is taken as a ds_list and a string as JSON. Any other kind adds no products, but the
// activate request still goes out. Products are added before the dispatch, so they are in the
// table when the request is sent.
static BUILTIN(F_IAP_Activate)
{
    if (argc < 1) return;
    if (RValue_Kind(&args[0]) == KIND_REAL) AddProductsFromList(Builtin_RealToInt32(args[0].val));
    else if (RValue_Kind(&args[0]) == KIND_STRING) AddProductsFromJSON(&args[0]);
    // Each entry is a name, a number and a text; a null text marks the number as the value.
    const IAPMapEntry request[] = {{"type", STORE_REQUEST_ACTIVATE, nullptr}};
    IAP_Dispatch(IAP_CreateMap(1, request));
}

static BUILTIN(F_IAP_Status) { RValue_SetReal(result, IAP_GetStoreState()); }

// Gives the script the slot of the new purchase record, or -1 when the product is unknown or no
// slot is to be had. The same slot travels in the request as "purchaseIndex", which ties the
// request to its record.
static BUILTIN(F_IAP_Acquire)
{
    RValue_SetReal(result, -1);
    int product = IAP_FindProduct(&args[0]);
    if (product < 0) {
        dbg_csol->Output("BILLING(R): Error, product %s does not exist\n", TextForm(&args[0]).c_str());
        return;
    }
    const char* payload = TNGetString(args, 1);
    int slot = IAP_AllocPurchase();
    if (slot < 0) return;
    const char* id = IAP_GetProduct(product)->id != nullptr ? IAP_GetProduct(product)->id : "";
    // The record gets its product id before the dispatch, so it can already be matched by id while
    // the request is under way.
    IAP_SetText(&IAP_GetPurchase(slot)->productId, id);
    const IAPMapEntry request[] = {
        {"type", STORE_REQUEST_PURCHASE, nullptr},
        {"product", 0, id},
        {"payload", 0, payload != nullptr ? payload : ""},
        {"purchaseIndex", (double)slot, nullptr},
    };
    IAP_Dispatch(IAP_CreateMap(4, request));
    RValue_SetReal(result, slot);
}

// Only sends the request; the purchase records are not changed here.
static BUILTIN(F_IAP_Consume)
{
    int product = IAP_FindProduct(&args[0]);
    if (product < 0) {
        dbg_csol->Output("BILLING(R): Error, product %d does not exist\n", product);
        return;
    }
    const IAPMapEntry request[] = {
        {"type", STORE_REQUEST_CONSUME, nullptr},
        {"product", 0, IAP_GetProduct(product)->id != nullptr ? IAP_GetProduct(product)->id : ""},
    };
    IAP_Dispatch(IAP_CreateMap(2, request));
}

static BUILTIN(F_IAP_RestoreAll)
{
    const IAPMapEntry request[] = {{"type", STORE_REQUEST_RESTORE, nullptr}};
    IAP_Dispatch(IAP_CreateMap(1, request));
}

static BUILTIN(F_IAP_IsPurchased)
{
    RValue_SetReal(result, 0);
    const char* id = TNGetString(args, 0);
    if (id == nullptr) return;
    // A product can have several records, so the search goes on past one that matches the id but
    // is not in the purchased state.
    for (int i = 0; i < IAP_GetPurchaseCount(); i++) {
        const IAPPurchase* record = IAP_GetPurchase(i);
        if (record != nullptr && record->productId != nullptr && strcmp(record->productId, id) == 0 &&
            record->purchaseState == IAP_PURCHASED) {
            RValue_SetReal(result, 1);
            return;
        }
    }
}

static BUILTIN(F_IAP_EnumerateProducts)
{
    CDS_List* list = g_DSListTable.Get(TNGetInt32(args, 0));
    if (list == nullptr) {
        DS_ReportBadHandle();
        return;
    }
    // Ids are appended to whatever the list already holds; it is not emptied first. A product
    // without an id adds an empty string, so the number of added elements equals the product
    // count.
    for (int i = 0; i < IAP_GetProductCount(); i++) {
        RValue id = {};
        id.kind = KIND_UNDEFINED;
        RValue_SetString(&id, IAP_GetProduct(i)->id != nullptr ? IAP_GetProduct(i)->id : "");
        list->Add(&id);
        RValue_Release(&id);
    }
}

// Answers 1 as soon as the product is known. For an unverified product the store is asked for
// details, but the map is filled at once from the record as it stands, so a 1 does not mean that
// the details are confirmed.
static BUILTIN(F_IAP_ProductDetails)
{
    RValue_SetReal(result, 0);
    int product = IAP_FindProduct(&args[0]);
    if (product < 0) return;
    int map = TNGetInt32(args, 1);
    if (!IAP_GetProduct(product)->verified) {
        const IAPMapEntry request[] = {
            {"type", STORE_REQUEST_DETAILS, nullptr},
            {"product", 0, IAP_GetProduct(product)->id != nullptr ? IAP_GetProduct(product)->id : ""},
        };
        IAP_Dispatch(IAP_CreateMap(2, request));
    }
    IAPProduct_ToMap(IAP_GetProduct(product), map);
    RValue_SetReal(result, 1);
}

// A string is looked up as an order id, where the first match wins; anything else is converted to
// a number and used as a slot.
static BUILTIN(F_IAP_PurchaseDetails)
{
    RValue_SetReal(result, 0);
    int slot = -1;
    if (RValue_Kind(&args[0]) == KIND_STRING) {
        const char* order = args[0].pRefString != nullptr && args[0].pRefString->text != nullptr ? args[0].pRefString->text : "";
        for (int i = 0; i < IAP_GetPurchaseCount() && slot < 0; i++) {
            const IAPPurchase* record = IAP_GetPurchase(i);
            if (record != nullptr && record->orderId != nullptr && strcmp(record->orderId, order) == 0) slot = i;
        }
    } else {
        double index = RValue_ToReal(&args[0]);
        // The range is tested on the double, before the cast, because casting NaN or a number
        // outside the int range is undefined. With 3 purchases, 2.7 gives slot 2, while 3 and -0.5
        // give none.
        if (index >= 0 && index < IAP_GetPurchaseCount()) slot = (int)index;
    }
    if (slot < 0 || IAP_GetPurchase(slot) == nullptr) return;
    IAPPurchase_ToMap(IAP_GetPurchase(slot), TNGetInt32(args, 1));
    RValue_SetReal(result, 1);
}

static BUILTIN(F_IAP_Deprecated) { Error_Show("IAP routine has been deprecated", 1); }

// Both status names share one body, and the last five names are kept only to report that they are
// deprecated.
static const BuiltinTableEntry IAP_FUNCTIONS[] = {
    {"iap_activate", F_IAP_Activate, 1},
    {"iap_status", F_IAP_Status, 0},
    {"iap_store_status", F_IAP_Status, 0},
    {"iap_acquire", F_IAP_Acquire, 2},
    {"iap_consume", F_IAP_Consume, 1},
    {"iap_restore_all", F_IAP_RestoreAll, 0},
    {"iap_is_purchased", F_IAP_IsPurchased, 1},
    {"iap_enumerate_products", F_IAP_EnumerateProducts, 1},
    {"iap_product_details", F_IAP_ProductDetails, 2},
    {"iap_purchase_details", F_IAP_PurchaseDetails, 2},
    {"iap_event_queue", F_IAP_Deprecated, 0},
    {"iap_product_status", F_IAP_Deprecated, 1},
    {"iap_is_downloaded", F_IAP_Deprecated, 1},
    {"iap_product_files", F_IAP_Deprecated, 2},
    {"iap_files_purchased", F_IAP_Deprecated, 0},
};

void InitIAPFunctions()
{
    // Runs before the registration, so the store state is set up by the time a script can call an
    // iap_* name.
    IAP_Init();
    Code_Function_AddTable(IAP_FUNCTIONS, (int)(sizeof IAP_FUNCTIONS / sizeof IAP_FUNCTIONS[0]), 0);
}
