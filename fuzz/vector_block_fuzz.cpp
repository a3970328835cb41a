// A vector sprite data block: read into a precise sprite (bitmap items
// decoded into textures, gradients made, masks filled), its box taken, and
// every frame drawn with the fringe on (no GL: the batch only collects). A
// damaged block must be refused, never read or written outside its arrays.
#include "data/Sprite.h"
#include "data/Sprite_Vector.h"
#include "draw/Sprite_VectorDraw.h"
#include "fuzz/FuzzTarget.h"
#include "gfx/Function_Display.h"
#include "gfx/VectorBitmap.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/VertexBatch.h"

LC_FUZZ_TARGET(vector_block)
{
    SpriteHooks.vectorBitmapTexture = VectorBitmap_CreateTexture;
    if (size > 0xFFFFFFFFu) return 0;
    CSprite sprite;
    sprite.vectorFromChunk = size > 0 && (data[0] & 1);
    const char* why = nullptr;
    if (sprite.LoadVectorData(data, (uint32_t)size, 3, -2, &why)) {
        sprite.kind = SPRITE_VECTOR;
        sprite.ComputeBoundingBox();
        Display_Switches().vectorAntialias = 1;
        int frames = sprite.frameCount < 4 ? sprite.frameCount : 4;
        for (int f = -1; f < frames; f++) {
            Sprite_DrawVector(&sprite, f, 0xFFFFFF, 1, 2, 10, 20, 1.5f, -2, 30, 0.5f);
            VertexBatch_Reset();
        }
        Display_Switches().vectorAntialias = 0;
    }
    sprite.Clear();
    GR_Texture_FreeAll();
    return 0;
}
