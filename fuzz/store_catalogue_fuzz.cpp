// A store catalogue: parsed, each product looked up by its id, and every
// text written out as the store's reply texts write it.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzTarget.h"
#include "host/PurchaseController.h"
#include "host/StoreCatalogue.h"

LC_FUZZ_TARGET(store_catalogue)
{
    StoreCatalogue catalogue;
    std::string what;
    if (!StoreCatalogue_Parse((const char*)data, size, &catalogue, &what)) {
        // A refusal says why and keeps nothing.
        if (what.empty() || !catalogue.products.empty()) abort();
        return 0;
    }
    std::string out;
    for (const StoreCatalogueProduct& product : catalogue.products) {
        if (StoreCatalogue_Find(&catalogue, product.id) == nullptr) abort();
        for (const std::string* text : {&product.id, &product.title, &product.description, &product.price})
            Store_AppendJSONText(&out, text->c_str());
    }
    return 0;
}
