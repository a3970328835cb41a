// Sprite built-ins over the sprite table.
#include "gfx/Function_Sprite.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/Builtin.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/Sprite.h"
#include "gfx/PixelReadBack.h"
#include "gfx/Sprite_Image.h"
#include "gfx/Surface.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TPageEntry.h"
#include "image/CBitmap32.h"
#include "image/PNG_Write.h"
#include "image/TBitmap.h"
#include "room/Room.h"
#include "world/CInstance.h"

// Serves the script functions that query, change, create, save, prefetch and flush sprites. Most
// read a sprite index from their arguments, look it up in the sprite table, turn away the sprite
// kinds they cannot handle and hand the work to the Sprite_ functions. Changes to a sprite's
// origin, box or precision go through ChangeSprite, which also marks the instances showing it.
// Images grabbed from the screen or a surface belong to the function that grabbed them and are
// deleted there. Some names exist in two argument forms, and InitSpriteFunctions registers the one
// that fits the game's format word.
static CSprite* SpriteArg(RValue* args, int index = 0) { return Sprite_Get(TNGetInt32(args, index)); }

// Flags read as integers count when above 0.
static bool Flag(RValue* args, int index) { return TNGetInt32(args, index) > 0; }

// No check for a missing sprite is made here; the answer for one is whatever Sprite_GetName
// returns.
static BUILTIN(F_SpriteName)
{
    (void)argc;
    RValue_SetString(result, Sprite_GetName(TNGetInt32(args, 0)));
}

static BUILTIN(F_SpriteExists)
{
    (void)argc;
    RValue_SetReal(result, Sprite_Exists(TNGetInt32(args, 0)) ? 1 : 0);
}

// The queries answering -1 for a missing sprite.
#define SPRITE_QUERY(name, expression)                    \
    static BUILTIN(name)                                  \
    {                                                     \
        (void)argc;                                       \
        const CSprite* sprite = SpriteArg(args);          \
        RValue_SetReal(result, sprite ? (expression) : -1); \
    }

// Each expression is placed where the macro has looked up sprite, and is evaluated only when that
// is not null. An origin can itself be -1, so for the offsets that answer alone does not prove the
// sprite is missing.
SPRITE_QUERY(F_SpriteGetNumber, sprite->frameCount)
SPRITE_QUERY(F_SpriteGetWidth, sprite->width)
SPRITE_QUERY(F_SpriteGetHeight, sprite->height)
SPRITE_QUERY(F_SpriteGetTransparent, sprite->transparent ? 1 : 0)
SPRITE_QUERY(F_SpriteGetSmooth, sprite->smooth ? 1 : 0)
SPRITE_QUERY(F_SpriteGetPreload, sprite->preload ? 1 : 0)
SPRITE_QUERY(F_SpriteGetXOffset, sprite->xOrigin)
SPRITE_QUERY(F_SpriteGetYOffset, sprite->yOrigin)
SPRITE_QUERY(F_SpriteGetBBoxMode, sprite->bboxMode)
SPRITE_QUERY(F_SpriteGetBBoxLeft, sprite->bboxLeft)
SPRITE_QUERY(F_SpriteGetBBoxRight, sprite->bboxRight)
SPRITE_QUERY(F_SpriteGetBBoxTop, sprite->bboxTop)
SPRITE_QUERY(F_SpriteGetBBoxBottom, sprite->bboxBottom)
SPRITE_QUERY(F_SpriteGetPrecise, sprite->precise ? 1 : 0)

#undef SPRITE_QUERY

static BUILTIN(F_SpriteCollisionMask)
{
    (void)argc;
    CSprite* sprite = SpriteArg(args);
    // A missing sprite, or one without frames, is left alone without a message; there would be no
    // frame to build a mask for.
    if (sprite == nullptr || sprite->frameCount < 1) return;
    if (sprite->kind != SPRITE_BITMAP) {
        Error_Report("sprite_collision_mask: not supported for vector sprites", 0);
        return;
    }
    SpriteRect rect = {TNGetInt32(args, 3), TNGetInt32(args, 4), TNGetInt32(args, 5), TNGetInt32(args, 6)};
    // Precise checking is switched on whatever the arguments say. They only shape the mask: a
    // flag, a mode, four rectangle values, a kind and a tolerance are handed on in that order.
    sprite->precise = 1;
    sprite->SetCollisionMask(Flag(args, 1), TNGetInt32(args, 2), rect, TNGetInt32(args, 7), TNGetUint32(args, 8));
    (void)result;
}

