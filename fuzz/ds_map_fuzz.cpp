// The map text forms (no legacy switch: the form bit is ignored). The old
// text form appends entries without looking for an equal key, and reading the
// written form adds them, keeping the first: the texts may differ.
#include "core/CDS_Map.h"
#include "fuzz/DSTextForm.h"

LC_FUZZ_TARGET(ds_map)
{
    return Fuzz_DSTextForm<CDS_Map>(data, size,
                                    [](CDS_Map* map, const char* text, bool) { return map->ReadFromString(text) != 0; }, false);
}
