// The display and window built-ins: see the header.
#include "gfx/Function_Display.h"

#include "core/Builtin.h"
#include "core/RValue.h"
#include "gfx/Graphics_Window.h"
#include "gpu/GraphicsCaps.h"
#include "gpu/GraphicsDevice.h"
#include "world/Run.h"

// Answers script queries about the display, mouse and window, and carries out changes to them,
// mostly by converting arguments and forwarding to the GR_ layer. The little state kept here is
// the one switches object, shared with other code through its accessor and put back to defaults by
// the reset function. The display mode setters reset the graphics device at once, while the
// display reset built-in only stores its settings and starts a countdown. Two further switches,
// automatic drawing and that countdown, belong to the run loop.
DisplaySwitches g_GfxDisplay;
// Returns a reference, so a write by the caller is what the built-ins here see next.
DisplaySwitches& Display_Switches() { return g_GfxDisplay; }

// Null until a platform layer installs a function; without one the orientation query answers -1.
int (*Display_GetOrientationHook)();

// Widens any int or float answer to the double that scripts use, without loss.
static void Real(RValue* result, double value) { RValue_SetReal(result, value); }

// Overwrites the object in place, so references obtained earlier stay valid and show the defaults.
void Display_ResetSwitches() { g_GfxDisplay = DisplaySwitches{}; }

// ---- Display ----

void F_DisplayGetWidth(RValue* result, CInstance*, CInstance*, int, RValue*) { Real(result, GR_Display_GetWidth()); }

void F_DisplayGetHeight(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    Real(result, GR_Display_GetHeight());
}

void F_DisplayGetColourDepth(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    Real(result, GR_Display_GetColourDepth());
}

void F_DisplayGetFrequency(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    Real(result, GR_Display_GetFrequency());
}

void F_DisplayGetOrientation(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    Real(result, Display_GetOrientationHook != nullptr ? Display_GetOrientationHook() : -1);
}

// The setters accept everything; the device is reset before they return.
static void SetAndReset(RValue* result, int accepted)
{
    // The setting was handed over while this function's argument was being evaluated, so the reset
    // below already runs with it. The reset happens whatever the answer was.
    Real(result, accepted);
    GR_D3D_Reset();
}

void F_DisplaySetSize(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int width = TNGetInt32(args, 0), height = TNGetInt32(args, 1);
    SetAndReset(result, GR_Display_SetSize(width, height));
}

void F_DisplaySetColourDepth(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    SetAndReset(result, GR_Display_SetColourDepth(TNGetInt32(args, 0)));
}

void F_DisplaySetFrequency(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    SetAndReset(result, GR_Display_SetFrequency(TNGetInt32(args, 0)));
}

void F_DisplaySetAll(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int width = TNGetInt32(args, 0), height = TNGetInt32(args, 1);
    // Frequency comes before depth, both in the script and in the back-end call.
    int frequency = TNGetInt32(args, 2), depth = TNGetInt32(args, 3);
    SetAndReset(result, GR_Display_SetAll(width, height, frequency, depth));
}

void F_DisplayTestAll(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int width = TNGetInt32(args, 0), height = TNGetInt32(args, 1);
    int frequency = TNGetInt32(args, 2), depth = TNGetInt32(args, 3);
    // Only asks: unlike the setters it goes through Real directly, so the device is not reset.
    Real(result, GR_Display_TestAll(width, height, frequency, depth));
}

// The reset itself waits for the start of the next frame.
void F_DisplayReset(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Only the low byte counts: 4 stays 4, while 260 also gives 4 and 256 gives 0.
    GR_Display_SetAA(TNGetInt32(args, 0) & 0xFF);
    GR_Display_SetVSync(TNGetBool(args, 1));
    // Set after both settings are stored, so the later reset finds them. Calling again before then
    // just writes 1 again.
    Run_DisplayResetCountdown = 1;
    Real(result, 0);
}

void F_DisplayMouseGetX(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    Real(result, GR_Display_MouseGetX());
}

void F_DisplayMouseGetY(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    Real(result, GR_Display_MouseGetY());
}

// Gives no answer; the result slot stays as it was.
void F_DisplayMouseSet(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Display_MouseSet(TNGetInt32(args, 0), TNGetInt32(args, 1));
}

// Ignores its arguments and answers 0, for names that have no effect here.
void F_DisplayNothing(RValue* result, CInstance*, CInstance*, int, RValue*) { Real(result, 0); }

// ---- Drawing switches ----

void F_DrawEnableDrawEvent(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // Lives with the run loop, outside the switches object, so resetting the switches does not
    // touch it.
    Run_AutomaticDrawing = TNGetBool(args, 0) ? 1 : 0;
}

void F_DrawEnableSwfAA(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    g_GfxDisplay.vectorAntialias = TNGetBool(args, 0) ? 1 : 0;
}

