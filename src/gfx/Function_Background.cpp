// Background built-ins over the background table.
#include "gfx/Function_Background.h"

#include "core/Builtin.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "data/Background.h"
#include "gfx/Background_Image.h"
#include "gfx/Function_Sprite.h"
#include "gfx/PixelReadBack.h"
#include "gfx/Surface.h"
#include "image/CBitmap32.h"
#include "image/PNG_Write.h"
#include "image/TBitmap.h"

// Implements the background built-ins as thin wrappers: each reads its script arguments, checks
// that the background exists where that matters, and leaves the work to the background table's
// functions. The creating functions add an empty slot first, answer its index and then fill the
// slot, so the index is already the result if a later step stops. Images captured from the screen
// or a surface, or made for saving, belong to the function that asked for them and are deleted
// there. Several functions serve an older and a newer argument list and tell them apart by argc.
// InitBackgroundFunctions registers the table at the end.
static CBackground* BackgroundArg(RValue* args, int index = 0) { return Background_Get(TNGetInt32(args, index)); }

static BUILTIN(F_BackgroundName)
{
    (void)argc;
    // The index goes on unchecked, so the answer for a missing background is whatever
    // Background_GetName gives for it.
    RValue_SetString(result, Background_GetName(TNGetInt32(args, 0)));
}

static BUILTIN(F_BackgroundExists)
{
    (void)argc;
    RValue_SetReal(result, Background_Exists(TNGetInt32(args, 0)) ? 1 : 0);
}

// The queries answering -1 for a missing background.
#define BACKGROUND_QUERY(name, expression)                   \
    static BUILTIN(name)                                     \
    {                                                        \
        (void)argc;                                          \
        const CBackground* record = BackgroundArg(args);     \
        RValue_SetReal(result, record ? (expression) : -1);  \
    }

// The expression uses the name record, which is the local variable inside the macro, so the two
// must keep the same name. It is evaluated only when the background was found. The yes-or-no
// queries therefore have three answers: 1, 0, and -1 for a missing background, and a script that
// only tests for non-zero takes -1 as a yes.
BACKGROUND_QUERY(F_BackgroundGetWidth, Background_GetWidth(record))
BACKGROUND_QUERY(F_BackgroundGetHeight, Background_GetHeight(record))
BACKGROUND_QUERY(F_BackgroundGetTransparent, Background_GetTransparent(record) ? 1 : 0)
BACKGROUND_QUERY(F_BackgroundGetSmooth, Background_GetSmooth(record) ? 1 : 0)
BACKGROUND_QUERY(F_BackgroundGetPreload, Background_GetPreload(record) ? 1 : 0)

#undef BACKGROUND_QUERY

static BUILTIN(F_BackgroundSetAlphaFromBackground)
{
    (void)argc;
    (void)result;
    // The first argument is the background that changes, the second the one its alpha is taken
    // from. If either is missing nothing happens, with no error and no result written.
    CBackground* record = BackgroundArg(args);
    const CBackground* source = BackgroundArg(args, 1);
    if (record && source) Background_SetAlphaFrom(record, source);
}

// Arguments are width, height and colour, with preload as an optional fourth.
static BUILTIN(F_BackgroundCreateColour)
{
    // The slot has to exist before it can be filled, as Background_CreateColour works on a record
    // and not on an index. A negative index is passed on as the result and ends the call before
    // the other arguments are read.
    int index = Background_AddEmpty();
    RValue_SetReal(result, index);
    if (index < 0) return;
    // Only the four-argument form carries the preload flag. A call with three arguments gets true,
    // and args[3] is not touched.
    bool preload = argc == 4 ? TNGetBool(args, 3) : true;
    Background_CreateColour(Background_Get(index), TNGetInt32(args, 0), TNGetInt32(args, 1),
                            (uint32_t)TNGetInt32(args, 2), preload);
}