// Does nothing; the result stays 0.
static BUILTIN(F_SpriteNothing)
{
    (void)result;
    (void)argc;
    (void)args;
}

// Every instance of the current room showing the sprite gets its box
// recomputed and rejoins the collision checks.
static void MarkUsers(int index)
{
    // Without a current room there are no instance lists to walk, so nothing needs marking.
    if (Current_Room == nullptr) return;
    // Deactivated instances sit in a list of their own and are marked as well; otherwise one that
    // is activated later would still carry a box made from the old sprite data.
    for (CInstance* list : {Current_Room->activeHead, Current_Room->inactiveHead}) {
        for (CInstance* instance = list; instance; instance = instance->next) {
            if (instance->spriteIndex == index) instance->MarkBoxDirty();
        }
    }
}

// The changes that move the boxes of a sprite's users: change (false when
// it refused) runs on the sprite of argument 0, then the users are marked.
// A missing sprite changes nothing.
static void ChangeSprite(RValue* args, bool (*change)(CSprite* sprite, RValue* args))
{
    // The index is kept beside the pointer because instances refer to their sprite by index. The
    // order of the test matters too: change runs only on an existing sprite, and the users are
    // marked only after it has succeeded, so that new boxes come from the new values.
    int index = TNGetInt32(args, 0);
    CSprite* sprite = Sprite_Get(index);
    if (sprite != nullptr && change(sprite, args)) MarkUsers(index);
}

static BUILTIN(F_SpriteSetOffset)
{
    (void)argc;
    (void)result;
    // The lambda captures nothing, which is what lets it pass as a plain function pointer; it gets
    // the arguments through its second parameter.
    ChangeSprite(args, [](CSprite* sprite, RValue* a) {
        sprite->xOrigin = TNGetInt32(a, 1);
        sprite->yOrigin = TNGetInt32(a, 2);
        return true;
    });
}

static BUILTIN(F_SpriteSetBBoxMode)
{
    (void)argc;
    (void)result;
    ChangeSprite(args, [](CSprite* sprite, RValue* a) {
        // The mode decides the sprite's box, so the instances showing it need new boxes as much as
        // after a direct change of its edges.
        sprite->SetBoundingBoxMode(TNGetInt32(a, 1));
        return true;
    });
}

static BUILTIN(F_SpriteSetBBox)
{
    (void)argc;
    (void)result;
    ChangeSprite(args, [](CSprite* sprite, RValue* a) {
        // Arguments 1 to 4 are passed in script order and fill the rectangle's fields in the order
        // these are declared, so reordering those fields would change the meaning of the call.
        sprite->SetBoundingBox({TNGetInt32(a, 1), TNGetInt32(a, 2), TNGetInt32(a, 3), TNGetInt32(a, 4)});
        return true;
    });
}

static BUILTIN(F_SpriteSetPrecise)
{
    (void)argc;
    (void)result;
    ChangeSprite(args, [](CSprite* sprite, RValue* a) {
        bool precise = Flag(a, 1);
        // Only switching precision on can be refused: a sprite that is no bitmap has nothing to
        // test against until masks are present. Switching it off always goes through. The refusal
        // returns false, so ChangeSprite leaves the users unmarked.
        if (precise && sprite->kind != SPRITE_BITMAP && !sprite->masksPresent) {
            Error_Report(
                "sprite_set_precise: can't set precise collision on vector sprite with no collision masks generated", 0);
            return false;
        }
        sprite->SetPrecise(precise);
        return true;
    });
}

static BUILTIN(F_SpriteSetAlphaFromSprite)
{
    (void)argc;
    (void)result;
    CSprite* sprite = SpriteArg(args);
    const CSprite* source = SpriteArg(args, 1);
    // A missing sprite on either side ends the call silently. After that the sprite to change is
    // checked before the source, so when both are of a wrong kind the message names the first.
    if (sprite == nullptr || source == nullptr) return;
    if (sprite->kind != SPRITE_BITMAP) {
        Error_Report("sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite",
                     0);
    } else if (source->kind != SPRITE_BITMAP) {
        Error_Report(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is a "
            "vector sprite",
            0);
    } else {
        Sprite_SetAlphaFromSprite(sprite, source);
    }
}

