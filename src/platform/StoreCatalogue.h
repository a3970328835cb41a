// The local store's catalogue: the products a game can buy, read from the
// JSON file "store_catalogue.json" beside the game (the save area's copy
// first, else the bundle's). The local store (PurchaseController) answers
// loads, purchases, restores and consumes from it as a store's test
// environment would. Format (every member but "id" optional):
//
//   { "payments": true,            false: payments are not allowed here
//     "restore_fails": false,      true: restoring ends with a failure
//     "products": [
//       { "id": "coins", "title": "100 coins", "description": "...",
//         "price": "$0.99",
//         "consumable": true,      false: restorable once bought
//         "owned": false,          bought before this run (restorable)
//         "error": 2 } ] }         a purchase fails with this store error
//                                  code (2 cancelled, 5 not allowed, other
//                                  codes a failure)
//
// A product without a string "id" is skipped; texts of other kinds are
// read as empty. Plain data, no state of its own: any thread.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct StoreCatalogueProduct {
    std::string id, title, description, price;
    bool consumable = true;
    bool owned = false;
    int error = 0;  // 0: purchases succeed
};

struct StoreCatalogue {
    bool paymentsAllowed = true;
    bool restoreFails = false;
    std::vector<StoreCatalogueProduct> products;
};

extern const char STORE_CATALOGUE_FILE[];

// Parses the text; false, with what, when it is not a JSON object (the
// catalogue is then left empty).
bool StoreCatalogue_Parse(const char* text, size_t length, StoreCatalogue* catalogue, std::string* what);
// The product with that id, or null.
const StoreCatalogueProduct* StoreCatalogue_Find(const StoreCatalogue* catalogue, const std::string& id);
