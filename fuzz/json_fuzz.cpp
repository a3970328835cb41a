// A JSON text decoded into a new map (with nested maps and lists), encoded
// again, then destroyed.
#include "core/CDS_Map.h"
#include "core/MemoryManager.h"
#include "fuzz/FuzzTarget.h"
#include "io/JSON.h"

LC_FUZZ_TARGET(json)
{
    std::string text = Fuzz_Text(data, size);
    int map = JSON_DecodeToMap(text.c_str(), -1);
    if (map >= 0) {
        char* encoded = nullptr;
        JSON_EncodeMap(map, &encoded);
        MEMORY_FREE(encoded);
        DS_FreeMap(map);
    }
    return 0;
}