static BUILTIN(F_BackgroundCreateGradient)
{
    int index = Background_AddEmpty();
    RValue_SetReal(result, index);
    if (index < 0) return;
    // Same pattern as for a plain colour, shifted by the extra arguments: with 6 arguments the
    // flag is args[5], with 5 it is true.
    bool preload = argc == 6 ? TNGetBool(args, 5) : true;
    Background_CreateGradient(Background_Get(index), TNGetInt32(args, 0), TNGetInt32(args, 1),
                              (uint32_t)TNGetInt32(args, 2), (uint32_t)TNGetInt32(args, 3), TNGetInt32(args, 4),
                              preload);
}

static BUILTIN(F_BackgroundCreateFromScreen)
{
    // The slot is added before the screen is read, so a failed capture still leaves a new
    // background in the table, and its index is the result.
    int index = Background_AddEmpty();
    RValue_SetReal(result, index);
    if (index < 0) return;
    IBitmap* image = GR_CaptureScreenRect(TNGetInt32(args, 0), TNGetInt32(args, 1), TNGetInt32(args, 2),
                                          TNGetInt32(args, 3));
    if (image == nullptr) return;
    // Kept as an integer because it is tested in two ways below, above 0 and below 1. The two are
    // exact opposites: 1 gives true and false, 0 or -1 gives false and true.
    int removeBack = TNGetInt32(args, 4);
    // The six-argument form passes false in the fifth place and the opposite of the first flag in
    // the last. With args[4] at 0, the call ends in false, false-or-true from args[5], false,
    // true. The longer form reads args[6] for the fifth place and ends in false.
    if (argc == 6) {
        Background_SetFromImage(Background_Get(index), image, removeBack > 0, TNGetInt32(args, 5) > 0, false,
                                removeBack < 1);
    } else {
        Background_SetFromImage(Background_Get(index), image, removeBack > 0, TNGetInt32(args, 5) > 0,
                                TNGetInt32(args, 6) > 0, false);
    }
    // The capture belongs to this function, so it is deleted once the background has been filled
    // from it.
    delete image;
}

static BUILTIN(F_BackgroundCreateFromSurface)
{
    int index = Background_AddEmpty();
    RValue_SetReal(result, index);
    if (index < 0) return;
    // The surface id comes first, followed by the four numbers of the rectangle, so the flags
    // start at args[5], one place later than in the screen version.
    IBitmap* image = Surface_ToBitmap(TNGetInt32(args, 0), TNGetInt32(args, 1), TNGetInt32(args, 2),
                                      TNGetInt32(args, 3), TNGetInt32(args, 4));
    if (image == nullptr) return;
    bool removeBack = TNGetBool(args, 5);
    // With 8 arguments the flag is args[7]; the seven-argument form gets true.
    bool preload = argc == 8 ? TNGetBool(args, 7) : true;
    Background_SetFromImage(Background_Get(index), image, removeBack, TNGetBool(args, 6), preload, !removeBack);
    delete image;
}

static BUILTIN(F_BackgroundAdd)
{
    // The index is not taken apart here: whatever Background_AddFromFile answers becomes the
    // result.
    bool preload = argc == 4 ? TNGetBool(args, 3) : true;
    RValue_SetReal(result,
                   Background_AddFromFile(TNGetString(args, 0), TNGetBool(args, 1), TNGetBool(args, 2), preload));
}

// Stands in for background_add_background and background_replace_background, so that games naming
// them still find a function. It logs a line, answers -1 and changes no background.
static BUILTIN(F_BackgroundUnsupported)
{
    (void)argc;
    (void)args;
    dbg_csol->Output("unsupported function");
    RValue_SetReal(result, -1);
}

static BUILTIN(F_BackgroundAddAlpha)
{
    (void)argc;
    RValue_SetReal(result, Background_AddAlpha(TNGetString(args, 0), TNGetBool(args, 1)));
}

static const char* const REPLACE_MISSING = "Trying to replace non-existing background.";

