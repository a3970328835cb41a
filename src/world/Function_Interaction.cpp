// The interaction family's bodies over the game world: see the header.
#include "world/Function_Interaction.h"

#include "core/RValue.h"
#include "world/HighScore.h"
#include "world/InputState.h"
#include "world/Run.h"
#include "world/Run_Globals.h"

// Turns script calls on mouse, keyboard and high scores into calls on the input state and the
// score table. Arguments are read from args by position, and the checks write 1 or 0 to the result
// while the setters leave it alone. Button and key checks share one routine each, which is handed
// the held, pressed or released test. The display settings live in one global that starts as a
// copy of these defaults, and the two show calls clear the input once the display returns.
static const HighScoreDisplay DISPLAY_DEFAULTS = {-1, 1, 12, 15793151, 255, 0};
HighScoreDisplay HighScore_Display = DISPLAY_DEFAULTS;

// Copies the whole struct back, so the font size returns to 12; the captions lie outside it and
// keep their texts.
void HighScoreDisplay_Reset() { HighScore_Display = DISPLAY_DEFAULTS; }

static void Real(RValue* result, double value) { RValue_SetReal(result, value); }

// ---- Mouse buttons ----

typedef bool (*ButtonCheck)(int button, int device);

// The codes -1 and 0 are answered from the combined state of buttons 1 to 3. With just button 2
// active, -1 gives 1, 0 gives 0, 2 gives 1 and 3 gives 0.
static double CheckButton(ButtonCheck check, int button, int device)
{
    bool any = check(1, device) || check(2, device) || check(3, device);
    if (button == -1) return any ? 1 : 0;
    if (button == 0) return any ? 0 : 1;
    if (button >= 1 && button <= 3) return check(button, device) ? 1 : 0;
    return 0;
}

double Mouse_CheckButton(int button, int device) { return CheckButton(IO_ButtonCheck, button, device); }
double Mouse_CheckButtonPressed(int button, int device) { return CheckButton(IO_ButtonCheckPressed, button, device); }
double Mouse_CheckButtonReleased(int button, int device)
{
    return CheckButton(IO_ButtonCheckReleased, button, device);
}

BUILTIN(F_MouseCheckButton) { Real(result, Mouse_CheckButton(TNGetInt32(args, 0), 0)); }
BUILTIN(F_MouseCheckButtonPressed) { Real(result, Mouse_CheckButtonPressed(TNGetInt32(args, 0), 0)); }
BUILTIN(F_MouseCheckButtonReleased) { Real(result, Mouse_CheckButtonReleased(TNGetInt32(args, 0), 0)); }
BUILTIN(F_MouseWheelUp) { Real(result, IO_WheelUp(0) ? 1 : 0); }
BUILTIN(F_MouseWheelDown) { Real(result, IO_WheelDown(0) ? 1 : 0); }

// ---- Keyboard ----

typedef bool (*KeyCheck)(int key);

// Key 0 none of the codes 0..255, key 1 any of them, 2..255 that key.
static double CheckKey(KeyCheck check, int key)
{
    // The scan stops at the first code that passes. With one key active, any is true, so key 1
    // yields 1 and key 0 yields 0; with no key active the two results swap.
    if (key == 0 || key == 1) {
        bool any = false;
        for (int code = 0; code < 256 && !any; code++) any = check(code);
        return (key == 1) == any ? 1 : 0;
    }
    if (key >= 2 && key <= 255) return check(key) ? 1 : 0;
    return 0;
}

BUILTIN(F_KeyboardCheck) { Real(result, CheckKey(IO_KeyCheck, TNGetInt32(args, 0))); }
BUILTIN(F_KeyboardCheckPressed) { Real(result, CheckKey(IO_KeyCheckPressed, TNGetInt32(args, 0))); }
BUILTIN(F_KeyboardCheckReleased) { Real(result, CheckKey(IO_KeyCheckReleased, TNGetInt32(args, 0))); }

