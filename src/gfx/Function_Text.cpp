// Text, font and texture built-ins: see the header.
#include "gfx/Function_Text.h"

#include <cmath>

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/RValue_Convert.h"
#include "data/Background.h"
#include "data/GameOptions.h"
#include "data/Sprite.h"
#include "gfx/Font_Class.h"
#include "gfx/Font_Main.h"
#include "gfx/Graphics_Text.h"
#include "gpu/GPUState.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TPageEntry.h"
#include "gpu/VertexBatch.h"
#include "image/PNG.h"
#include "world/CInstance.h"

// Script-callable functions for texture values and coordinates, texture settings, and text state
// and measuring. The texture getters turn a sprite, background or font into one 64-bit value,
// which is either a texture-table index or a page entry handed out by the runner. SetPointer
// returns that value to the script, and SetUVs turns it into coordinates, so a value from a getter
// can be given back to F_TextureGetUVs. The remaining functions read their arguments and pass them
// to the GR_ layer, which keeps the current font, alignment and sampling state. Most start by
// setting the result to 0, so an early return still leaves a defined answer.
static const char* const SPRITE_MISSING = "Trying to get texture from non-existing sprite.";

static void SetPointer(RValue* result, int64_t value)
{
    // The old content is released before kind and payload are replaced; otherwise a counted value
    // held there would leak.
    RValue_Release(result);
    result->kind = KIND_PTR;
    result->v64 = value;
}

// ---- Texture values and coordinates ----

static void SetWholeUVs(RValue* result, int count)
{
    // Same layout as SetEntryUVs: left, top, right, bottom, two offsets, then two size fractions.
    // These values mean the full texture with no offset and nothing trimmed. A count of 4 passes
    // on only the corners.
    const double whole[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    RValue_SetRealArray(result, count, whole);
}

static void SetEntryUVs(RValue* result, int count, const TPageEntry* entry)
{
    int width = 0, height = 0;
    // The page's size, not the entry's: the corners are fractions of the whole page.
    GR_Texture_GetTextureSize(entry->texture, &width, &height);
    float w = (float)width, h = (float)height;
    // On a 1024 by 512 page, an entry at 256, 0 with a crop of 128 by 64 gives corners 0.25, 0,
    // 0.375, 0.125. The offsets stay in pixels. The last two compare the entry's size with its
    // full size, so 96 of 128 gives 0.75.
    const double uvs[8] = {
        (double)((float)entry->x / w),
        (double)((float)entry->y / h),
        (double)((float)(entry->x + entry->cropWidth) / w),
        (double)((float)(entry->y + entry->cropHeight) / h),
        (double)entry->xOffset,
        (double)entry->yOffset,
        (double)((float)entry->w / (float)entry->fullWidth),
        (double)((float)entry->h / (float)entry->fullHeight),
    };
    RValue_SetRealArray(result, count, uvs);
}

// Negative values and values up to the table's count are whole textures; a
// larger one must be a page entry the runner handed out, anything else is
// reported by the look-up and leaves the result alone.
static void SetUVs(RValue* result, int count, int64_t value)
{
    // With a count of 12, the values -1, 0 and 12 all take this branch and 13 goes to the look-up.
    // Indices are not checked for existence here.
    if (value < 0 || value <= GR_Texture_Count()) {
        SetWholeUVs(result, count);
        return;
    }
    TextureValue texture;
    if (!GR_Texture_FromValue(value, &texture)) return;
    // A value the look-up accepts may still carry no page entry; such a texture is treated as
    // whole.
    if (texture.entry) {
        SetEntryUVs(result, count, texture.entry);
    } else {
        SetWholeUVs(result, count);
    }
}

// The frame of the arguments' sprite: a negative image index is the
// caller's image_index rounded down. Null (reported) for a missing sprite.
static CSprite* SpriteFrame(RValue* args, CInstance* self, int* frame)
{
    int sprite = TNGetInt32(args, 0);
    *frame = TNGetInt32(args, 1);
    // An image_index of 2.7 selects frame 2. Rounding is downwards, so -0.5 gives -1, where a bare
    // cast would give 0. Without a calling instance the frame is 0.
    if (*frame < 0) *frame = self ? (int)floorf(self->imageIndex) : 0;
    CSprite* record = Sprite_Get(sprite);
    // The frame has been set by now even for a missing sprite, but callers test the returned
    // record first and then stop.
    if (record == nullptr) Error_Report(SPRITE_MISSING, 0);
    return record;
}

void F_SpriteGetTexture(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    int frame;
    CSprite* sprite = SpriteFrame(args, self, &frame);
    if (sprite == nullptr) return;
    // Tested before GetTexture, so neither kind reaches it. The result changes from the 0 set
    // above to -1, which separates an unsupported sprite from a missing one.
    if (sprite->kind == SPRITE_VECTOR || sprite->kind == SPRITE_SKELETON) {
        RValue_SetReal(result, -1);
        Error_Report(sprite->kind == SPRITE_VECTOR ? "sprite_get_texture: not supported for vector sprites"
                                                   : "sprite_get_texture: not supported for skeleton based sprites",
                     0);
        return;
    }
    SetPointer(result, sprite->GetTexture(frame));
}

void F_SpriteGetUVs(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    int frame;
    CSprite* sprite = SpriteFrame(args, self, &frame);
    if (sprite == nullptr) return;
    // Stricter than F_SpriteGetTexture: only bitmap sprites go on to the coordinates, and the
    // result stays 0 for the others.
    if (sprite->kind != SPRITE_BITMAP) {
        Error_Report("sprite_get_uvs: not supported for vector sprites", 0);
        return;
    }
    // Sprites answer all eight values; backgrounds and fonts answer only the four corners.
    SetUVs(result, 8, sprite->GetTexture(frame));
}

static const CBackground* BackgroundArg(RValue* args)
{
    int index = TNGetInt32(args, 0);
    // Existence is settled before the fetch, so a null return here always means the message was
    // already given.
    if (!Background_Exists(index)) {
        Error_Report("Trying to get texture from non-existing background.", 0);
        return nullptr;
    }
    return Background_Get(index);
}

void F_BackgroundGetTexture(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    if (const CBackground* background = BackgroundArg(args)) SetPointer(result, Background_GetTexture(background));
}

void F_BackgroundGetUVs(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    // Nothing is done on null: the result keeps the 0 set above and no second message is given.
    if (const CBackground* background = BackgroundArg(args)) SetUVs(result, 4, Background_GetTexture(background));
}

// The font's texture value: its page entry handed out, else its texture id.
static bool FontTexture(RValue* args, int64_t* value)
{
    int index = TNGetInt32(args, 0);
    if (!Font_Exists(index)) {
        Error_Report("trying to get texture from non-existing font", 0);
        return false;
    }
    // Starts as null so that the choice below falls back to the texture id unless Font_GetTexture
    // fills it in. Handing the entry out is what lets SetUVs recognise the value when it comes
    // back.
    const TPageEntry* entry = nullptr;
    int texture = Font_GetTexture(Font_Get(index), &entry);
    *value = entry ? TPageEntry_HandOut(entry) : texture;
    return true;
}

void F_FontGetTexture(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    // Left unset when FontTexture fails, so it may be used only after a true return.
    int64_t value;
    if (FontTexture(args, &value)) SetPointer(result, value);
}

void F_FontGetUVs(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    int64_t value;
    if (FontTexture(args, &value)) SetUVs(result, 4, value);
}

void F_TextureGetUVs(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    // Takes the full 64-bit value, not TextureIndex, because a handed-out entry does not have to
    // fit in 32 bits. If the look-up refuses the value, the 0 set above remains.
    SetUVs(result, 8, TNGetPtrOrInt(args, 0));
}

// ---- Texture queries and switches ----

// The value as a texture-table index (its low 32 bits).
static int TextureIndex(RValue* args, int index) { return (int)(int32_t)TNGetPtrOrInt(args, index); }

void F_TextureExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, GR_Texture_Exists(TextureIndex(args, 0)) ? 1 : 0);
}

