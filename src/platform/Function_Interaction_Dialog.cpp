// The Interaction family's table, its dialog and platform bodies: see the header.
#include "platform/Function_Interaction_Dialog.h"

#include <cstdlib>

#include "core/Console.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/RValue_Convert.h"
#include "core/Support_Various.h"
#include "draw/Function_Interaction_Draw.h"
#include "gfx/Graphics_Window.h"
#include "platform/Dialog.h"
#include "vm/Debug_NetworkInterface.h"
#include "world/Function_Interaction.h"
#include "world/InputState.h"

// Keeps the splash settings, runs the dialogs and registers the interaction family under its
// script names. The splash setters write into one global record, and the media calls go through
// platform hooks that only report success. A blocking dialog turns its arguments into owned texts,
// waits inside a ModalWait scope, then frees them and clears the input; an async one hands back
// the number its dialog call returns. Calls without an implementation log a line or give a fixed
// answer. InitInteractionFunctions must run before scripts can call any of these names.
SplashSettings Splash_Settings;

// Can be called again at any time: the record owns its caption, so the block is freed before the
// assignment overwrites the pointer.
void SplashSettings_Reset()
{
    MEMORY_FREE(Splash_Settings.caption);
    // The values stand in the order of the struct's fields, so adding or moving a field shifts the
    // meaning of those after it. 640 and 480 are the default width and height.
    Splash_Settings = {nullptr, 0, 1, 640, 480, 1, 1, 0, 1, -1.0, 1, 1, 1, 1};
}

// The comma operator runs the reset during static initialisation; the bool itself only gives the
// call a place to stand. It must come after Splash_Settings, since objects in one source file are
// initialised in the order they are written.
static const bool g_splashSet = (SplashSettings_Reset(), true);

// The three hooks show nothing and answer 1, so the "not found" errors in the helpers below are
// not raised with these bodies.
int Platform_ShowVideo(const char*, bool) { return 1; }
int Platform_ShowImage(const char*, int) { return 1; }
int Platform_ShowText(const char*, int) { return 1; }

static void Real(RValue* result, double value) { RValue_SetReal(result, value); }
// The line is passed as an argument and not as the format, so a percent sign in it is printed as
// it is.
static void Log(const char* line) { dbg_csol->Output("%s", line); }

// ---- Splash and media ----

BUILTIN(F_SplashSetCaption)
{
    // The setting owns its caption: the old block is freed first, then replaced by a copy of the
    // script's text.
    MEMORY_FREE(Splash_Settings.caption);
    Splash_Settings.caption = VM_StrDup(TNGetString(args, 0));
}

// Brings a script's truth value down to exactly 0 or 1 for the byte-sized flags.
static uint8_t Flag(RValue* args, int index) { return TNGetBool(args, index) ? 1 : 0; }

BUILTIN(F_SplashSetFullscreen) { Splash_Settings.fullscreen = Flag(args, 0); }
BUILTIN(F_SplashSetBorder) { Splash_Settings.border = Flag(args, 0); }

BUILTIN(F_SplashSetSize)
{
    Splash_Settings.width = TNGetInt32(args, 0);
    Splash_Settings.height = TNGetInt32(args, 1);
}

BUILTIN(F_SplashSetAdapt) { Splash_Settings.adapt = Flag(args, 0); }
BUILTIN(F_SplashSetTop) { Splash_Settings.top = Flag(args, 0); }
BUILTIN(F_SplashSetColor) { Splash_Settings.colour = TNGetInt32(args, 0); }
BUILTIN(F_SplashSetMain) { Splash_Settings.main = Flag(args, 0); }
BUILTIN(F_SplashSetScale) { Splash_Settings.scale = TNGetReal(args, 0); }
BUILTIN(F_SplashSetCursor) { Splash_Settings.cursor = Flag(args, 0); }
BUILTIN(F_SplashSetInterrupt) { Splash_Settings.interrupt = Flag(args, 0); }
BUILTIN(F_SplashSetStopKey) { Splash_Settings.stopKey = Flag(args, 0); }
BUILTIN(F_SplashSetStopMouse) { Splash_Settings.stopMouse = Flag(args, 0); }

// The position of the loop argument is passed in because it differs: splash_show_video has it at
// index 1, while show_video has the fullscreen flag there and the loop at 2.
static void ShowVideo(RValue* args, int loopArgument)
{
    if (!Platform_ShowVideo(TNGetString(args, 0), TNGetBool(args, loopArgument)))
        Error_Report("Video file not found (or name too long).", 0);
    // Runs after a failure too, so input gathered in the meantime is dropped either way.
    IO_Clear();
}