BUILTIN(F_KeyboardSetMap) { IO_SetKeyMap(TNGetInt32(args, 0), TNGetInt32(args, 1)); }
BUILTIN(F_KeyboardGetMap) { Real(result, IO_GetKeyMap(TNGetInt32(args, 0))); }
BUILTIN(F_KeyboardUnsetMap) { IO_ResetKeyMap(); }

BUILTIN(F_KeyboardClear)
{
    // Pending messages are taken in before the clear, so input they bring is cleared too; in the
    // other order it would still be there afterwards.
    ProcessMessages();
    IO_KeyClear(TNGetInt32(args, 0));
}

BUILTIN(F_MouseClear)
{
    ProcessMessages();
    int button = TNGetInt32(args, 0);
    // -1 has the same meaning as in the checks, buttons 1 to 3, and is spread over one clear per
    // button.
    if (button == -1) {
        for (int each = 1; each <= 3; each++) IO_ButtonClear(each, 0);
    } else {
        IO_ButtonClear(button, 0);
    }
}

BUILTIN(F_IoClear)
{
    ProcessMessages();
    IO_Clear();
}

BUILTIN(F_IoHandle) { ProcessMessages(); }
BUILTIN(F_DeviceMouseDbclickEnable) { IO_DoubleClickEnabled = TNGetBool(args, 0) ? 1 : 0; }
BUILTIN(F_InteractionNothing) {}

// ---- High scores ----

BUILTIN(F_HighscoreShow)
{
    HighScore_Show();
    IO_Clear();
}

BUILTIN(F_HighscoreSetBackground) { HighScore_Display.background = TNGetInt32(args, 0); }
BUILTIN(F_HighscoreSetBorder) { HighScore_Display.border = TNGetBool(args, 0) ? 1 : 0; }

static void SetFont(const char* name, int size)
{
    // A null or empty name leaves the size unchanged as well, so font and size change together or
    // not at all.
    if (name == nullptr || name[0] == 0) return;
    HighScore_SetCaption(HIGHSCORE_CAPTION_FONT, name);
    HighScore_Display.fontSize = size;
}

BUILTIN(F_HighscoreSetFont) { SetFont(TNGetString(args, 0), TNGetInt32(args, 1)); }

BUILTIN(F_HighscoreSetStrings)
{
    HighScore_SetCaption(HIGHSCORE_CAPTION_TITLE, TNGetString(args, 0));
    HighScore_SetCaption(HIGHSCORE_CAPTION_NOBODY, TNGetString(args, 1));
    HighScore_SetCaption(HIGHSCORE_CAPTION_ESCAPE, TNGetString(args, 2));
}

BUILTIN(F_HighscoreSetColors)
{
    HighScore_Display.backColour = TNGetInt32(args, 0);
    HighScore_Display.newColour = TNGetInt32(args, 1);
    HighScore_Display.otherColour = TNGetInt32(args, 2);
}

BUILTIN(F_HighscoreShowExt)
{
    // These assignments outlast the call, so a later plain show uses them too. backColour is not
    // among them and keeps its value.
    HighScore_Display.background = TNGetInt32(args, 1);
    HighScore_Display.border = TNGetBool(args, 2) ? 1 : 0;
    HighScore_Display.newColour = TNGetInt32(args, 3);
    HighScore_Display.otherColour = TNGetInt32(args, 4);
    SetFont(TNGetString(args, 5), TNGetInt32(args, 6));
    HighScore_Show();
    IO_Clear();
}

BUILTIN(F_HighscoreClear) { HighScore_Clear(); }
BUILTIN(F_HighscoreAdd) { HighScore_Add(TNGetString(args, 0), TNGetInt32(args, 1)); }

BUILTIN(F_HighscoreAddCurrent)
{
    // The entry goes in under a fixed name, and unlike highscore_add this call also clears the
    // input.
    HighScore_Add("DEFAULT", Run_Score);
    IO_Clear();
}

BUILTIN(F_HighscoreValue) { Real(result, HighScore_Value(TNGetInt32(args, 0))); }
BUILTIN(F_HighscoreName) { RValue_SetString(result, HighScore_Name(TNGetInt32(args, 0))); }
