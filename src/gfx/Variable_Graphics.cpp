// The graphics side's built-in variables.
#include "gfx/Variable_Graphics.h"

#include "core/RValue.h"
#include "gfx/DebugOverlay.h"
#include "gfx/Graphics_Window.h"
#include "gfx/Surface.h"

// Supplies the read functions of four built-in variables; each ignores its instance and index, and
// passes one number to Real, which stores it and reports success.
static bool Real(RValue* out, double value)
{
    RValue_SetReal(out, value);
    return true;
}

static bool GV_MouseX(CInstance*, int, RValue* out) { return Real(out, GR_Window_ViewsMouseX(0)); }
static bool GV_MouseY(CInstance*, int, RValue* out) { return Real(out, GR_Window_ViewsMouseY(0)); }
static bool GV_FpsReal(CInstance*, int, RValue* out) { return Real(out, DebugOverlay_FpsReal()); }
// Without an application surface this yields SURFACE_APP_NONE, which reads as -17899859.
static bool GV_ApplicationSurface(CInstance*, int, RValue* out) { return Real(out, g_GfxSurfaces.appSurfaceId); }

const BuiltinVariableAccessor GraphicsVariables[] = {
    {"mouse_x", GV_MouseX, nullptr},
    {"mouse_y", GV_MouseY, nullptr},
    {"fps_real", GV_FpsReal, nullptr},
    {"application_surface", GV_ApplicationSurface, nullptr},
};
// Taken from the array itself, so a new row is counted without further change.
const int GraphicsVariableCount = (int)(sizeof GraphicsVariables / sizeof GraphicsVariables[0]);
