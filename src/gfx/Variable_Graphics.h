// The built-in variables whose values the graphics side holds: the mouse
// through the views drawn in the frame (mouse_x, mouse_y), the overlay's
// frame rate (fps_real) and the application surface's id
// (application_surface). The table of world/Variable_BuiltIn.h registers them
// by name.
#pragma once

#include "world/Variable_BuiltIn.h"

extern const BuiltinVariableAccessor GraphicsVariables[];
extern const int GraphicsVariableCount;
