// The map text form (it has no legacy switch: the form bit is ignored).
#include "core/CDS_Map.h"
#include "fuzz/DSTextForm.h"

LC_FUZZ_TARGET(ds_map)
{
    return Fuzz_DSTextForm<CDS_Map>(data, size,
                                    [](CDS_Map* map, const char* text, bool) { return map->ReadFromString(text) != 0; });
}
