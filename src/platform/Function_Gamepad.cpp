// The gamepad built-ins: see the header.
#include "platform/Function_Gamepad.h"

#include "core/Console.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "platform/Gamepad.h"

// Lets scripts query and adjust pads by number. PadArgument turns the first argument into a pad
// record, and a null record leaves the default result in place. Button and axis queries call
// GamepadIsSupported first, then map the script's code to an index with the pad's number, and only
// then ask the record. Threshold and deadzone share one getter and one setter through a pointer to
// the member. InitGamepadFunctions has to run before scripts can reach any of this by name.
static void Real(RValue* result, double value) { RValue_SetReal(result, value); }

// The pad the first argument names, or null.
static GamepadState* PadArgument(int argc, RValue* args, int* number = nullptr)
{
    // With no arguments the number is left as the caller set it, which is why callers that need it
    // start it at -1.
    if (argc < 1) return nullptr;
    int pad = TNGetInt32(args, 0);
    if (number != nullptr) *number = pad;
    return Gamepad_Get(pad);
}

// A missing argument counts as 0, so gamepad_set_vibration with only one strength sends 0 for the
// other.
static float FloatArgument(int argc, RValue* args, int index) { return argc > index ? TNGetFloat(args, index) : 0.0f; }
// A missing code becomes -1 and is still handed to the mapping functions; it is not turned away
// here.
static int IntArgument(int argc, RValue* args, int index) { return argc > index ? TNGetInt32(args, index) : -1; }

BUILTIN(F_GamepadIsSupported) { Real(result, GamepadIsSupported()); }
BUILTIN(F_GamepadGetDeviceCount) { Real(result, Gamepad_Count()); }

BUILTIN(F_GamepadIsConnected)
{
    Real(result, 0);
    GamepadState* pad = PadArgument(argc, args);
    if (pad != nullptr) Real(result, pad->connected ? 1 : 0);
}

BUILTIN(F_GamepadGetDescription)
{
    Real(result, 0);
    GamepadState* pad = PadArgument(argc, args);
    // Both branches replace the 0 with a string, so the script sees text even for a bad pad.
    RValue_SetString(result, pad != nullptr ? pad->description : "");
}

// The threshold or the deadzone of the pad: read, or set when the value is
// within 0..1 (else the error, and nothing changes).
static void GetSetting(RValue* result, int argc, RValue* args, float GamepadState::*setting)
{
    Real(result, 0);
    GamepadState* pad = PadArgument(argc, args);
    if (pad != nullptr) Real(result, pad->*setting);
}

static void SetSetting(RValue* result, int argc, RValue* args, float GamepadState::*setting, const char* error)
{
    Real(result, 0);
    GamepadState* pad = PadArgument(argc, args);
    if (pad == nullptr) return;
    float value = FloatArgument(argc, args, 1);
    // Written as a negated range test so that NaN, which fails both comparisons, is refused as
    // well. 0 and 1 themselves are accepted; 1.5 is reported and the old setting stays.
    if (!(value >= 0.0f && value <= 1.0f)) {
        Error_Report(error, 0);
        return;
    }
    // The result stays 0 on success too, so a script cannot tell from it whether the value was
    // taken.
    pad->*setting = value;
}

BUILTIN(F_GamepadGetButtonThreshold) { GetSetting(result, argc, args, &GamepadState::threshold); }
BUILTIN(F_GamepadGetAxisDeadzone) { GetSetting(result, argc, args, &GamepadState::deadzone); }

BUILTIN(F_GamepadSetButtonThreshold)
{
    SetSetting(result, argc, args, &GamepadState::threshold, "Button threshold is outside the accepted range");
}

BUILTIN(F_GamepadSetAxisDeadzone)
{
    SetSetting(result, argc, args, &GamepadState::deadzone, "Axis dead zone is outside the accepted range");
}

BUILTIN(F_GamepadButtonCount)
{
    Real(result, 0);
    GamepadState* pad = PadArgument(argc, args);
    if (pad != nullptr) Real(result, pad->GetButtonCount());
}

BUILTIN(F_GamepadAxisCount)
{
    Real(result, 0);
    GamepadState* pad = PadArgument(argc, args);
    if (pad != nullptr) Real(result, pad->GetAxisCount());
}

