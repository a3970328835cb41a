// TXTR: page images to the graphics layer.
#include "load/Texture_Load.h"

#include <cstring>

#include "core/Console.h"
#include "core/MemoryManager.h"
#include "data/ChunkReader.h"
#include "data/GameHeader.h"
#include "data/GameImage.h"
#include "data/TPAG.h"
#include "gpu/Graphics_Texture.h"
#include "load/Runner_Form.h"

// Loads the texture pages in record order: each 8-byte record gives flags and an image offset, the
// image goes to the graphics layer, and the id that comes back is kept at the record's index. A
// PNG is measured first, so its exact length is passed on; other data is bounded by the chunk's
// end. Last, the page entries are rewritten in place from record index to texture id, so they must
// be loaded before TXTR_Load runs and must not be rewritten twice.
int TXTR_Count;
int32_t* TXTR_TextureIds;

void TXTR_Free()
{
    for (int i = 0; i < TXTR_Count; i++) {
        // A negative id stands for no texture, so there is nothing to free.
        if (TXTR_TextureIds[i] >= 0) GR_Texture_Free(TXTR_TextureIds[i]);
    }
    MemoryManager_Free(TXTR_TextureIds);
    TXTR_TextureIds = nullptr;
    TXTR_Count = 0;
}

static uint32_t ReadBigU32(const uint8_t* p) { return (uint32_t)p[0] << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The length of the PNG at data (its chunks walked from the signature to
// IEND, at most bound bytes), with a header whose sides are 1..8192; 0 (and
// the page reported) when it is damaged or runs past the bound.
static uint32_t CheckedPNGLength(const FormChunk* chunk, uint32_t page, const uint8_t* data, uint32_t bound)
{
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // 33 bytes cover the signature and the whole IHDR chunk, which keeps the fixed offsets read
    // below inside the data.
    if (bound < 8 + 25 || memcmp(data, SIGNATURE, 8) != 0 || memcmp(data + 12, "IHDR", 4) != 0 ||
        ReadBigU32(data + 8) != 13) {
        Form_Fail(chunk, "texture page %u: its PNG has no readable header", page);
        return 0;
    }
    uint32_t width = ReadBigU32(data + 16), height = ReadBigU32(data + 20);
    if (width < 1 || height < 1 || width > 8192 || height > 8192) {
        Form_Fail(chunk, "texture page %u: its PNG declares a size of %u x %u", page, width, height);
        return 0;
    }
    uint64_t at = 8;
    // A PNG chunk takes 12 bytes (length, tag, checksum) besides its payload: IHDR with 13 moves
    // at from 8 to 33. The sum is 64-bit, so a huge length cannot wrap round and pass the bound.
    while (at + 12 <= bound) {
        uint64_t length = ReadBigU32(data + at);
        bool end = memcmp(data + at + 4, "IEND", 4) == 0;
        at += 12 + length;
        if (at > bound) break;
        if (end) return (uint32_t)at;
    }
    Form_Fail(chunk, "texture page %u: its PNG of %u x %u runs past the end of the chunk", page, width, height);
    return 0;
}

bool TXTR_Load(const FormChunk* chunk)
{
    ChunkReader reader = {chunk};
    uint32_t count;
    const uint32_t* records;
    if (!reader.Table(0, &count, &records, "texture table")) return false;
    TXTR_Free();
    TXTR_TextureIds = (int32_t*)MemoryManager_Alloc(sizeof(int32_t) * (count + 1), __FILE__, __LINE__, true);
    for (uint32_t i = 0; i < count; i++) {
        if (!reader.Record(records[i], 8, "texture record")) return false;
        const uint8_t* record = chunk->base + records[i];
        uint32_t flags = Form_ReadU32(record);
        uint32_t image = Form_ReadU32(record + 4);
        // An image lies in the chunk and is bounded by its end.
        uint64_t chunkEnd = (uint64_t)(chunk->data - chunk->base) + chunk->size;
        if (image != 0 && (image < (uint64_t)(chunk->data - chunk->base) || image >= chunkEnd)) {
            return Form_Fail(chunk, "texture page %u: its image at offset %u lies outside the chunk", i, image);
        }
        const uint8_t* data = image ? chunk->base + image : nullptr;
        uint32_t bound = image ? (uint32_t)(chunkEnd - image) : 0;
        if (data && bound >= 4 && data[0] == 0x89 && memcmp(data + 1, "PNG", 3) == 0) {
            bound = CheckedPNGLength(chunk, i, data, bound);
            if (bound == 0) return false;
        }
        // Offset 0 means no image: null and 0 are passed on, and the slot is still filled, so ids
        // stay in step with record indices.
        TXTR_TextureIds[i] = GR_Texture_CreateFromData(data, bound, (int)(flags & 1));
        // Counted only once the id is stored, so after a failure at record i TXTR_Free visits just
        // the slots 0 to i - 1.
        TXTR_Count = (int)i + 1;
    }
    for (int i = 0; i < GameData_TPageCount; i++) {
        TPageEntry* entry = TPageEntry_Get(i);
        if (entry->texture >= 0 && entry->texture < (int)count) {
            entry->texture = (int16_t)TXTR_TextureIds[entry->texture];
        } else {
            dbg_csol->Output("what!!!!\n");
        }
    }
    return true;
}