static BUILTIN(F_BackgroundReplace)
{
    // The slot is checked before the file name is read, so a missing background gives an error and
    // leaves the result unwritten. A result of 0 therefore means that the slot exists but the
    // replacement failed.
    int index = TNGetInt32(args, 0);
    if (!Background_Exists(index)) {
        Error_Report(REPLACE_MISSING, 0);
        return;
    }
    bool preload = argc == 5 ? TNGetBool(args, 4) : true;
    bool replaced = Background_Replace(index, TNGetString(args, 1), TNGetBool(args, 2), TNGetBool(args, 3), preload);
    RValue_SetReal(result, replaced ? 1 : 0);
}

static BUILTIN(F_BackgroundReplaceAlpha)
{
    (void)argc;
    int index = TNGetInt32(args, 0);
    if (!Background_Exists(index)) {
        Error_Report(REPLACE_MISSING, 0);
        return;
    }
    RValue_SetReal(result, Background_ReplaceAlpha(index, TNGetString(args, 1), TNGetBool(args, 2)) ? 1 : 0);
}

static BUILTIN(F_BackgroundDelete)
{
    (void)argc;
    int index = TNGetInt32(args, 0);
    if (!Background_Exists(index)) {
        Error_Report("Trying to delete non-existing background.", 0);
        return;
    }
    RValue_SetReal(result, Background_Delete(index) ? 1 : 0);
}

static BUILTIN(F_BackgroundDuplicate)
{
    (void)argc;
    int index = TNGetInt32(args, 0);
    if (!Background_Exists(index)) {
        Error_Report("Trying to duplicate non-existing background.", 0);
        // Unlike replacing and deleting, this writes -1 on a missing background, since the normal
        // answer is an index and 0 would be a valid one.
        RValue_SetReal(result, -1);
        return;
    }
    RValue_SetReal(result, Background_Duplicate(index));
}

static BUILTIN(F_BackgroundAssign)
{
    (void)argc;
    (void)result;
    // Existence is not tested here; Background_Assign reports any failure through its return
    // value, and the same error covers them all.
    if (!Background_Assign(TNGetInt32(args, 0), TNGetInt32(args, 1))) Error_Report("Error assigning a background.", 0);
}

// Answers 1 when the file was written into the save area.
static BUILTIN(F_BackgroundSave)
{
    (void)argc;
    const CBackground* record = BackgroundArg(args);
    const char* name = TNGetString(args, 1);
    if (name == nullptr || record == nullptr) {
        Error_Report("Trying to save non-existing background bitmap.", 0);
        return;
    }
    // ToIBitmap hands over an image that this function must delete. A background without a bitmap
    // takes the same path as a failed conversion: a console line and no result written.
    IBitmap* image = record->bitmap ? record->bitmap->ToIBitmap() : nullptr;
    if (image == nullptr) {
        dbg_csol->Output("background_save() failed - no bitmap data available\n");
        return;
    }
    int pitch = 0;
    uint8_t* rows = image->Lock(0, nullptr, &pitch);
    // If Lock gave no rows, the file is not attempted and the answer is 0. Using record->bitmap
    // here is sound because a non-null image can only have come from it.
    bool written = rows && write_png_file(name, rows, record->bitmap->width, record->bitmap->height);
    image->Unlock();
    delete image;
    RValue_SetReal(result, written ? 1 : 0);
}

// Prefetch and flush change nothing on this platform: the texture is looked
// up and the result is 0.
static BUILTIN(F_BackgroundPrefetch)
{
    (void)argc;
    int index = TNGetInt32(args, 0);
    const CBackground* record = Background_Get(index);
    // Asking for the texture is the whole effect, and its value is dropped. A missing background
    // is only logged, and the result is still 0.
    if (record == nullptr) dbg_csol->Output("background_prefetch: Background id %d not found\n", index);
    else Background_GetTexture(record);
    RValue_SetReal(result, 0);
}

// Handles one entry for Resource_PrefetchArray. It answers true for a missing background as well,
// after logging it.
static bool PrefetchListed(int index, const char* verb)
{
    const CBackground* record = Background_Get(index);
    if (record == nullptr) dbg_csol->Output("%s: Background id %d not found\n", verb, index);
    else Background_GetTexture(record);
    return true;
}

