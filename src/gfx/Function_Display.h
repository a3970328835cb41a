// The display and window built-ins of the Graphic family, and the three
// drawing switches. The game runs full screen on the device's display, so
// most setters keep a value or do nothing and most getters give fixed
// values. The display setters reset the graphics device inside the call,
// which frees every surface. Game thread only, GL context current.
#pragma once

#include <cstdint>

struct RValue;
struct CInstance;

// Vector-sprite anti-aliasing: the switch (off at start) and its level
// (1 at start, kept within 0..1), read by vector-sprite drawing.
extern uint8_t Sprite_VectorAntialias;
extern float Sprite_VectorAntialiasLevel;
// Tested by mouse-event dispatch; nothing here clears it.
extern uint8_t Window_Visible;

// The device orientation as the script's display value (0 landscape, 1
// portrait, 2 landscape flipped, 3 portrait flipped; -1 unknown); the host
// installs it (null: unknown).
extern int (*Display_GetOrientationHook)();

#define DISPLAY_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)

DISPLAY_BUILTIN(F_DisplayGetWidth);
DISPLAY_BUILTIN(F_DisplayGetHeight);
DISPLAY_BUILTIN(F_DisplayGetColourDepth);
DISPLAY_BUILTIN(F_DisplayGetFrequency);
DISPLAY_BUILTIN(F_DisplayGetOrientation);
DISPLAY_BUILTIN(F_DisplaySetSize);
DISPLAY_BUILTIN(F_DisplaySetColourDepth);
DISPLAY_BUILTIN(F_DisplaySetFrequency);
DISPLAY_BUILTIN(F_DisplaySetAll);
DISPLAY_BUILTIN(F_DisplayTestAll);
DISPLAY_BUILTIN(F_DisplayReset);
DISPLAY_BUILTIN(F_DisplayMouseGetX);
DISPLAY_BUILTIN(F_DisplayMouseGetY);
DISPLAY_BUILTIN(F_DisplayMouseSet);
// The built-ins of other platforms' displays and windows: they read nothing
// and give 0.
DISPLAY_BUILTIN(F_DisplayNothing);

DISPLAY_BUILTIN(F_DrawEnableDrawEvent);
DISPLAY_BUILTIN(F_DrawEnableSwfAA);
DISPLAY_BUILTIN(F_DrawSetSwfAALevel);
DISPLAY_BUILTIN(F_DrawGetSwfAALevel);

DISPLAY_BUILTIN(F_WindowGetVisible);
DISPLAY_BUILTIN(F_WindowSetFullscreen);
DISPLAY_BUILTIN(F_WindowGetFullscreen);
DISPLAY_BUILTIN(F_WindowSetCaption);
DISPLAY_BUILTIN(F_WindowGetCaption);
DISPLAY_BUILTIN(F_WindowSetCursor);
DISPLAY_BUILTIN(F_WindowGetCursor);
DISPLAY_BUILTIN(F_WindowSetColour);
DISPLAY_BUILTIN(F_WindowGetColour);
DISPLAY_BUILTIN(F_WindowSetMinWidth);
DISPLAY_BUILTIN(F_WindowSetMaxWidth);
DISPLAY_BUILTIN(F_WindowSetMinHeight);
DISPLAY_BUILTIN(F_WindowSetMaxHeight);
DISPLAY_BUILTIN(F_WindowSetPosition);
DISPLAY_BUILTIN(F_WindowSetSize);
DISPLAY_BUILTIN(F_WindowSetRectangle);
DISPLAY_BUILTIN(F_WindowCenter);
DISPLAY_BUILTIN(F_WindowGetX);
DISPLAY_BUILTIN(F_WindowGetY);
DISPLAY_BUILTIN(F_WindowGetWidth);
DISPLAY_BUILTIN(F_WindowGetHeight);
DISPLAY_BUILTIN(F_WindowGetVisibleRects);
DISPLAY_BUILTIN(F_WindowMouseGetX);
DISPLAY_BUILTIN(F_WindowMouseGetY);
DISPLAY_BUILTIN(F_WindowMouseSet);
DISPLAY_BUILTIN(F_WindowViewMouseGetX);
DISPLAY_BUILTIN(F_WindowViewMouseGetY);
DISPLAY_BUILTIN(F_WindowViewsMouseGetX);
DISPLAY_BUILTIN(F_WindowViewsMouseGetY);

#undef DISPLAY_BUILTIN

// Switches and the window's values back to their start (tests).
void Display_ResetSwitches();
