// TPAG and TXTR: page entries in place, page images to the graphics layer.
#include "data/TPageEntry.h"

#include "core/Console.h"
#include "core/MemoryManager.h"
#include "data/Background.h"
#include "data/GameData.h"
#include "data/GameHeader.h"
#include "data/GameOptions.h"
#include "data/Sprite.h"
#include "load/Runner_Form.h"

int TXTR_Count;
int32_t* TXTR_TextureIds;

void TXTR_Free()
{
    MemoryManager_Free(TXTR_TextureIds);
    TXTR_TextureIds = nullptr;
    TXTR_Count = 0;
}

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
        // An image is bounded by the bytes after its own offset.
        if (image != 0 && !reader.Record(image, 1, "texture image")) return false;
        const uint8_t* data = image ? chunk->base + image : nullptr;
        uint32_t bound = image ? chunk->baseSize - image : 0;
        TXTR_TextureIds[i] = FormHooks.createTexture ? FormHooks.createTexture(data, bound, (int)(flags & 1)) : -1;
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

int InitGraphics()
{
    if (Option_IsSet(OPTION_DISPLAY_MODE) && FormHooks.displaySetAll) FormHooks.displaySetAll();
    dbg_csol->Output("GR_D3D_Init()\n");
    if (FormHooks.graphicsInit &&
        !FormHooks.graphicsInit(GameHeader.windowWidth, GameHeader.windowHeight, GameHeader.infoFlags)) {
        return 0;
    }
    // The resource tables are still empty at start-up; their textures are
    // made as the chunks load.
    dbg_csol->Output("Background_InitTextures()\n");
    Background_InitTextures();
    dbg_csol->Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    dbg_csol->Output("Font_InitTextures()\n");
    return 1;
}