static BUILTIN(F_BackgroundPrefetchMulti)
{
    (void)argc;
    RValue_SetReal(result, Resource_PrefetchArray(&args[0], "background_prefetch_multi", PrefetchListed));
}

// Names that changed between forms appear twice: background_create_color has a row with 3
// arguments marked 1 and another with 4 marked 2, matching the argc test in its function. Rows
// ending in 0 have a single form. A new optional argument therefore needs both a row here and a
// test in the function.
static const ResourceFunction BACKGROUND_FUNCTIONS[] = {
    {"background_name", F_BackgroundName, 1, 0, 0},
    {"background_exists", F_BackgroundExists, 1, 0, 0},
    {"background_get_name", F_BackgroundName, 1, 0, 0},
    {"background_get_width", F_BackgroundGetWidth, 1, 0, 0},
    {"background_get_height", F_BackgroundGetHeight, 1, 0, 0},
    {"background_get_transparent", F_BackgroundGetTransparent, 1, 0, 0},
    {"background_get_smooth", F_BackgroundGetSmooth, 1, 0, 0},
    {"background_get_preload", F_BackgroundGetPreload, 1, 0, 0},
    {"background_set_alpha_from_background", F_BackgroundSetAlphaFromBackground, 2, 1, 0},
    {"background_create_color", F_BackgroundCreateColour, 3, 1, 1},
    {"background_create_colour", F_BackgroundCreateColour, 3, 1, 1},
    {"background_replace", F_BackgroundReplace, 4, 1, 1},
    {"background_create_from_screen", F_BackgroundCreateFromScreen, 6, 1, 1},
    {"background_create_from_surface", F_BackgroundCreateFromSurface, 7, 1, 1},
    {"background_create_gradient", F_BackgroundCreateGradient, 5, 1, 1},
    {"background_add", F_BackgroundAdd, 3, 1, 1},
    {"background_add_background", F_BackgroundUnsupported, 1, 1, 1},
    {"background_replace_background", F_BackgroundUnsupported, 2, 1, 1},
    {"background_create_color", F_BackgroundCreateColour, 4, 1, 2},
    {"background_create_colour", F_BackgroundCreateColour, 4, 1, 2},
    {"background_replace", F_BackgroundReplace, 5, 1, 2},
    {"background_create_from_screen", F_BackgroundCreateFromScreen, 7, 1, 2},
    {"background_create_from_surface", F_BackgroundCreateFromSurface, 8, 1, 2},
    {"background_create_gradient", F_BackgroundCreateGradient, 6, 1, 2},
    {"background_add", F_BackgroundAdd, 4, 1, 2},
    {"background_add_alpha", F_BackgroundAddAlpha, 2, 1, 2},
    {"background_replace_alpha", F_BackgroundReplaceAlpha, 3, 1, 2},
    {"background_delete", F_BackgroundDelete, 1, 1, 0},
    {"background_duplicate", F_BackgroundDuplicate, 1, 1, 0},
    {"background_assign", F_BackgroundAssign, 2, 1, 0},
    {"background_save", F_BackgroundSave, 2, 1, 0},
    {"background_prefetch", F_BackgroundPrefetch, 1, 1, 0},
    {"background_prefetch_multi", F_BackgroundPrefetchMulti, 1, 1, 0},
    {"background_flush", F_BackgroundPrefetch, 1, 1, 0},
    {"background_flush_multi", F_BackgroundPrefetchMulti, 1, 1, 0},
};

void InitBackgroundFunctions(int formatWord)
{
    // The row count follows from the array's size, so new rows need no change here. Choosing
    // between the forms is left to Resource_RegisterForms, which gets the format word as it came.
    Resource_RegisterForms(BACKGROUND_FUNCTIONS, (int)(sizeof BACKGROUND_FUNCTIONS / sizeof BACKGROUND_FUNCTIONS[0]),
                           formatWord);
}
