// Font built-ins over the font table.
#include "gfx/Function_Font.h"

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "data/Sprite.h"
#include "gfx/Font_Class.h"
#include "gfx/Font_Main.h"

// Gives null when Font_Get finds no font. The getters below test for that and answer with a
// fallback value instead of reporting an error.
static CFontLC* FontArg(RValue* args) { return Font_Get(TNGetInt32(args, 0)); }

void F_FontName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetString(result, Font_GetName(TNGetInt32(args, 0)));
}

void F_FontExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, Font_Exists(TNGetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_FontGetFontName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CFontLC* font = FontArg(args);
    // Two cases end in the empty string: no such font, and a font whose own name is null.
    const char* name = font != nullptr ? font->GetName() : nullptr;
    RValue_SetString(result, name != nullptr ? name : "");
}

void F_FontGetSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CFontLC* font = FontArg(args);
    // A missing font reads as size 0, while the first and last character getters use -1.
    RValue_SetReal(result, font != nullptr ? font->GetSize() : 0);
}

void F_FontGetBold(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CFontLC* font = FontArg(args);
    // The null test comes first and && stops there, so a missing font reads as not bold.
    // F_FontGetItalic works the same way.
    RValue_SetReal(result, font != nullptr && font->GetBold() ? 1.0 : 0.0);
}

void F_FontGetItalic(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CFontLC* font = FontArg(args);
    RValue_SetReal(result, font != nullptr && font->GetItalic() ? 1.0 : 0.0);
}

void F_FontGetFirst(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CFontLC* font = FontArg(args);
    // -1 rather than 0 for a missing font, since 0 can be a real character code.
    RValue_SetReal(result, font != nullptr ? font->GetFirst() : -1);
}

void F_FontGetLast(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    CFontLC* font = FontArg(args);
    RValue_SetReal(result, font != nullptr ? font->GetLast() : -1);
}

void F_FontAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    const char* fileName = TNGetString(args, 0);
    int size = TNGetInt32(args, 1);
    bool bold = TNGetBool(args, 2);
    bool italic = TNGetBool(args, 3);
    int first = TNGetInt32(args, 4);
    int last = TNGetInt32(args, 5);
    // Font_Add's own value goes to the script untouched, whereas F_FontReplace turns its outcome
    // into 1 or 0.
    RValue_SetReal(result, Font_Add(fileName, size, bold, italic, first, last));
}

void F_FontReplace(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The font's index comes first, so every argument of font_add sits one place later here.
    int index = TNGetInt32(args, 0);
    const char* fileName = TNGetString(args, 1);
    int size = TNGetInt32(args, 2);
    bool bold = TNGetBool(args, 3);
    bool italic = TNGetBool(args, 4);
    int first = TNGetInt32(args, 5);
    int last = TNGetInt32(args, 6);
    // Font_Replace is reached only for an existing font. The result is set before returning, so
    // the script gets 0 and not whatever the result held before.
    if (!Font_Exists(index)) {
        Error_Report("Trying to replace non-existing font.", 0);
        RValue_SetReal(result, 0);
        return;
    }
    RValue_SetReal(result, Font_Replace(index, fileName, size, bold, italic, first, last) ? 1.0 : 0.0);
}

// font_add_sprite and font_add_sprite_ext: characters is null for the
// consecutive codes from first.
static void AddSprite(RValue* result, RValue* args, bool withCharacters)
{
    int sprite = TNGetInt32(args, 0);
    // Argument 1 is a number in one form and a string in the other, so it is read only as the type
    // that the form expects. The 0 and the null are fillers for the call that is not made.
    int first = withCharacters ? 0 : TNGetInt32(args, 1);
    const char* characters = withCharacters ? TNGetString(args, 1) : nullptr;
    bool proportional = TNGetBool(args, 2);
    int separation = TNGetInt32(args, 3);
    // Failure is -1 because success gives a font index; the replace functions give 0, as theirs is
    // a yes or no answer.
    if (!Sprite_Exists(sprite)) {
        Error_Report("Trying to create font from non-existing sprite.", 0);
        RValue_SetReal(result, -1);
        return;
    }
    RValue_SetReal(result, withCharacters ? Font_AddSpriteExt(sprite, characters, proportional, separation)
                                          : Font_AddSprite(sprite, first, proportional, separation));
}