// The delay sits at index 1 for splash_show_image and at 2 for show_image.
static void ShowImage(RValue* args, int delayArgument)
{
    if (!Platform_ShowImage(TNGetString(args, 0), TNGetInt32(args, delayArgument)))
        Error_Report("Image file not found.", 0);
    IO_Clear();
}

// The delay sits at index 1 for splash_show_text and at 3 for show_text.
static void ShowText(RValue* args, int delayArgument)
{
    if (!Platform_ShowText(TNGetString(args, 0), TNGetInt32(args, delayArgument)))
        Error_Report("Text file not found.", 0);
    IO_Clear();
}

// The second argument drives both settings, which end up opposite: true gives fullscreen 1 and
// main 0, false gives 0 and 1. They stay that way for later splash calls.
static void SetFullscreen(RValue* args)
{
    Splash_Settings.fullscreen = Flag(args, 1);
    Splash_Settings.main = Splash_Settings.fullscreen ? 0 : 1;
}

BUILTIN(F_SplashShowVideo) { ShowVideo(args, 1); }
BUILTIN(F_SplashShowImage) { ShowImage(args, 1); }
BUILTIN(F_SplashShowText) { ShowText(args, 1); }

// Arguments are the file, the fullscreen flag and the delay. The flag has to be stored first, so
// that the settings are in place when the image is shown.
BUILTIN(F_ShowImage)
{
    SetFullscreen(args);
    ShowImage(args, 2);
}

BUILTIN(F_ShowVideo)
{
    SetFullscreen(args);
    ShowVideo(args, 2);
}

BUILTIN(F_ShowText)
{
    SetFullscreen(args);
    // The colour takes index 2 here, which pushes the delay to 3. It overwrites the colour set by
    // splash_set_color.
    Splash_Settings.colour = TNGetInt32(args, 2);
    ShowText(args, 3);
}

// ---- Dialogs ----

// The text form of a value; '#' made line breaks when asked.
static char* TextOf(const RValue* value, bool hashToNewline)
{
    // A new block that the caller has to release with MEMORY_FREE. The line breaks are put into
    // this copy, so the script's own value keeps its '#'.
    char* text = RValue_NewAppendedText(value);
    if (hashToNewline) Text_HashToNewline(text);
    return text;
}

// Borrows the window's caption and turns null into an empty text, so the dialogs can rely on a
// valid pointer. Callers must not free it.
static const char* Caption()
{
    const char* caption = GR_Window_GetCaption();
    return caption != nullptr ? caption : "";
}

// A blocking dialog keeps an attached debugger served while it waits.
struct ModalWait {
    // The connection is looked up once and remembered. Begin and End therefore stay paired even if
    // a debugger connects or drops while the dialog is open.
    bool debugger = Debug_IsConnected();
    ModalWait()
    {
        if (debugger) Debug_BeginModalWait();
    }
    ~ModalWait()
    {
        if (debugger) Debug_EndModalWait();
    }
};

BUILTIN(F_ShowMessage)
{
    char* text = TextOf(&args[0], true);
    {
        ModalWait wait;
        Message_Show(text);
    }
    MEMORY_FREE(text);
    IO_Clear();
}

// Returns the dialog's answer after the wait is over. Clearing the input afterwards keeps the key
// or click that closed the dialog from being read as game input.
static int AskQuestion(const char* caption, const RValue* question)
{
    char* text = TextOf(question, true);
    int answer;
    {
        ModalWait wait;
        answer = Dialog_ShowQuestion(caption, text);
    }
    MEMORY_FREE(text);
    IO_Clear();
    return answer;
}

BUILTIN(F_ShowQuestion) { Real(result, AskQuestion(Caption(), &args[0])); }
// Same dialog as show_question, but with an empty caption in place of the window's.
BUILTIN(F_ActionIfQuestion) { Real(result, AskQuestion("", &args[0])); }

// The text is freed right after the call, so it is valid only for that long. There is no ModalWait
// here, unlike in F_ShowMessage, and the script gets the number the dialog call returns.
BUILTIN(F_ShowMessageAsync)
{
    char* text = TextOf(&args[0], true);
    Real(result, Dialog_ShowMessageAsync(Caption(), text));
    MEMORY_FREE(text);
    IO_Clear();
}

BUILTIN(F_ShowQuestionAsync)
{
    char* text = TextOf(&args[0], true);
    Real(result, Dialog_ShowQuestionAsync(Caption(), text));
    MEMORY_FREE(text);
    IO_Clear();
}

