// The text drawing built-ins of the Graphic family: draw_text and its
// _ext, _transformed and _colour forms draw the text form of any value with
// the text state of gfx/Graphics_Text.h. Registered by the Graphic family's
// table (host/Function_Graphic.h). Game thread only.
#pragma once

#include "core/Builtin.h"

BUILTIN(F_DrawText);
BUILTIN(F_DrawTextExt);
BUILTIN(F_DrawTextTransformed);
BUILTIN(F_DrawTextExtTransformed);
BUILTIN(F_DrawTextColour);
BUILTIN(F_DrawTextTransformedColour);
BUILTIN(F_DrawTextExtColour);
BUILTIN(F_DrawTextExtTransformedColour);