void F_DrawSetSwfAALevel(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    float level = TNGetFloat(args, 0);
    // Clamped to 0 to 1 before it is stored: -0.5 gives 0, 0.4 is kept and 3 gives 1. Readers of
    // the switches can rely on that range for levels set here.
    g_GfxDisplay.vectorAntialiasLevel = level < 0.0f ? 0.0f : (level > 1.0f ? 1.0f : level);
}

void F_DrawGetSwfAALevel(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // Returns the clamped level, not what the script passed. As it was held as a float, 0.1 comes
    // back as about 0.1000000015.
    Real(result, g_GfxDisplay.vectorAntialiasLevel);
}

// ---- Window ----

void F_WindowGetVisible(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // Reports the stored switch and does not ask the window layer, so whoever shows or hides the
    // window has to keep the switch up to date.
    Real(result, g_GfxDisplay.windowVisible);
}

void F_WindowSetFullscreen(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Window_SetFullscreen(TNGetBool(args, 0));
}

void F_WindowGetFullscreen(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    Real(result, GR_Window_GetFullscreen());
}

void F_WindowSetCaption(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Window_SetCaption(TNGetString(args, 0));
}

void F_WindowGetCaption(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetString(result, GR_Window_GetCaption());
}

void F_WindowSetCursor(RValue*, CInstance*, CInstance*, int, RValue* args) { GR_Window_SetCursor(TNGetInt32(args, 0)); }

void F_WindowGetCursor(RValue* result, CInstance*, CInstance*, int, RValue*) { Real(result, GR_Window_GetCursor()); }

void F_WindowSetColour(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // The signed value is reinterpreted bit for bit: -1 becomes 0xFFFFFFFF.
    GR_Window_SetColour((uint32_t)TNGetInt32(args, 0));
}

void F_WindowGetColour(RValue* result, CInstance*, CInstance*, int, RValue*) { Real(result, GR_Window_GetColour()); }

void F_WindowSetMinWidth(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // Like the other three limits, passed on as given; minimum and maximum are not compared here.
    GR_Window_SetMinWidth(TNGetInt32(args, 0));
}

void F_WindowSetMaxWidth(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Window_SetMaxWidth(TNGetInt32(args, 0));
}

void F_WindowSetMinHeight(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Window_SetMinHeight(TNGetInt32(args, 0));
}

void F_WindowSetMaxHeight(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Window_SetMaxHeight(TNGetInt32(args, 0));
}

void F_WindowSetPosition(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Window_SetPosition(TNGetInt32(args, 0), TNGetInt32(args, 1));
}

void F_WindowSetSize(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Window_SetSize(TNGetInt32(args, 0), TNGetInt32(args, 1));
}

void F_WindowSetRectangle(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Window_SetRectangle(TNGetInt32(args, 0), TNGetInt32(args, 1), TNGetInt32(args, 2), TNGetInt32(args, 3));
}

void F_WindowCenter(RValue*, CInstance*, CInstance*, int, RValue*) { GR_Window_Center(); }

void F_WindowGetX(RValue* result, CInstance*, CInstance*, int, RValue*) { Real(result, GR_Window_GetX()); }

void F_WindowGetY(RValue* result, CInstance*, CInstance*, int, RValue*) { Real(result, GR_Window_GetY()); }

void F_WindowGetWidth(RValue* result, CInstance*, CInstance*, int, RValue*) { Real(result, GR_Window_GetWidth()); }

void F_WindowGetHeight(RValue* result, CInstance*, CInstance*, int, RValue*) { Real(result, GR_Window_GetHeight()); }

// The window layer reports no rectangles here: an empty array.
void F_WindowGetVisibleRects(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The values are dropped. The reads remain so that an argument of the wrong kind is still
    // reported, which means four arguments must be present.
    for (int i = 0; i < 4; i++) TNGetReal(args, i);
    // With a count of 0 there are no elements to read, hence the null pointer.
    RValue_SetRealArray(result, 0, nullptr);
}

void F_WindowMouseGetX(RValue* result, CInstance*, CInstance*, int, RValue*) { Real(result, GR_Window_MouseX()); }

void F_WindowMouseGetY(RValue* result, CInstance*, CInstance*, int, RValue*) { Real(result, GR_Window_MouseY()); }

void F_WindowMouseSet(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Window_SetMousePosition(TNGetInt32(args, 0), TNGetInt32(args, 1));
}

void F_WindowViewMouseGetX(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The argument picks the view whose mouse position is asked for.
    Real(result, GR_Window_ViewMouseX(TNGetInt32(args, 0)));
}

void F_WindowViewMouseGetY(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    Real(result, GR_Window_ViewMouseY(TNGetInt32(args, 0)));
}

void F_WindowViewsMouseGetX(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // Takes no argument from the script; the 0 is fixed here, as in the Y version.
    Real(result, GR_Window_ViewsMouseX(0));
}

void F_WindowViewsMouseGetY(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    Real(result, GR_Window_ViewsMouseY(0));
}
