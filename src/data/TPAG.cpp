// The TPAG chunk: see the header.
#include "data/TPAG.h"

#include "data/ChunkReader.h"
#include "data/GameImage.h"

// Validates the whole page entry table before publishing it: the count and offsets are stored only
// once each record has passed the reader's check and the alignment test, so a failed load leaves
// the earlier table untouched and TPageEntry_Get need only check the index.
bool TPAG_Load(const FormChunk* chunk)
{
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* entries;
    if (!reader.Table(0, &count, &entries, "page entry table")) return false;
    for (uint32_t i = 0; i < count; i++) {
        if (!reader.Record(entries[i], sizeof(TPageEntry), "page entry")) return false;
        if ((((uintptr_t)chunk->base + entries[i]) & 1) != 0) {
            return Form_Fail(chunk, "page entry %u at offset %u is not 2-byte aligned", i, entries[i]);
        }
    }
    GameData_TPageCount = (int)count;
    GameData_TPageOffsets = entries;
    return true;
}

TPageEntry* TPageEntry_Get(int index)
{
    if (index < 0 || index >= GameData_TPageCount || GameData_Base == nullptr) return nullptr;
    return (TPageEntry*)(GameData_Base + GameData_TPageOffsets[index]);
}
