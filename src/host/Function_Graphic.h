// The Graphic family's registration: InitGraphicFunctions registers the
// family from its one table, in the order the game file expects, each name
// holding colour preceded by its twin with color. The bodies live with the
// subsystems they serve (gfx/Function_Display.h, gfx/Function_Draw.h,
// gfx/Function_Text.h, gfx/Function_Surface.h, draw/Function_Sprite_Draw.h,
// draw/Function_Text_Draw.h).
// Game thread only.
#pragma once

void InitGraphicFunctions();