static BUILTIN(F_SpriteAdd)
{
    const char* name = TNGetString(args, 0);
    int frames = TNGetInt32(args, 1);
    RValue_SetReal(result, -1);
    int index;
    // The number of arguments tells the two forms apart. The six-argument form has only two flags,
    // so the third and sixth parameters of Sprite_Add are fixed at false and the script's flags
    // land between them. In both forms the last two arguments are the last two numbers passed on.
    if (argc == 6) {
        index = Sprite_Add(name, frames, false, Flag(args, 2), Flag(args, 3), false, TNGetInt32(args, 4),
                           TNGetInt32(args, 5));
    } else {
        index = Sprite_Add(name, frames, Flag(args, 2), Flag(args, 3), Flag(args, 4), Flag(args, 5),
                           TNGetInt32(args, 6), TNGetInt32(args, 7));
    }
    RValue_SetReal(result, index);
}

// The grab of a built-in: the rectangle from the screen, or (surface >= 0
// read from the first argument) from a surface. Null when nothing is there.
static IBitmap* Grab(RValue* args, bool fromSurface, int first)
{
    // first is the position of x, with y, width and height after it. A surface's index stands just
    // before x: for sprite_add_from_surface first is 2, so the surface is argument 1 and the
    // rectangle arguments 2 to 5. The caller owns the image returned.
    int x = TNGetInt32(args, first), y = TNGetInt32(args, first + 1);
    int w = TNGetInt32(args, first + 2), h = TNGetInt32(args, first + 3);
    if (!fromSurface) return GR_CaptureScreenRect(x, y, w, h);
    return Surface_ToBitmap(TNGetInt32(args, first - 1), x, y, w, h);
}

// sprite_create_from_screen and sprite_create_from_surface: always a new
// sprite, filled when the grab gives an image.
static void CreateFromGrab(RValue* result, int argc, RValue* args, bool fromSurface)
{
    // The table entry is made and its index returned before anything is grabbed. When the grab
    // gives no image the script therefore still holds a valid index, to a sprite that stays empty.
    int index = Sprite_AddEmpty();
    RValue_SetReal(result, index);
    if (index < 0) return;
    int first = fromSurface ? 1 : 0;
    IBitmap* image = Grab(args, fromSurface, first);
    if (image == nullptr) return;
    // The options start after the rectangle: at argument 4 for the screen and at 5 for a surface,
    // whose index takes up argument 0.
    int flags = first + 4;
    // Newer forms carry two flags before the origin, older ones four. From the screen that makes 8
    // arguments with the origin at 6 and 7, or 10 with it at 8 and 9; a surface form has one more
    // and its origin one place later.
    bool newer = argc == (fromSurface ? 9 : 8);
    bool precise, removeBack, smooth, preload, keepAlpha;
    int origin;
    if (newer) {
        precise = true;
        removeBack = Flag(args, flags);
        smooth = Flag(args, flags + 1);
        preload = !fromSurface;
        // This is the exact opposite of removeBack: the grab's alpha is kept unless the background
        // is to be removed.
        keepAlpha = TNGetInt32(args, flags) < 1;
        origin = flags + 2;
    } else {
        precise = Flag(args, flags);
        removeBack = Flag(args, flags + 1);
        smooth = Flag(args, flags + 2);
        preload = Flag(args, flags + 3);
        // The older forms have no choice here: a surface's alpha is kept, the screen's is not.
        keepAlpha = fromSurface;
        origin = flags + 4;
    }
    Sprite_CreateFromBitmap(Sprite_Get(index), image, precise, removeBack, smooth, preload, TNGetInt32(args, origin),
                            TNGetInt32(args, origin + 1), keepAlpha);
    Sprite_RestoreIdentity(index);
    // The sprite was filled from the image but did not take it over, so the grab is released here.
    delete image;
}

static BUILTIN(F_SpriteCreateFromScreen) { CreateFromGrab(result, argc, args, false); }
static BUILTIN(F_SpriteCreateFromSurface) { CreateFromGrab(result, argc, args, true); }

