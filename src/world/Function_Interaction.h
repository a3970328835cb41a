// The interaction family's bodies over the game world: the keyboard, mouse,
// joystick and GPIO built-ins over the input state (world/InputState.h) and
// the high-score built-ins over the table (world/HighScore.h) with the
// high-score display's settings, which only this platform's missing display
// would read. The family's one registration table is the platform's
// (platform/Function_Interaction_Dialog.h). Game thread only.
#pragma once

#include <cstdint>

#include "core/Builtin.h"

// The high-score display's settings (the font name and the three texts are
// the table's captions).
struct HighScoreDisplay {
    int32_t background;  // -1
    uint8_t border;      // 1
    int32_t fontSize;    // 12
    int32_t backColour, newColour, otherColour;  // 15793151, 255, 0
};
extern HighScoreDisplay HighScore_Display;
void HighScoreDisplay_Reset();

// The mouse-button checks (result 1 or 0), shared with the device_mouse_*
// built-ins: button -1 any of buttons 1..3 of the device, 0 none of them,
// 1..3 that button, any other 0.
double Mouse_CheckButton(int button, int device);
double Mouse_CheckButtonPressed(int button, int device);
double Mouse_CheckButtonReleased(int button, int device);

BUILTIN(F_HighscoreShow);
BUILTIN(F_HighscoreSetBackground);
BUILTIN(F_HighscoreSetBorder);
BUILTIN(F_HighscoreSetFont);
BUILTIN(F_HighscoreSetStrings);
BUILTIN(F_HighscoreSetColors);
BUILTIN(F_HighscoreShowExt);
BUILTIN(F_HighscoreClear);
BUILTIN(F_HighscoreAdd);
BUILTIN(F_HighscoreAddCurrent);
BUILTIN(F_HighscoreValue);
BUILTIN(F_HighscoreName);

BUILTIN(F_InteractionNothing);  // the built-ins that do nothing here
BUILTIN(F_KeyboardSetMap);
BUILTIN(F_KeyboardGetMap);
BUILTIN(F_KeyboardUnsetMap);
BUILTIN(F_KeyboardCheck);
BUILTIN(F_KeyboardCheckPressed);
BUILTIN(F_KeyboardCheckReleased);
BUILTIN(F_MouseCheckButton);
BUILTIN(F_MouseCheckButtonPressed);
BUILTIN(F_MouseCheckButtonReleased);
BUILTIN(F_MouseWheelUp);
BUILTIN(F_MouseWheelDown);
BUILTIN(F_KeyboardClear);
BUILTIN(F_MouseClear);
BUILTIN(F_IoClear);
BUILTIN(F_IoHandle);
BUILTIN(F_DeviceMouseDbclickEnable);
