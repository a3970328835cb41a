// A store catalogue: parsed, and each product found again by its id.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzTarget.h"
#include "platform/StoreCatalogue.h"

LC_FUZZ_TARGET(store_catalogue)
{
    StoreCatalogue catalogue;
    std::string what;
    if (!StoreCatalogue_Parse((const char*)data, size, &catalogue, &what)) {
        // A refusal says why and keeps nothing.
        if (what.empty() || !catalogue.products.empty()) abort();
        return 0;
    }
    for (const StoreCatalogueProduct& product : catalogue.products) {
        const StoreCatalogueProduct* found = StoreCatalogue_Find(&catalogue, product.id);
        if (found == nullptr || found->id != product.id) abort();
    }
    return 0;
}