// The second argument is reduced to 1 or 0 before it is passed on as the report's flag.
BUILTIN(F_ShowError) { Error_Report(TNGetString(args, 0), TNGetBool(args, 1) ? 1 : 0); }

BUILTIN(F_ShowInfo)
{
    Log("show_info(str) not supported\n");
    IO_Clear();
}

// Loads nothing; the 0 gives the script a defined answer.
BUILTIN(F_LoadInfo)
{
    Log("load_info(str) not supported\n");
    Real(result, 0);
}

// The entered text of a blocking input query (a memory-manager block).
static char* AskString(RValue* args)
{
    // The prompt keeps its '#' characters, while the default text has them turned into line
    // breaks.
    char* prompt = TextOf(&args[0], false);
    char* defaultText = TextOf(&args[1], true);
    // Starts as null, so a dialog that writes no text can be told apart; both callers treat null
    // as an empty entry. Whatever is returned has to be freed by them.
    char* entered = nullptr;
    {
        ModalWait wait;
        Dialog_GetString(Caption(), prompt, defaultText, &entered);
    }
    MEMORY_FREE(prompt);
    MEMORY_FREE(defaultText);
    return entered;
}

BUILTIN(F_GetInteger)
{
    char* entered = AskString(args);
    // atof reads the leading number and ignores the rest: "12abc" gives 12, while "abc" or no
    // entry gives 0. A fraction survives despite the name, so "3.7" gives 3.7.
    Real(result, atof(entered != nullptr ? entered : ""));
    MEMORY_FREE(entered);
    IO_Clear();
}

BUILTIN(F_GetString)
{
    char* entered = AskString(args);
    // The entry goes into the result before its block is freed on the next line; no entry gives an
    // empty string.
    RValue_SetString(result, entered != nullptr ? entered : "");
    MEMORY_FREE(entered);
    IO_Clear();
}

// Also registered as get_integer_async, so this call treats both alike and does not convert the
// default to a number. Prompt and default follow the same '#' rule as in AskString.
BUILTIN(F_GetStringAsync)
{
    char* prompt = TextOf(&args[0], false);
    char* defaultText = TextOf(&args[1], true);
    Real(result, Dialog_GetStringAsync(Caption(), prompt, defaultText));
    MEMORY_FREE(prompt);
    MEMORY_FREE(defaultText);
}

BUILTIN(F_GetLoginAsync)
{
    char* userName = TextOf(&args[0], true);
    char* password = TextOf(&args[1], true);
    // Uses the two script values alone, without the window's caption. Both texts are freed as soon
    // as the call returns.
    Real(result, Dialog_GetLoginAsync(userName, password));
    MEMORY_FREE(userName);
    MEMORY_FREE(password);
}

// ---- Message, menu, colour and file stubs ----

BUILTIN(F_ShowMessageExt)
{
    // Shows no dialog; the fixed answer of 1 stands for the first button.
    Log("show_message_ext(str,but1,but2,but3) not impleneted\n");
    Real(result, 1);
    IO_Clear();
}

// This and the message_* calls after it only log their line. They leave the result and the input
// state untouched.
BUILTIN(F_MessageBackground) { Log("message_background(back) not impleneted\n"); }
BUILTIN(F_MessageButton) { Log("message_button(spr) not impleneted\n"); }
BUILTIN(F_MessageAlpha) { Log("message_alpha(alpha) not impleneted\n"); }
BUILTIN(F_MessageTextFont) { Log("message_text_font(name,size,color,style) not impleneted\n"); }
BUILTIN(F_MessageButtonFont) { Log("message_button_font(name,size,color,style) not impleneted\n"); }
BUILTIN(F_MessageInputFont) { Log("message_input_font(name,size,color,style) not impleneted\n"); }
BUILTIN(F_MessageMouseColor) { Log("message_mouse_color(col) not impleneted\n"); }
BUILTIN(F_MessageInputColor) { Log("message_input_color(col) not impleneted\n"); }
BUILTIN(F_MessagePosition) { Log("message_position(x,y) not impleneted\n"); }
BUILTIN(F_MessageSize) { Log("message_size(w,h)not impleneted\n"); }
BUILTIN(F_MessageCaption) { Log("message_caption(show,str) not impleneted\n"); }

// Shared by the menu and colour calls: the line is logged, the answer is 0 and the input is
// cleared as after a real dialog.
static void LoggedZero(RValue* result, const char* line)
{
    Log(line);
    Real(result, 0);
    IO_Clear();
}