void F_TextureGetWidth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, GR_Texture_GetWidth(TextureIndex(args, 0)));
}

void F_TextureGetHeight(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, GR_Texture_GetHeight(TextureIndex(args, 0)));
}

void F_TexturePreload(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    int index = TextureIndex(args, 0);
    // An index that does not exist is skipped silently, without a message.
    if (GR_Texture_Exists(index)) GR_Texture_Preload(index);
}

void F_TextureSetPriority(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    int index = TextureIndex(args, 0);
    GR_Texture_SetPriority(index, TNGetInt32(args, 1));
}

void F_TextureSetInterpolation(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    GR_SetTextureInterpolation(TNGetBool(args, 0));
}

void F_TextureSetInterpolationExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    int stage = TNGetInt32(args, 0);
    GR_SetTextureInterpolationExt(stage, TNGetBool(args, 1));
}

void F_TextureSetRepeat(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    GR_SetTextureRepeat(TNGetBool(args, 0));
}

void F_TextureSetRepeatExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    int stage = TNGetInt32(args, 0);
    GR_SetTextureRepeatExt(stage, TNGetBool(args, 1));
}

void F_TextureSetBlending(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    // The switch is read first and the batch flushed before the change, so that vertices already
    // queued are drawn with the blending they were queued under. Setting the state first would
    // apply it to them as well.
    bool on = TNGetBool(args, 0);
    VertexBatch_Flush();
    GR_SetTextureBlending(on);
}

// A rejected scale is not stored, so the decoder never divides by one.
void F_TextureGlobalScale(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    int scale = TNGetInt32(args, 0);
    // A power of two has a single bit set, so clearing its lowest bit leaves 0: 8 & 7 is 0 and
    // passes, 6 & 5 is 4 and is refused. The test for less than 1 is needed too, since 0 & -1 is
    // also 0.
    if (scale < 1 || (scale & (scale - 1)) != 0) {
        VM_Error("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        return;
    }
    TextureScaleOption = scale;
}

// ---- Font, alignment and measuring ----

void F_DrawSetFont(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    GR_Text_SetFont(TNGetInt32(args, 0));
}

void F_DrawSetHAlign(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    GR_Text_SetHAlign(TNGetInt32(args, 0));
}

void F_DrawSetVAlign(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    GR_Text_SetVAlign(TNGetInt32(args, 0));
}

// A string argument measured (a wrong kind is reported by the getter and
// measures nothing).
static void Measure(RValue* result, RValue* args, bool ext, int (*measure)(const char*, int, int))
{
    RValue_SetReal(result, 0);
    const char* text = TNGetString(args, 0);
    // The plain forms pass -1 for both, so an Ext call given -1, -1 measures exactly like the
    // plain one. Both arguments are read before the null test, so their own errors are reported
    // even when the text is unusable.
    int separation = ext ? TNGetInt32(args, 1) : -1;
    int width = ext ? TNGetInt32(args, 2) : -1;
    if (text == nullptr) return;
    // The measuring function is the only difference between the width and height forms; both get
    // the same text, separation and width.
    RValue_SetReal(result, measure(text, separation, width));
}

void F_StringWidth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Measure(result, args, false, GR_Text_Width);
}

void F_StringHeight(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Measure(result, args, false, GR_Text_Height);
}

void F_StringWidthExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Measure(result, args, true, GR_Text_Width);
}

void F_StringHeightExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Measure(result, args, true, GR_Text_Height);
}