// sprite_add_from_screen and sprite_add_from_surface: a new frame. The older
// forms have no remove-back and smooth arguments: they keep the grab's alpha.
static void AddFrameFromGrab(int argc, RValue* args, bool fromSurface)
{
    CSprite* sprite = SpriteArg(args);
    if (sprite == nullptr) return;
    // The kind is checked before the grab, so a refused sprite costs no read-back and leaves no
    // image to release.
    if (sprite->kind != SPRITE_BITMAP) {
        Error_Report(fromSurface ? "sprite_add_from_surface: not supported with vector sprites"
                                 : "sprite_add_from_screen: not supported with vector sprites",
                     0);
        return;
    }
    int first = fromSurface ? 2 : 1;
    IBitmap* image = Grab(args, fromSurface, first);
    if (image == nullptr) return;
    // The flags are there when arguments follow the rectangle. From the screen first is 1, so 7
    // arguments pass the test against 5 and hold flags at 5 and 6, while the 5 of the older form
    // do not. The surface forms, with first at 2, split the same way at 8 and 6.
    bool withFlags = argc > first + 4;
    bool removeBack = withFlags && Flag(args, first + 4);
    bool smooth = withFlags && Flag(args, first + 5);
    Sprite_AddFrameFromBitmap(sprite, image, removeBack, smooth, !removeBack);
    delete image;
}

static BUILTIN(F_SpriteAddFromScreen)
{
    (void)result;
    AddFrameFromGrab(argc, args, false);
}

static BUILTIN(F_SpriteAddFromSurface)
{
    (void)result;
    AddFrameFromGrab(argc, args, true);
}

static BUILTIN(F_SpriteReplace)
{
    int index = TNGetInt32(args, 0);
    // -1 stands for a sprite that does not exist, which differs from 0 for a replacement that
    // failed. The check comes before the file name and the other arguments are read.
    if (!Sprite_Exists(index)) {
        RValue_SetReal(result, -1);
        return;
    }
    const char* name = TNGetString(args, 1);
    int frames = TNGetInt32(args, 2);
    bool replaced;
    // As in sprite_add, the shorter form gives two flags only. Here the fourth and seventh
    // parameters of Sprite_Replace are fixed, and at true rather than false.
    if (argc == 7) {
        replaced = Sprite_Replace(index, name, frames, true, Flag(args, 3), Flag(args, 4), true, TNGetInt32(args, 5),
                                  TNGetInt32(args, 6));
    } else {
        replaced = Sprite_Replace(index, name, frames, Flag(args, 3), Flag(args, 4), Flag(args, 5), Flag(args, 6),
                                  TNGetInt32(args, 7), TNGetInt32(args, 8));
    }
    RValue_SetReal(result, replaced ? 1 : 0);
}

static BUILTIN(F_SpriteUnsupported)
{
    (void)argc;
    (void)args;
    // Scripts that call these names keep running: they get a console line and -1, not a runtime
    // error.
    dbg_csol->Output("unsupported function");
    RValue_SetReal(result, -1);
}

static BUILTIN(F_SpriteAddAlpha)
{
    (void)argc;
    RValue_SetReal(result, Sprite_AddAlpha(TNGetString(args, 0), TNGetInt32(args, 1), Flag(args, 2),
                                           TNGetBool(args, 3), TNGetInt32(args, 4), TNGetInt32(args, 5)));
}

static BUILTIN(F_SpriteReplaceAlpha)
{
    (void)argc;
    int index = TNGetInt32(args, 0);
    // The answers match sprite_replace: -1 when there is no such sprite, else 1 or 0 for success
    // or failure.
    if (!Sprite_Exists(index)) {
        RValue_SetReal(result, -1);
        return;
    }
    bool replaced = Sprite_ReplaceAlpha(index, TNGetString(args, 1), TNGetInt32(args, 2), Flag(args, 3),
                                        Flag(args, 4), TNGetInt32(args, 5), TNGetInt32(args, 6));
    RValue_SetReal(result, replaced ? 1 : 0);
}

static BUILTIN(F_SpriteDelete)
{
    (void)argc;
    int index = TNGetInt32(args, 0);
    // Three answers are possible: -1 for a sprite that does not exist, 0 when Sprite_Delete
    // refused and 1 when it went through.
    RValue_SetReal(result, Sprite_Exists(index) ? (Sprite_Delete(index) ? 1 : 0) : -1);
}

