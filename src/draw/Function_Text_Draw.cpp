// Text drawing built-ins: see the header.
#include "draw/Function_Text_Draw.h"

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/RValue_Convert.h"
#include "draw/Graphics_TextDraw.h"

// What the forms read after x, y and the value: the separation and width of
// the _ext forms, the scales and angle of the transformed forms, the corner
// colours and alpha of the colour forms, in that order.
struct TextDraw {
    // The flags are independent, and the eight built-ins below cover their eight combinations.
    bool ext, transformed, coloured;
};

// The common body of all the text built-ins: it reads the arguments the form calls for, converts
// the value to text and picks the drawer that matches the flags.
static void DrawValue(RValue* result, RValue* args, TextDraw form)
{
    RValue_SetReal(result, 0);
    float x = TNGetFloat(args, 0), y = TNGetFloat(args, 1);
    // The index of the next optional argument. Each group present moves it on, so the order of the
    // blocks below fixes the script's argument order. With all three groups, separation and width
    // are 3 and 4, scales 5 and 6, angle 7, colours 8 to 11 and alpha 12; with colours alone, they
    // are 3 to 6 and alpha 7.
    int at = 3;
    // Forms without the pair pass -1 for both: the font's own line height and no wrapping.
    int separation = -1, width = -1;
    if (form.ext) {
        separation = TNGetInt32(args, at++);
        width = TNGetInt32(args, at++);
    }
    float xscale = 1, yscale = 1, angle = 0;
    if (form.transformed) {
        xscale = TNGetFloat(args, at++);
        yscale = TNGetFloat(args, at++);
        angle = TNGetFloat(args, at++);
    }
    uint32_t colours[4] = {};
    float alpha = 1;
    if (form.coloured) {
        for (uint32_t& colour : colours) colour = (uint32_t)TNGetInt32(args, at++);
        alpha = TNGetFloat(args, at++);
    }
    // The text is a new buffer owned by this function, whatever type argument 2 has.
    char* text = RValue_NewAppendedText(&args[2]);
    // The drawers without colours take no alpha either; they use the current draw colour and draw
    // alpha.
    if (!form.coloured && !form.transformed) {
        GR_Text_Draw(text, separation, width, x, y);
    } else if (!form.coloured) {
        GR_Text_DrawTransformed(text, separation, width, x, y, xscale, yscale, angle);
    } else if (!form.transformed) {
        GR_Text_DrawColour(text, separation, width, colours[0], colours[1], colours[2], colours[3], x, y, alpha);
    } else {
        GR_Text_DrawTransformedColour(text, separation, width, colours[0], colours[1], colours[2], colours[3], x, y,
                                      xscale, yscale, angle, alpha);
    }
    // All four branches meet here, so the text is freed once. A return added above this line would
    // leak it.
    MEMORY_FREE(text);
}

void F_DrawText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    DrawValue(result, args, TextDraw{false, false, false});
}

void F_DrawTextExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    DrawValue(result, args, TextDraw{true, false, false});
}

void F_DrawTextTransformed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    DrawValue(result, args, TextDraw{false, true, false});
}

void F_DrawTextExtTransformed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    DrawValue(result, args, TextDraw{true, true, false});
}

void F_DrawTextColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    DrawValue(result, args, TextDraw{false, false, true});
}

void F_DrawTextTransformedColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    DrawValue(result, args, TextDraw{false, true, true});
}

void F_DrawTextExtColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    DrawValue(result, args, TextDraw{true, false, true});
}

void F_DrawTextExtTransformedColour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    DrawValue(result, args, TextDraw{true, true, true});
}