BUILTIN(F_ShowMenu) { LoggedZero(result, "show_menu(str,default) not implemented.\n"); }
BUILTIN(F_ShowMenuPos) { LoggedZero(result, "show_menu_pos(X,Y,str,default) not implemented.\n"); }
BUILTIN(F_GetColor) { LoggedZero(result, "get_color(def) is not implemented\n"); }

// The file dialogs answer no file on this platform.
BUILTIN(F_GetFilename)
{
    // Four script names share this body, with two or four arguments; it reads none of them and
    // logs nothing.
    RValue_SetString(result, "");
    IO_Clear();
}

BUILTIN(F_GetDirectory)
{
    Log("get_directory(dname) not implemented.\n");
    // The empty string is the same "nothing chosen" answer that the file dialogs give.
    RValue_SetString(result, "");
    IO_Clear();
}

BUILTIN(F_GetDirectoryAlt)
{
    Log("get_directory_alt(capt,root) not implemented.\n");
    RValue_SetString(result, "");
    IO_Clear();
}

// ---- Registration ----

// Flag 1.
static const BuiltinTableEntry SPLASH_FUNCTIONS[] = {
    {"splash_set_caption", F_SplashSetCaption, 1},
    {"splash_set_fullscreen", F_SplashSetFullscreen, 1},
    {"splash_set_border", F_SplashSetBorder, 1},
    {"splash_set_size", F_SplashSetSize, 2},
    {"splash_set_adapt", F_SplashSetAdapt, 1},
    {"splash_set_top", F_SplashSetTop, 1},
    {"splash_set_color", F_SplashSetColor, 1},
    {"splash_set_main", F_SplashSetMain, 1},
    {"splash_set_scale", F_SplashSetScale, 1},
    {"splash_set_cursor", F_SplashSetCursor, 1},
    {"splash_set_interrupt", F_SplashSetInterrupt, 1},
    {"splash_set_stop_key", F_SplashSetStopKey, 1},
    {"splash_set_stop_mouse", F_SplashSetStopMouse, 1},
    {"splash_show_video", F_SplashShowVideo, 2},
    {"splash_show_image", F_SplashShowImage, 2},
    {"splash_show_text", F_SplashShowText, 2},
    {"show_image", F_ShowImage, 3},
    {"show_video", F_ShowVideo, 3},
    {"show_text", F_ShowText, 4},
};