static BUILTIN(F_SpriteDuplicate)
{
    (void)argc;
    const CSprite* sprite = SpriteArg(args);
    // Set before the checks, so a missing sprite and the two refused kinds all answer -1; only the
    // refused kinds report an error as well.
    RValue_SetReal(result, -1);
    if (sprite == nullptr) return;
    if (sprite->kind == SPRITE_SKELETON) {
        Error_Report("sprite_duplicate: not supported for skeleton based sprites", 0);
    } else if (sprite->kind == SPRITE_VECTOR) {
        Error_Report("sprite_duplicate: not supported for vector sprites", 0);
    } else {
        RValue_SetReal(result, Sprite_Duplicate(TNGetInt32(args, 0)));
    }
}

// The checks of sprite_assign and sprite_merge: the first message that
// applies is reported; true when none does.
static bool KindsAllowed(const CSprite* destination, const CSprite* source, const char* verb, const char* missing)
{
    char message[160];
    // The pointers are tested first because the checks below read their kinds. The text for this
    // case is complete as passed in, while the others are built around verb.
    if (destination == nullptr || source == nullptr) {
        Error_Report(missing, 0);
        return false;
    }
    const char* vector = nullptr;
    // Both sprites are tested for being vector sprites before either is tested for being a
    // skeleton. With a skeleton destination and a vector source the message is thus the vector
    // one, naming the source.
    if (destination->kind == SPRITE_VECTOR) vector = "destination";
    else if (source->kind == SPRITE_VECTOR) vector = "source";
    if (vector) {
        // snprintf cuts the text to the buffer, so a longer verb could shorten the message but not
        // write past its end.
        snprintf(message, sizeof message, "%s: not supported for vector sprites - %s sprite is a vector sprite", verb,
                 vector);
        Error_Report(message, 0);
        return false;
    }
    const char* skeleton = nullptr;
    if (destination->kind == SPRITE_SKELETON) skeleton = "destination";
    else if (source->kind == SPRITE_SKELETON) skeleton = "source";
    if (skeleton) {
        snprintf(message, sizeof message,
                 "%s: not supported for skeleton based sprites - %s sprite is a skeleton sprite", verb, skeleton);
        Error_Report(message, 0);
        return false;
    }
    return true;
}

static BUILTIN(F_SpriteAssign)
{
    (void)argc;
    (void)result;
    int destination = TNGetInt32(args, 0), source = TNGetInt32(args, 1);
    // The sprites are looked up only for the checks; Sprite_Assign itself works on the indices.
    if (!KindsAllowed(Sprite_Get(destination), Sprite_Get(source), "sprite_assign",
                      "Cannot assign to or from non-existing sprite")) {
        return;
    }
    if (!Sprite_Assign(destination, source)) Error_Report("Error assigning a sprite.", 0);
}

static BUILTIN(F_SpriteMerge)
{
    (void)argc;
    (void)result;
    CSprite* destination = SpriteArg(args);
    const CSprite* source = SpriteArg(args, 1);
    if (!KindsAllowed(destination, source, "sprite_merge", "Cannot merge to or from non-existing sprite")) return;
    // Unlike the assignment this works on the sprites themselves, so the pointers have to be the
    // checked, non-null ones.
    Sprite_Merge(destination, source);
}

// Writes an image of width x height pixels as a PNG into the save area; the
// image is released. True when the file was written.
static bool WriteImage(const char* name, IBitmap* image, int width, int height)
{
    int pitch = 0;
    uint8_t* rows = image->Lock(0, nullptr, &pitch);
    // The PNG writer is given no pitch, so rows must lie back to back: an image 32 wide needs a
    // pitch of exactly 128 bytes. The size must match too, since the writer goes by the width and
    // height passed. The tests run left to right, so no file is written when one fails.
    bool written = rows && pitch == width * 4 && image->GetWidth() == width && image->GetHeight() == height &&
                   write_png_file(name, rows, width, height);
    // The rows are valid only while the image is locked, so the write above has to be finished
    // before this.
    image->Unlock();
    delete image;
    return written;
}