void F_FontAddSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    AddSprite(result, args, false);
}

void F_FontAddSpriteExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    AddSprite(result, args, true);
}

// The replacing twin of AddSprite: the font index leads, so the sprite and what follows it move
// one place on, and argument 2 is the one whose type depends on the form.
static void ReplaceSprite(RValue* result, RValue* args, bool withCharacters)
{
    int index = TNGetInt32(args, 0);
    int sprite = TNGetInt32(args, 1);
    int first = withCharacters ? 0 : TNGetInt32(args, 2);
    const char* characters = withCharacters ? TNGetString(args, 2) : nullptr;
    bool proportional = TNGetBool(args, 3);
    int separation = TNGetInt32(args, 4);
    // Set up front so that both early returns below leave 0; only a completed replacement changes
    // it.
    RValue_SetReal(result, 0);
    // The font is tested before the sprite, so when both are missing only the font is reported.
    if (!Font_Exists(index)) {
        Error_Report("Trying to replace non-existing font.", 0);
        return;
    }
    if (!Sprite_Exists(sprite)) {
        Error_Report("Trying to replace font from non-existing sprite.", 0);
        return;
    }
    bool done = withCharacters ? Font_ReplaceSpriteExt(index, sprite, characters, proportional, separation)
                               : Font_ReplaceSprite(index, sprite, first, proportional, separation);
    RValue_SetReal(result, done ? 1.0 : 0.0);
}

void F_FontReplaceSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    ReplaceSprite(result, args, false);
}

void F_FontReplaceSpriteExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    ReplaceSprite(result, args, true);
}

void F_FontDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int index = TNGetInt32(args, 0);
    // A second delete of the same index, once the font is gone, ends here with an error and a
    // result of 0.
    if (!Font_Exists(index)) {
        Error_Report("Trying to delete non-existing font.", 0);
        RValue_SetReal(result, 0);
        return;
    }
    RValue_SetReal(result, Font_Delete(index) ? 1.0 : 0.0);
}

void InitFontFunctions()
{
    // The third value is the number of arguments. The handlers ignore argc and read fixed
    // positions, so it must cover the highest index read: F_FontReplace reads 0 to 6 and is
    // registered with 7.
    Code_Function_Add("font_name", F_FontName, 1, 0);
    Code_Function_Add("font_exists", F_FontExists, 1, 0);
    // A second script name for the F_FontName handler. font_get_fontname differs: it gives the
    // name held by the font object, not the one Font_GetName finds by index.
    Code_Function_Add("font_get_name", F_FontName, 1, 0);
    Code_Function_Add("font_get_fontname", F_FontGetFontName, 1, 0);
    Code_Function_Add("font_get_size", F_FontGetSize, 1, 0);
    Code_Function_Add("font_get_bold", F_FontGetBold, 1, 0);
    Code_Function_Add("font_get_italic", F_FontGetItalic, 1, 0);
    Code_Function_Add("font_get_first", F_FontGetFirst, 1, 0);
    Code_Function_Add("font_get_last", F_FontGetLast, 1, 0);
    Code_Function_Add("font_add", F_FontAdd, 6, 1);
    Code_Function_Add("font_replace", F_FontReplace, 7, 1);
    Code_Function_Add("font_add_sprite", F_FontAddSprite, 4, 1);
    Code_Function_Add("font_add_sprite_ext", F_FontAddSpriteExt, 4, 1);
    Code_Function_Add("font_replace_sprite", F_FontReplaceSprite, 5, 1);
    Code_Function_Add("font_replace_sprite_ext", F_FontReplaceSpriteExt, 5, 1);
    Code_Function_Add("font_delete", F_FontDelete, 1, 1);
}