// Flag 0.
static const BuiltinTableEntry INTERACTION_FUNCTIONS[] = {
    {"show_message", F_ShowMessage, 1},
    {"show_question", F_ShowQuestion, 1},
    {"show_message_async", F_ShowMessageAsync, 1},
    {"show_question_async", F_ShowQuestionAsync, 1},
    {"show_error", F_ShowError, 2},
    {"show_info", F_ShowInfo, 0},
    {"load_info", F_LoadInfo, 1},
    {"get_integer", F_GetInteger, 2},
    {"get_integer_async", F_GetStringAsync, 2},
    {"get_string", F_GetString, 2},
    {"get_string_async", F_GetStringAsync, 2},
    {"get_login_async", F_GetLoginAsync, 2},
    {"show_message_ext", F_ShowMessageExt, 4},
    {"message_background", F_MessageBackground, 1},
    {"message_button", F_MessageButton, 1},
    {"message_alpha", F_MessageAlpha, 1},
    {"message_text_font", F_MessageTextFont, 4},
    {"message_button_font", F_MessageButtonFont, 4},
    {"message_input_font", F_MessageInputFont, 4},
    {"message_mouse_color", F_MessageMouseColor, 1},
    {"message_input_color", F_MessageInputColor, 1},
    {"message_position", F_MessagePosition, 2},
    {"message_size", F_MessageSize, 2},
    {"message_caption", F_MessageCaption, 2},
    {"show_menu", F_ShowMenu, 2},
    {"show_menu_pos", F_ShowMenuPos, 4},
    {"get_color", F_GetColor, 1},
    {"get_open_filename", F_GetFilename, 2},
    {"get_save_filename", F_GetFilename, 2},
    {"get_open_filename_ext", F_GetFilename, 4},
    {"get_save_filename_ext", F_GetFilename, 4},
    {"get_directory", F_GetDirectory, 1},
    {"get_directory_alt", F_GetDirectoryAlt, 2},
    {"highscore_show", F_HighscoreShow, 1},
    {"highscore_set_background", F_HighscoreSetBackground, 1},
    {"highscore_set_border", F_HighscoreSetBorder, 1},
    {"highscore_set_font", F_HighscoreSetFont, 3},
    {"highscore_set_strings", F_HighscoreSetStrings, 3},
    {"highscore_set_colors", F_HighscoreSetColors, 3},
    {"highscore_show_ext", F_HighscoreShowExt, 7},
    {"highscore_clear", F_HighscoreClear, 0},
    {"highscore_add", F_HighscoreAdd, 2},
    {"highscore_add_current", F_HighscoreAddCurrent, 0},
    {"highscore_value", F_HighscoreValue, 1},
    {"highscore_name", F_HighscoreName, 1},
    {"draw_highscore", F_DrawHighscore, 4},
    {"keyboard_get_numlock", F_InteractionNothing, 0},
    {"keyboard_set_numlock", F_InteractionNothing, 1},
    {"keyboard_key_press", F_InteractionNothing, 1},
    {"keyboard_key_release", F_InteractionNothing, 1},
    {"keyboard_check_direct", F_InteractionNothing, 1},
    {"keyboard_set_map", F_KeyboardSetMap, 2},
    {"keyboard_get_map", F_KeyboardGetMap, 1},
    {"keyboard_unset_map", F_KeyboardUnsetMap, 0},
    {"keyboard_check", F_KeyboardCheck, 1},
    {"keyboard_check_pressed", F_KeyboardCheckPressed, 1},
    {"keyboard_check_released", F_KeyboardCheckReleased, 1},
    {"mouse_check_button", F_MouseCheckButton, 1},
    {"mouse_check_button_pressed", F_MouseCheckButtonPressed, 1},
    {"mouse_check_button_released", F_MouseCheckButtonReleased, 1},
    {"mouse_wheel_up", F_MouseWheelUp, 0},
    {"mouse_wheel_down", F_MouseWheelDown, 0},
    {"joystick_exists", F_InteractionNothing, 1},
    {"joystick_direction", F_InteractionNothing, 1},
    {"joystick_name", F_InteractionNothing, 1},
    {"joystick_axes", F_InteractionNothing, 1},
    {"joystick_buttons", F_InteractionNothing, 1},
    {"joystick_has_pov", F_InteractionNothing, 1},
    {"joystick_check_button", F_InteractionNothing, 2},
    {"joystick_xpos", F_InteractionNothing, 1},
    {"joystick_ypos", F_InteractionNothing, 1},
    {"joystick_zpos", F_InteractionNothing, 1},
    {"joystick_rpos", F_InteractionNothing, 1},
    {"joystick_upos", F_InteractionNothing, 1},
    {"joystick_vpos", F_InteractionNothing, 1},
    {"joystick_pov", F_InteractionNothing, 1},
    {"keyboard_clear", F_KeyboardClear, 1},
    {"mouse_clear", F_MouseClear, 1},
    {"io_clear", F_IoClear, 0},
    {"io_handle", F_IoHandle, 0},
    {"device_mouse_dbclick_enable", F_DeviceMouseDbclickEnable, 1},
    {"keyboard_wait", F_InteractionNothing, 0},
    {"mouse_wait", F_InteractionNothing, 0},
    {"browser_input_capture", F_InteractionNothing, 1},
    {"gpio_set", F_InteractionNothing, 2},
    {"gpio_clear", F_InteractionNothing, 1},
    {"gpio_get", F_InteractionNothing, 1},
    {"gpio_set_mode", F_InteractionNothing, 2},
    {"F_GPIO_Set_Function", F_InteractionNothing, 2},
};

void InitInteractionFunctions()
{
    // The window owns its caption block, so the old one is freed before a fresh copy of the
    // default takes its place.
    MEMORY_FREE(GR_Window().windowCaption);
    GR_Window().windowCaption = VM_StrDup("Made with Loomcraft: Brimel");
    // The tables are added separately because one flag covers a whole table: 1 for the splash
    // names, 0 for the rest.
    Code_Function_AddTable(SPLASH_FUNCTIONS, (int)(sizeof SPLASH_FUNCTIONS / sizeof SPLASH_FUNCTIONS[0]), 1);
    // Names bound to F_InteractionNothing, such as the joystick_* and gpio_* ones, are registered
    // as well, so a script that uses them still finds a function to call.
    Code_Function_AddTable(INTERACTION_FUNCTIONS,
                           (int)(sizeof INTERACTION_FUNCTIONS / sizeof INTERACTION_FUNCTIONS[0]), 0);
}