// The pad and its mapped button index of a (pad, code) call; null for a bad
// pad.
static GamepadState* MappedButton(int argc, RValue* args, int* index)
{
    // The answer is not used here; the call is made for its own sake before the pad is looked up,
    // as in the axis, vibration and colour built-ins.
    GamepadIsSupported();
    int number = -1;
    GamepadState* pad = PadArgument(argc, args, &number);
    // The index is written only when a pad was found. The callers leave theirs uninitialised, so
    // they must test the returned pad before they read it.
    if (pad != nullptr) *index = GamepadMapButton(number, IntArgument(argc, args, 1));
    return pad;
}

BUILTIN(F_GamepadButtonCheck)
{
    Real(result, 0);
    int index;
    GamepadState* pad = MappedButton(argc, args, &index);
    if (pad != nullptr) Real(result, pad->ButtonDown(index) ? 1 : 0);
}

BUILTIN(F_GamepadButtonCheckPressed)
{
    Real(result, 0);
    int index;
    GamepadState* pad = MappedButton(argc, args, &index);
    if (pad != nullptr) Real(result, pad->ButtonPressed(index) ? 1 : 0);
}

BUILTIN(F_GamepadButtonCheckReleased)
{
    Real(result, 0);
    int index;
    GamepadState* pad = MappedButton(argc, args, &index);
    if (pad != nullptr) Real(result, pad->ButtonReleased(index) ? 1 : 0);
}

BUILTIN(F_GamepadButtonValue)
{
    Real(result, 0);
    int index;
    GamepadState* pad = MappedButton(argc, args, &index);
    if (pad != nullptr) Real(result, pad->ButtonValue(index));
}

BUILTIN(F_GamepadAxisValue)
{
    Real(result, 0);
    // Follows the same order as MappedButton, but maps with the axis function; the mapping needs
    // the pad's number as well as the code.
    GamepadIsSupported();
    int number = -1;
    GamepadState* pad = PadArgument(argc, args, &number);
    if (pad != nullptr) Real(result, pad->AxisValue(GamepadMapAxis(number, IntArgument(argc, args, 1))));
}

BUILTIN(F_GamepadSetVibration)
{
    Real(result, 0);
    GamepadIsSupported();
    GamepadState* pad = PadArgument(argc, args);
    // Both strengths are passed on as given, with no range test like the one in SetSetting.
    if (pad != nullptr) pad->SetVibration(FloatArgument(argc, args, 1), FloatArgument(argc, args, 2));
}

BUILTIN(F_GamepadSetColour)
{
    Real(result, 0);
    GamepadIsSupported();
    GamepadState* pad = PadArgument(argc, args);
    if (pad == nullptr) return;
    // Without a colour argument the pad is set to 0.
    int colour = argc > 1 ? TNGetInt32(args, 1) : 0;
    // The log shows the low 24 bits with bit 24 set above them, which keeps the leading zeros:
    // colour 0x80 prints as 0x1000080. Only the log is masked; the pad gets the value unmasked.
    dbg_csol->Output("setting pad color to 0x%x\n", (unsigned)((colour & 0xFFFFFF) | 0x1000000));
    pad->SetColour(colour);
}

// Each row gives the script name, the body and the argument count. The two spellings of the colour
// call share one body.
static const BuiltinTableEntry GAMEPAD_FUNCTIONS[] = {
    {"gamepad_is_supported", F_GamepadIsSupported, 0},
    {"gamepad_get_device_count", F_GamepadGetDeviceCount, 0},
    {"gamepad_is_connected", F_GamepadIsConnected, 1},
    {"gamepad_get_description", F_GamepadGetDescription, 1},
    {"gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1},
    {"gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2},
    {"gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1},
    {"gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2},
    {"gamepad_button_count", F_GamepadButtonCount, 1},
    {"gamepad_button_check", F_GamepadButtonCheck, 2},
    {"gamepad_button_check_pressed", F_GamepadButtonCheckPressed, 2},
    {"gamepad_button_check_released", F_GamepadButtonCheckReleased, 2},
    {"gamepad_button_value", F_GamepadButtonValue, 2},
    {"gamepad_axis_count", F_GamepadAxisCount, 1},
    {"gamepad_axis_value", F_GamepadAxisValue, 2},
    {"gamepad_set_vibration", F_GamepadSetVibration, 3},
    {"gamepad_set_color", F_GamepadSetColour, 2},
    {"gamepad_set_colour", F_GamepadSetColour, 2},
};

void InitGamepadFunctions()
{
    // The count is worked out from the array, so a new row needs no other change here.
    Code_Function_AddTable(GAMEPAD_FUNCTIONS, (int)(sizeof GAMEPAD_FUNCTIONS / sizeof GAMEPAD_FUNCTIONS[0]), 1);
    GamepadInit();
}
