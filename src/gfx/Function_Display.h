// The display and window built-ins of the Graphic family, and the three
// drawing switches. The game runs full screen on the device's display, so
// most setters keep a value or do nothing and most getters give fixed
// values. The display setters reset the graphics device inside the call,
// which frees every surface. Game thread only, GL context current.
#pragma once

#include <cstdint>

#include "core/Builtin.h"

// The switches, held by g_GfxDisplay.
struct DisplaySwitches {
    // Vector-sprite anti-aliasing: the switch and its level (kept within
    // 0..1), read by vector-sprite drawing.
    uint8_t vectorAntialias = 0;
    float vectorAntialiasLevel = 1.0f;
    // Tested by mouse-event dispatch; nothing here clears it.
    uint8_t windowVisible = 1;
    bool operator==(const DisplaySwitches&) const = default;
};
extern DisplaySwitches g_GfxDisplay;  // this module's part of the gfx state, reset by Gfx_ResetState
// The display built-ins' switches.
DisplaySwitches& Display_Switches();

// The device orientation as the script's display value (0 landscape, 1
// portrait, 2 landscape flipped, 3 portrait flipped; -1 unknown); the host
// installs it (null: unknown).
extern int (*Display_GetOrientationHook)();

BUILTIN(F_DisplayGetWidth);
BUILTIN(F_DisplayGetHeight);
BUILTIN(F_DisplayGetColourDepth);
BUILTIN(F_DisplayGetFrequency);
BUILTIN(F_DisplayGetOrientation);
BUILTIN(F_DisplaySetSize);
BUILTIN(F_DisplaySetColourDepth);
BUILTIN(F_DisplaySetFrequency);
BUILTIN(F_DisplaySetAll);
BUILTIN(F_DisplayTestAll);
BUILTIN(F_DisplayReset);
BUILTIN(F_DisplayMouseGetX);
BUILTIN(F_DisplayMouseGetY);
BUILTIN(F_DisplayMouseSet);
// The built-ins of other platforms' displays and windows: they read nothing
// and give 0.
BUILTIN(F_DisplayNothing);

BUILTIN(F_DrawEnableDrawEvent);
BUILTIN(F_DrawEnableSwfAA);
BUILTIN(F_DrawSetSwfAALevel);
BUILTIN(F_DrawGetSwfAALevel);

BUILTIN(F_WindowGetVisible);
BUILTIN(F_WindowSetFullscreen);
BUILTIN(F_WindowGetFullscreen);
BUILTIN(F_WindowSetCaption);
BUILTIN(F_WindowGetCaption);
BUILTIN(F_WindowSetCursor);
BUILTIN(F_WindowGetCursor);
BUILTIN(F_WindowSetColour);
BUILTIN(F_WindowGetColour);
BUILTIN(F_WindowSetMinWidth);
BUILTIN(F_WindowSetMaxWidth);
BUILTIN(F_WindowSetMinHeight);
BUILTIN(F_WindowSetMaxHeight);
BUILTIN(F_WindowSetPosition);
BUILTIN(F_WindowSetSize);
BUILTIN(F_WindowSetRectangle);
BUILTIN(F_WindowCenter);
BUILTIN(F_WindowGetX);
BUILTIN(F_WindowGetY);
BUILTIN(F_WindowGetWidth);
BUILTIN(F_WindowGetHeight);
BUILTIN(F_WindowGetVisibleRects);
BUILTIN(F_WindowMouseGetX);
BUILTIN(F_WindowMouseGetY);
BUILTIN(F_WindowMouseSet);
BUILTIN(F_WindowViewMouseGetX);
BUILTIN(F_WindowViewMouseGetY);
BUILTIN(F_WindowViewsMouseGetX);
BUILTIN(F_WindowViewsMouseGetY);

// The switches back to their defaults.
void Display_ResetSwitches();