// sprite_save and sprite_save_strip answer 1 when the file was written.
static BUILTIN(F_SpriteSave)
{
    (void)argc;
    const CSprite* sprite = SpriteArg(args);
    // The early returns of this function do not touch the result; only an attempt to write sets it
    // to 1 or 0.
    if (sprite == nullptr) return;
    if (sprite->kind != SPRITE_BITMAP) {
        Error_Report("sprite_save: not supported for vector sprites", 0);
        return;
    }
    const char* name = TNGetString(args, 2);
    // Without a name no frame image is made, so there is nothing to release on the way out. Once
    // made, the image belongs to WriteImage, which deletes it whether or not the file is written.
    IBitmap* image = name ? Sprite_GetFrameImage(sprite, TNGetInt32(args, 1)) : nullptr;
    if (image == nullptr) {
        dbg_csol->Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    RValue_SetReal(result, WriteImage(name, image, sprite->width, sprite->height) ? 1 : 0);
}

static BUILTIN(F_SpriteSaveStrip)
{
    (void)argc;
    const CSprite* sprite = SpriteArg(args);
    const char* name = TNGetString(args, 1);
    if (sprite == nullptr || name == nullptr) return;
    if (sprite->kind != SPRITE_BITMAP) {
        Error_Report("sprite_save_strip: not supported for vector sprites", 0);
        return;
    }
    int frames = sprite->frameCount, w = sprite->width, h = sprite->height;
    if (frames < 1 || w < 1 || h < 1) return;
    // The product is taken at 64 bits, because many wide frames could exceed an int: 40000 frames
    // of 60000 pixels are already 2.4 billion.
    int64_t stripWidth = (int64_t)w * frames;
    // The limit is 536,870,911 pixels, which at 4 bytes each comes to 2,147,483,644, just below 2
    // GB. As h is at least 1, it also ensures that the strip's width fits the int passed to the
    // PNG writer.
    if (stripWidth * h > 0x1FFFFFFF) return;
    auto* strip = (uint32_t*)MEMORY_ALLOC(sizeof(uint32_t) * (size_t)(stripWidth * h));
    // Opaque black stays visible wherever a frame's bitmap is smaller than the sprite.
    for (int64_t i = 0; i < stripWidth * h; i++) strip[i] = 0xFF000000u;
    for (int f = 0; f < frames; f++) {
        const CBitmap32* bitmap = f < sprite->bitmapCount ? sprite->bitmaps[f] : nullptr;
        // One missing frame gives up the whole strip, and the buffer has to be released on this
        // way out too. A sprite can have fewer bitmaps than frames, hence the test against
        // bitmapCount above.
        if (bitmap == nullptr || !bitmap->valid) {
            dbg_csol->Output("sprite_save_strip() failed - Missing bitmap data\n");
            MEMORY_FREE(strip);
            return;
        }
        // Only the part shared by bitmap and sprite is copied, so a larger bitmap cannot run into
        // the next frame's columns.
        int cw = bitmap->width < w ? bitmap->width : w, ch = bitmap->height < h ? bitmap->height : h;
        for (int y = 0; y < ch; y++) {
            // Source rows step by the bitmap's own width, target rows by the strip's. With 3
            // frames of 32 pixels the strip is 96 wide, and row 1 of frame 2 starts at 96 + 64 =
            // 160.
            memcpy(strip + (size_t)y * stripWidth + (size_t)f * w, bitmap->data.pixels + (size_t)y * bitmap->width,
                   sizeof(uint32_t) * (size_t)cw);
        }
    }
    bool written = write_png_file(name, (const uint8_t*)strip, (int)stripWidth, h);
    MEMORY_FREE(strip);
    RValue_SetReal(result, written ? 1 : 0);
}

// Prefetch looks the textures up (nothing more on this platform); flush
// flushes the texture object behind each frame.
static void FlushFrames(const CSprite* sprite)
{
    for (int f = 0; f < sprite->frameCount; f++) {
        // What GetTexture returns depends on the sprite: with page entries it does not own, the
        // number is the address of a TPageEntry, which may be null; otherwise it is a texture
        // index, negative when there is none. Mixing the two up would flush a meaningless index.
        intptr_t texture = sprite->GetTexture(f);
        if (sprite->pageEntries && !sprite->ownsPageEntries) {
            const TPageEntry* entry = (const TPageEntry*)texture;
            if (entry) FlushTexture(entry->texture);
        } else if (texture >= 0) {
            FlushTexture((int)texture);
        }
    }
}

// One sprite of prefetch or flush with its console lines; false for any but
// a bitmap sprite (a missing sprite counts as done).
static bool TouchSprite(int index, bool flush, const char* verb)
{
    const CSprite* sprite = Sprite_Get(index);
    if (sprite == nullptr) {
        dbg_csol->Output("%s: Sprite id %d not found\n", verb, index);
        // Reported as done so that a list with a stale index goes on to its next entry instead of
        // stopping.
        return true;
    }
    // Skeleton sprites end here as well, with the same text as vector ones.
    if (sprite->kind != SPRITE_BITMAP) {
        dbg_csol->Output("%s: not supported for vector sprites (sprite id %d)\n", verb, index);
        return false;
    }
    if (flush) FlushFrames(sprite);
    else for (int f = 0; f < sprite->frameCount; f++) sprite->GetTexture(f);
    return true;
}

// These two fix the flush choice, giving the array walk visitors of the shape it expects.
static bool PrefetchListed(int index, const char* verb) { return TouchSprite(index, false, verb); }
static bool FlushListed(int index, const char* verb) { return TouchSprite(index, true, verb); }

// Walks a script array of resource indices for any kind of resource, leaving the work on each to
// visit. The answer is 0 when the walk reached the end, which includes an empty row, and -1 when
// the argument was unusable or visit returned false.
double Resource_PrefetchArray(const RValue* argument, const char* verb, bool (*visit)(int index, const char* verb))
{
    if (argument->kind != KIND_ARRAY) {
        dbg_csol->Output("%s: parameter should be array of sprite indices\n", verb);
        return -1;
    }
    const RefCountedArray* array = argument->pRefArray;
    // Only a one-dimensional array is accepted, so a second row makes it invalid even when the
    // first is fine.
    if (array == nullptr || array->rows == nullptr || array->rowCount != 1) {
        dbg_csol->Output("%s: array parameter invalid\n", verb);
        return -1;
    }
    const ArrayRow& row = array->rows[0];
    for (int i = 0; i < row.length; i++) {
        const RValue& element = row.elements[i];
        // An entry of another type is named on the console and skipped. For 3, a string and 5, the
        // visits are 3 and 5, with one line about entry 1. A false from visit ends the walk at
        // once, and what was done for earlier entries stays done.
        if (element.kind != KIND_REAL) {
            dbg_csol->Output("%s: array entry %d has wrong type\n", verb, i);
        } else if (!visit((int)element.val, verb)) {
            return -1;
        }
    }
    return 0;
}

static BUILTIN(F_SpritePrefetch)
{
    (void)argc;
    // A missing sprite also answers 0 here, since TouchSprite counts it as done; -1 means the
    // sprite is no bitmap.
    RValue_SetReal(result, TouchSprite(TNGetInt32(args, 0), false, "sprite_prefetch") ? 0 : -1);
}

static BUILTIN(F_SpritePrefetchMulti)
{
    (void)argc;
    RValue_SetReal(result, Resource_PrefetchArray(&args[0], "sprite_prefetch_multi", PrefetchListed));
}

static BUILTIN(F_SpriteFlush)
{
    (void)argc;
    RValue_SetReal(result, TouchSprite(TNGetInt32(args, 0), true, "sprite_flush") ? 0 : -1);
}

static BUILTIN(F_SpriteFlushMulti)
{
    (void)argc;
    RValue_SetReal(result, Resource_PrefetchArray(&args[0], "sprite_flush_multi", FlushListed));
}

// Each row holds a name, its function, the argument count, the flag handed to registration and the
// form. Form 0 goes to every game, form 1 to format words of 800 and up, form 2 to lower ones. A
// name listed under both 1 and 2 shares one function, which tells the forms apart by argc, so a
// changed count here needs a matching change there.
static const ResourceFunction SPRITE_FUNCTIONS[] = {
    {"sprite_name", F_SpriteName, 1, 0, 0},
    {"sprite_exists", F_SpriteExists, 1, 0, 0},
    {"sprite_get_name", F_SpriteName, 1, 0, 0},
    {"sprite_get_number", F_SpriteGetNumber, 1, 0, 0},
    {"sprite_get_width", F_SpriteGetWidth, 1, 0, 0},
    {"sprite_get_height", F_SpriteGetHeight, 1, 0, 0},
    {"sprite_get_transparent", F_SpriteGetTransparent, 1, 0, 0},
    {"sprite_get_smooth", F_SpriteGetSmooth, 1, 0, 0},
    {"sprite_get_preload", F_SpriteGetPreload, 1, 0, 0},
    {"sprite_get_xoffset", F_SpriteGetXOffset, 1, 0, 0},
    {"sprite_get_yoffset", F_SpriteGetYOffset, 1, 0, 0},
    {"sprite_get_bbox_mode", F_SpriteGetBBoxMode, 1, 0, 0},
    {"sprite_get_bbox_left", F_SpriteGetBBoxLeft, 1, 0, 0},
    {"sprite_get_bbox_right", F_SpriteGetBBoxRight, 1, 0, 0},
    {"sprite_get_bbox_top", F_SpriteGetBBoxTop, 1, 0, 0},
    {"sprite_get_bbox_bottom", F_SpriteGetBBoxBottom, 1, 0, 0},
    {"sprite_get_precise", F_SpriteGetPrecise, 1, 0, 0},
    {"sprite_collision_mask", F_SpriteCollisionMask, 9, 0, 0},
    {"sprite_set_cache_size", F_SpriteNothing, 2, 0, 0},
    {"sprite_set_cache_size_ext", F_SpriteNothing, 3, 0, 0},
    {"font_set_cache_size", F_SpriteNothing, 2, 0, 0},
    {"sprite_get_tpe", F_SpriteNothing, 2, 0, 0},
    {"sprite_set_offset", F_SpriteSetOffset, 3, 1, 0},
    {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2, 1, 0},
    {"sprite_set_bbox", F_SpriteSetBBox, 5, 1, 0},
    {"sprite_set_precise", F_SpriteSetPrecise, 2, 1, 0},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2, 1, 0},
    {"sprite_add", F_SpriteAdd, 6, 1, 1},
    {"sprite_create_from_screen", F_SpriteCreateFromScreen, 8, 1, 1},
    {"sprite_add_from_screen", F_SpriteAddFromScreen, 7, 1, 1},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9, 1, 1},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8, 1, 1},
    {"sprite_replace", F_SpriteReplace, 7, 1, 1},
    {"sprite_add_sprite", F_SpriteUnsupported, 1, 1, 1},
    {"sprite_replace_sprite", F_SpriteUnsupported, 2, 1, 1},
    {"sprite_save_strip", F_SpriteSaveStrip, 2, 1, 1},
    {"sprite_add", F_SpriteAdd, 8, 1, 2},
    {"sprite_create_from_screen", F_SpriteCreateFromScreen, 10, 1, 2},
    {"sprite_add_from_screen", F_SpriteAddFromScreen, 5, 1, 2},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 11, 1, 2},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 6, 1, 2},
    {"sprite_replace", F_SpriteReplace, 9, 1, 2},
    {"sprite_add_alpha", F_SpriteAddAlpha, 6, 1, 2},
    {"sprite_replace_alpha", F_SpriteReplaceAlpha, 7, 1, 2},
    {"sprite_delete", F_SpriteDelete, 1, 1, 0},
    {"sprite_duplicate", F_SpriteDuplicate, 1, 1, 0},
    {"sprite_assign", F_SpriteAssign, 2, 1, 0},
    {"sprite_merge", F_SpriteMerge, 2, 1, 0},
    {"sprite_save", F_SpriteSave, 3, 1, 0},
    {"sprite_prefetch", F_SpritePrefetch, 1, 1, 0},
    {"sprite_prefetch_multi", F_SpritePrefetchMulti, 1, 1, 0},
    {"sprite_flush", F_SpriteFlush, 1, 1, 0},
    {"sprite_flush_multi", F_SpriteFlushMulti, 1, 1, 0},
};

void Resource_RegisterForms(const ResourceFunction* table, int count, int formatWord)
{
    // The form to leave out is picked, so rows of form 0 pass in both cases. At 700 form 1 is
    // skipped and sprite_add takes 8 arguments; at 800 form 2 is skipped and it takes 6.
    int skipped = formatWord < 800 ? 1 : 2;
    for (int i = 0; i < count; i++) {
        if (table[i].form != skipped) {
            Code_Function_Add(table[i].name, table[i].function, table[i].argumentCount, table[i].flag);
        }
    }
}

void InitSpriteFunctions(int formatWord)
{
    Resource_RegisterForms(SPRITE_FUNCTIONS, (int)(sizeof SPRITE_FUNCTIONS / sizeof SPRITE_FUNCTIONS[0]), formatWord);
}
