// The local store's catalogue: see the header.
#include "platform/StoreCatalogue.h"

#include <json-c/json.h>

#include <climits>

// Turns a JSON text into a StoreCatalogue: two store-wide switches and a list of products.
// StoreCatalogue_Parse is strict about the text as a whole but lenient inside it, where Text, Flag
// and Integer replace a missing or mistyped member with a default. All values are copied, so the
// JSON tree is gone when it returns. StoreCatalogue_Find then searches the result by id.
const char STORE_CATALOGUE_FILE[] = "store_catalogue.json";

static std::string Text(json_object* object, const char* key)
{
    json_object* member = nullptr;
    if (!json_object_object_get_ex(object, key, &member) || !json_object_is_type(member, json_type_string)) return "";
    // Built with the stored length, so a string with a zero byte inside is kept whole.
    return std::string(json_object_get_string(member), (size_t)json_object_get_string_len(member));
}

// Only a JSON true or false counts; 1 or "true" gives the default.
static bool Flag(json_object* object, const char* key, bool otherwise)
{
    json_object* member = nullptr;
    if (!json_object_object_get_ex(object, key, &member) || !json_object_is_type(member, json_type_boolean))
        return otherwise;
    return json_object_get_boolean(member) != 0;
}

static int Integer(json_object* object, const char* key)
{
    json_object* member = nullptr;
    if (!json_object_object_get_ex(object, key, &member)) return 0;
    if (!json_object_is_type(member, json_type_int) && !json_object_is_type(member, json_type_double)) return 0;
    // Read as 64 bits so the range can be tested before narrowing: 3000000000 gives 0 rather than
    // a wrapped number. A fraction is cut off, 2.9 giving 2.
    int64_t value = json_object_get_int64(member);
    if (value < INT_MIN || value > INT_MAX) return 0;
    return (int)value;
}

bool StoreCatalogue_Parse(const char* text, size_t length, StoreCatalogue* catalogue, std::string* what)
{
    *catalogue = StoreCatalogue();
    // The parser takes its length as an int, so a longer text has to be refused before the cast
    // below.
    if (length > INT_MAX) {
        *what = "the catalogue is too large";
        return false;
    }
    json_tokener* tokener = json_tokener_new();
    if (tokener == nullptr) {
        *what = "no memory";
        return false;
    }
    json_object* root = json_tokener_parse_ex(tokener, text, (int)length);
    json_tokener_error error = json_tokener_get_error(tokener);
    // The error and the end position belong to the tokener and must be read before it is freed.
    size_t used = json_tokener_get_parse_end(tokener);
    json_tokener_free(tokener);
    if (root == nullptr || error != json_tokener_success) {
        *what = json_tokener_error_desc(error);
        json_object_put(root);
        return false;
    }
    // Only blanks may follow the object.
    while (used < length && (text[used] == ' ' || text[used] == '\n' || text[used] == '\r' || text[used] == '\t')) used++;
    if (used < length || !json_object_is_type(root, json_type_object)) {
        *what = used < length ? "text after the object" : "not a JSON object";
        json_object_put(root);
        return false;
    }
    catalogue->paymentsAllowed = Flag(root, "payments", true);
    catalogue->restoreFails = Flag(root, "restore_fails", false);
    json_object* products = nullptr;
    // A missing list, or one that is no array, leaves no products and still counts as success.
    if (json_object_object_get_ex(root, "products", &products) && json_object_is_type(products, json_type_array)) {
        size_t count = json_object_array_length(products);
        for (size_t i = 0; i < count; i++) {
            json_object* entry = json_object_array_get_idx(products, i);
            if (!json_object_is_type(entry, json_type_object)) continue;
            json_object* id = nullptr;
            // A product without a string id is skipped, because Text would otherwise turn it into
            // one with an empty id.
            if (!json_object_object_get_ex(entry, "id", &id) || !json_object_is_type(id, json_type_string)) continue;
            StoreCatalogueProduct product;
            product.id = Text(entry, "id");
            product.title = Text(entry, "title");
            product.description = Text(entry, "description");
            product.price = Text(entry, "price");
            product.consumable = Flag(entry, "consumable", true);
            product.owned = Flag(entry, "owned", false);
            product.error = Integer(entry, "error");
            catalogue->products.push_back(product);
        }
    }
    json_object_put(root);
    return true;
}

// With duplicate ids the first one wins. The pointer leads into the catalogue's vector and ends
// when that is parsed again or changed.
const StoreCatalogueProduct* StoreCatalogue_Find(const StoreCatalogue* catalogue, const std::string& id)
{
    for (const StoreCatalogueProduct& product : catalogue->products) {
        if (product.id == id) return &product;
    }
    return nullptr;
}
