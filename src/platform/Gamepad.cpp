// The gamepad table: see the header.
#include "platform/Gamepad.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/Console.h"
#include "core/DS_Native.h"
#include "core/MemoryManager.h"
#include "io/LoadSaveFOpen.h"

// Keeps a table of pads whose values are refreshed step by step and can be asked for held, pressed
// and released. Key events pass through GamepadKeyInput and GamepadICadeInput into arcade values,
// which GamepadUpdateICade copies into pad 0 before GamepadPollControllers reads SDL for the later
// pads. Both paths end in GamepadState::Update, which moves the current values to the previous
// ones. Script codes go through the mapping functions first, because the reading methods take
// array indices with flag bits. The shared state is g_pads; while its table is empty, a step does
// nothing.
static const int FLAG_AXIS_AS_BUTTON = 0x1000;  // for axis reads: a button as an axis
static const int FLAG_NEGATIVE = 0x2000;
static const int FLAG_IGNORED = 0x4000;
static const int FLAG_NEGATED = 0x8000;

// A controller of the machine.
struct Controller {
    // The instance id tells a controller found earlier from a new one, since SDL's device numbers
    // shift when something is unplugged.
    SDL_JoystickID id;
    // Set for mapped controllers too, where it is borrowed from the controller handle; see
    // CloseController.
    SDL_Joystick* joystick;
    SDL_GameController* controller;  // null: no game-controller mapping
    // Set at the first poll that sees the entry, so the player index is assigned once.
    bool handlerInstalled;
    // The start button at the last poll, kept so that a held button counts as one press.
    bool startDown;
};

// The service's state, one record; Gamepad_Reset puts it back.
struct GamepadServiceState {
    int count = 0;
    // Owns the pads: GamepadResizeTable deletes those it drops, Gamepad_Reset deletes the rest.
    GamepadState** pads = nullptr;  // null entries: no pad
    // Indexed by controller position, which is the pad number minus 1.
    int32_t controllerKind[4] = {};
    float arcadeButtons[GAMEPAD_ARCADE_BUTTONS] = {};
    float arcadeAxes[GAMEPAD_ARCADE_AXES] = {};
    uint32_t arcadeKeysHeld = 0;  // arcade bits of the keys held down
    // Set by GamepadPauseHandler and cleared by the next poll that finds a controller at that
    // position.
    uint8_t pausePressed[4] = {};
    // The controllers in the order they were found: a position is an index here.
    std::vector<Controller> controllers;
    int sdlState = 0;  // 0 not tried, 1 up, -1 failed; kept by the reset
};
static GamepadServiceState g_pads;

int Gamepad_Count() { return g_pads.count; }

int Gamepad_ControllerKind(int position) { return position >= 0 && position < 4 ? g_pads.controllerKind[position] : 0; }

void Gamepad_SetControllerKind(int position, int kind)
{
    if (position >= 0 && position < 4) g_pads.controllerKind[position] = kind;
}

static float* NewValues(int count)
{
    // A count of zero gives a null array, so code that touches the arrays tests the count or the
    // pointer first.
    if (count <= 0) return nullptr;
    float* values = (float*)MEMORY_ALLOC(sizeof(float) * (size_t)count);
    memset(values, 0, sizeof(float) * (size_t)count);
    return values;
}

static void FreeValues(float*& values)
{
    // Taking the pointer by reference lets the owner's field be nulled here, so no stale pointer
    // remains after the array is gone.
    MEMORY_FREE(values);
    values = nullptr;
}

static void ZeroValues(float* values, int count)
{
    if (values != nullptr && count > 0) memset(values, 0, sizeof(float) * (size_t)count);
}

// The pad starts unconnected, so the first GamepadSetConnected with true counts as a change and
// posts an event.
GamepadState::GamepadState(int buttonCount, int axisCount)
    : connected(0), buttonCount(buttonCount), axisCount(axisCount), previousButtons(NewValues(buttonCount)),
      buttons(NewValues(buttonCount)), axes(NewValues(axisCount)), previousAxes(NewValues(axisCount)),
      threshold(0.5f), deadzone(0.0f), vibrationLeft(0.0f), vibrationRight(0.0f), description{}
{
    dbg_csol->Output("GAMEPAD: %d axis values (last) at 0x%x\n", axisCount, (unsigned)(uintptr_t)previousAxes);
}

GamepadState::~GamepadState()
{
    FreeValues(previousButtons);
    FreeValues(buttons);
    FreeValues(axes);
    FreeValues(previousAxes);
}

void GamepadState::Resize(int newButtonCount, int newAxisCount)
{
    // Current and previous arrays are replaced together because they share one count. An unchanged
    // count keeps its values, so polling can call this at each step without losing the history
    // that pressed and released need.
    if (newButtonCount != buttonCount) {
        FreeValues(previousButtons);
        FreeValues(buttons);
        buttonCount = newButtonCount;
        previousButtons = NewValues(buttonCount);
        buttons = NewValues(buttonCount);
    }
    if (newAxisCount != axisCount) {
        FreeValues(axes);
        FreeValues(previousAxes);
        axisCount = newAxisCount;
        axes = NewValues(axisCount);
        previousAxes = NewValues(axisCount);
    }
}

int GamepadState::GetButtonCount() const { return connected ? buttonCount : 0; }
int GamepadState::GetAxisCount() const { return connected ? axisCount : 0; }

// An axis read as a button, in the direction the index names: a value past
// minus the deadzone counts (not past the deadzone itself).
static float FilteredAxis(const float* values, int count, int index, float deadzone, bool* valid)
{
    // FLAG_NEGATED is not stripped here: an index carrying it is at least 0x8000 and so lies past
    // the axis count of the pads made here.
    int axis = index & ~(FLAG_AXIS_AS_BUTTON | FLAG_IGNORED | FLAG_NEGATIVE);
    *valid = axis < count && values != nullptr;
    if (!*valid) return 0.0f;
    float value = values[axis];
    // The magnitude is returned so that a push in the negative direction can be compared with the
    // positive threshold: -0.8 with deadzone 0.2 reads as 0.8, while -0.1 reads as 0.
    if ((index & FLAG_NEGATIVE) != 0) return value < -deadzone ? std::fabs(value) : 0.0f;
    return value > -deadzone ? value : 0.0f;
}

// The value of a button index in the current or previous values; false in
// *valid when the index names nothing.
static float ButtonReading(const GamepadState& pad, int index, bool previous, bool* valid)
{
    *valid = false;
    // Must come before the flag tests: -1, the mapping functions' answer for no match, has its
    // flag bits set and would otherwise pass for an axis.
    if (index < 0) return 0.0f;
    if ((index & FLAG_AXIS_AS_BUTTON) != 0) {
        return FilteredAxis(previous ? pad.previousAxes : pad.axes, pad.axisCount, index, pad.deadzone, valid);
    }
    index &= ~FLAG_IGNORED;
    *valid = index < pad.buttonCount;
    if (!*valid) return 0.0f;
    return previous ? pad.previousButtons[index] : pad.buttons[index];
}

bool GamepadState::ButtonDown(int index) const
{
    bool valid;
    float value = ButtonReading(*this, index, false, &valid);
    // A value equal to the threshold counts as down, so with 0.5 a trigger at exactly half way is
    // held.
    return valid && value >= threshold;
}

bool GamepadState::ButtonPressed(int index) const
{
    bool valid;
    float now = ButtonReading(*this, index, false, &valid);
    // The second call overwrites valid with the same answer, because the current and previous
    // arrays share a count and are made and freed together.
    float before = ButtonReading(*this, index, true, &valid);
    // True for the one step in which the value crosses the threshold: 0.3 then 0.7 is a press at
    // 0.5, and 0.7 then 0.9 is not.
    return valid && now >= threshold && before < threshold;
}

bool GamepadState::ButtonReleased(int index) const
{
    bool valid;
    float now = ButtonReading(*this, index, false, &valid);
    float before = ButtonReading(*this, index, true, &valid);
    return valid && before >= threshold && now < threshold;
}

float GamepadState::ButtonValue(int index) const
{
    bool valid;
    // An index that names nothing yields 0, so the validity flag needs no test here.
    return ButtonReading(*this, index, false, &valid);
}

float GamepadState::AxisValue(int index) const
{
    if (index < 0) return 0.0f;
    index &= ~FLAG_IGNORED;
    if ((index & FLAG_AXIS_AS_BUTTON) != 0) {
        // The button's value comes back as it is, without deadzone or negation.
        int button = index & ~FLAG_AXIS_AS_BUTTON;
        return button < buttonCount ? buttons[button] : 0.0f;
    }
    int axis = index & ~FLAG_NEGATED;
    if (axis >= axisCount) return 0.0f;
    float value = axes[axis];
    if (deadzone > 0.0f) {
        float size = std::fabs(value);
        if (size < deadzone) {
            value = 0.0f;
        } else {
            // Rescales what lies beyond the deadzone so the output starts at 0 there instead of
            // jumping. With deadzone 0.2, a value of 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and -1
            // still gives -1.
            value = std::copysign((size - deadzone) / (1.0f - deadzone), value);
        }
    }
    // Negated last, after the deadzone has worked on the size alone.
    return (index & FLAG_NEGATED) != 0 ? -value : value;
}

void GamepadState::Update(const float* buttonValues, const float* axisValues)
{
    if (buttonCount > 0) {
        // The old values must be saved before the new ones land, or pressed and released would
        // compare a step with itself. This runs even when buttonValues is null: the current values
        // then stay, and a press from the step before stops being new.
        memcpy(previousButtons, buttons, sizeof(float) * (size_t)buttonCount);
        if (buttonValues != nullptr) memcpy(buttons, buttonValues, sizeof(float) * (size_t)buttonCount);
    }
    if (axisCount > 0) {
        memcpy(previousAxes, axes, sizeof(float) * (size_t)axisCount);
        // The source must hold at least axisCount values; the same holds for the buttons above.
        if (axisValues != nullptr) memcpy(axes, axisValues, sizeof(float) * (size_t)axisCount);
    }
}

static float Clamp01(float value) { return value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value; }

void GamepadState::SetVibration(float left, float right)
{
    vibrationLeft = Clamp01(left);
    vibrationRight = Clamp01(right);
}

void GamepadState::SetColour(int) {}

// ---- The table ----

void GamepadResizeTable(int count)
{
    // At least one entry is allocated, so a table of size 0 still has an array of its own.
    GamepadState** pads = (GamepadState**)MEMORY_ALLOC(sizeof(GamepadState*) * (size_t)(count > 0 ? count : 1));
    // Surviving pads move over by pointer and keep their values and connection; added entries
    // start null.
    for (int i = 0; i < count; i++) pads[i] = i < g_pads.count ? g_pads.pads[i] : nullptr;
    // Runs when the table shrinks. The dropped pads go without a "gamepad lost" event.
    for (int i = count; i < g_pads.count; i++) delete g_pads.pads[i];
    MEMORY_FREE(g_pads.pads);
    g_pads.pads = pads;
    g_pads.count = count;
}

static int SlotOf(const GamepadState* pad)
{
    for (int i = 0; i < g_pads.count; i++) {
        if (g_pads.pads[i] == pad) return i;
    }
    // The pad is not in the table.
    return -1;
}

static void PostConnection(int slot, bool connected)
{
    const DSMapPair pairs[] = {{"event_type", 0, connected ? "gamepad discovered" : "gamepad lost"},
                               {"pad_index", (double)slot, nullptr}};
    Async_PostMapEvent(DS_MapCreateFromPairs(2, pairs), GAMEPAD_ASYNC_SUBTYPE);
}

void GamepadSetConnected(GamepadState* pad, bool connected)
{
    if (pad == nullptr) return;
    // Compared before the flag is written, so repeating the same state posts nothing.
    bool changed = (pad->connected != 0) != connected;
    pad->connected = connected ? 1 : 0;
    // The event carries the slot found by SlotOf, so a pad must be in the table before its
    // connection is changed.
    if (changed) PostConnection(SlotOf(pad), connected);
    if (!connected) {
        // The previous values are cleared along with the current ones. A button held at the moment
        // of loss therefore does not read as released afterwards, and the reading methods need no
        // test of connected.
        ZeroValues(pad->previousButtons, pad->buttonCount);
        ZeroValues(pad->buttons, pad->buttonCount);
        ZeroValues(pad->axes, pad->axisCount);
        ZeroValues(pad->previousAxes, pad->axisCount);
    }
}

void GamepadInit()
{
    // Made anew when the families are registered again.
    GamepadResizeTable(0);
    GamepadResizeTable(GAMEPAD_COUNT);
    g_pads.pads[0] = new GamepadState(GAMEPAD_ARCADE_BUTTONS, GAMEPAD_ARCADE_AXES);
    // Posts "gamepad discovered" for pad 0, which needs no hardware and is connected from the
    // start.
    GamepadSetConnected(g_pads.pads[0], true);
    for (int i = 1; i < GAMEPAD_COUNT; i++) {
        g_pads.pads[i] = new GamepadState(GAMEPAD_CONTROLLER_BUTTONS, GAMEPAD_CONTROLLER_AXES);
        // The pad is already unconnected, so this posts nothing; polling connects it once a
        // controller is found.
        GamepadSetConnected(g_pads.pads[i], false);
    }
}

void GamepadAnnounceConnected()
{
    for (int i = 0; i < g_pads.count; i++) {
        // Posts directly because GamepadSetConnected stays silent for a pad whose flag is already
        // set.
        if (g_pads.pads[i] != nullptr && g_pads.pads[i]->connected) PostConnection(i, true);
    }
}

void GamepadSetDescription(GamepadState* pad, const char* text)
{
    // Equal text is left alone, as is a null argument; an empty string clears the description.
    if (pad == nullptr || text == nullptr || strncmp(pad->description, text, sizeof pad->description) == 0) return;
    strncpy(pad->description, text, sizeof pad->description - 1);
    // strncpy adds no terminator when it fills its limit, so text of 512 characters or more is cut
    // to 511 and closed here.
    pad->description[sizeof pad->description - 1] = '\0';
}

int GamepadIsSupported() { return 1; }

GamepadState* Gamepad_Get(int pad)
{
    return pad >= 0 && pad < g_pads.count ? g_pads.pads[pad] : nullptr;
}

// The script codes gp_face1 .. gp_axisrv.
enum {
    GP_FACE1 = 32769, GP_FACE2, GP_FACE3, GP_FACE4, GP_SHOULDERL, GP_SHOULDERR, GP_SHOULDERLB, GP_SHOULDERRB,
    GP_SELECT, GP_START, GP_STICKL, GP_STICKR, GP_PADU, GP_PADD, GP_PADL, GP_PADR,
    GP_AXISLH, GP_AXISLV, GP_AXISRH, GP_AXISRV,
};
// Codes below this are raw indices and pass through the mapping functions unchanged. As 32768 is
// 0x8000, a raw code can carry the flags up to 0x4000 but not FLAG_NEGATED.
static const int GP_RAW_LIMIT = 32768;

int GamepadMapButton(int pad, int code)
{
    if (code < GP_RAW_LIMIT) return code;
    if (pad != 0) return GamepadMapButtonIOS(pad, code);
    // The first eight codes are consecutive and match the arcade button order: GP_FACE1 gives 0
    // and GP_SHOULDERRB, 32776, gives 7.
    if (code >= GP_FACE1 && code <= GP_SHOULDERRB) return code - GP_FACE1;
    return -1;
}

int GamepadMapAxis(int pad, int code)
{
    if (code < GP_RAW_LIMIT) return code;
    if (pad != 0) return GamepadMapAxisIOS(pad, code);
    if (code == GP_AXISLH) return 0;
    // GamepadICadeInput counts up as +1; the flag turns it round so that down is positive, as on
    // the controllers' sticks.
    if (code == GP_AXISLV) return FLAG_NEGATED | 1;  // the up bit reads -1
    return -1;
}

int GamepadMapButtonIOS(int pad, int code)
{
    if (code < GP_RAW_LIMIT) return code;
    // Without a recognised controller at this position no script code maps to a button.
    if (pad < 1 || pad > 4 || g_pads.controllerKind[pad - 1] == 0) return -1;
    bool extended = g_pads.controllerKind[pad - 1] == 2;
    switch (code) {
    // The results are places in the array that FillStandardButtons fills, taken from its second
    // copy, which starts at 11 for the faces and 17 for the directions.
    case GP_FACE1: return 11;
    case GP_FACE2: return 12;
    case GP_FACE3: return 13;
    case GP_FACE4: return 14;
    case GP_SHOULDERL: return 15;
    case GP_SHOULDERR: return 16;
    // Indices 21 and 22 hold the analogue triggers, which the 21 buttons of a standard controller
    // do not reach.
    case GP_SHOULDERLB: return extended ? 21 : -1;
    case GP_SHOULDERRB: return extended ? 22 : -1;
    case GP_START: return 6;
    case GP_PADU: return 17;
    case GP_PADD: return 18;
    case GP_PADL: return 19;
    case GP_PADR: return 20;
    default: return -1;
    }
}

int GamepadMapAxisIOS(int pad, int code)
{
    if (code < GP_RAW_LIMIT) return code;
    if (pad < 1 || pad > 4) return -1;
    // The four axis codes are consecutive, so GP_AXISRH, 32787, gives 32787 - 32785 = 2, the right
    // stick's x.
    if (g_pads.controllerKind[pad - 1] == 2 && code >= GP_AXISLH && code <= GP_AXISRV) return code - GP_AXISLH;
    return -1;
}

// ---- The arcade pad ----

void GamepadICadeInput(int bit, bool down)
{
    // Directions add up instead of being set, so opposites held together cancel: up then down
    // gives 1 - 1 = 0, and letting go of up leaves -1. Each press therefore needs exactly one
    // release; a repeated press would shift the axis for good.
    float step = down ? 1.0f : -1.0f;
    switch (bit) {
    case 1: g_pads.arcadeAxes[1] += step; return;
    case 2: g_pads.arcadeAxes[0] += step; return;
    case 4: g_pads.arcadeAxes[1] -= step; return;
    case 8: g_pads.arcadeAxes[0] -= step; return;
    default: break;
    }
    static const struct {
        int bit, button;
    } BUTTONS[] = {{16, 2}, {32, 0}, {64, 3}, {128, 1}, {256, 4}, {512, 5}, {1024, 6}, {2048, 7}};
    for (const auto& entry : BUTTONS) {
        if (entry.bit == bit) g_pads.arcadeButtons[entry.button] = down ? 1.0f : 0.0f;
    }
}

bool GamepadKeyInput(int32_t sdlKey, bool down)
{
    static const struct {
        int32_t key;
        int bit;
    } KEYS[] = {
        {SDLK_UP, 1},    {SDLK_RIGHT, 2}, {SDLK_DOWN, 4},  {SDLK_LEFT, 8},    {SDLK_z, 32},    {SDLK_x, 128},
        {SDLK_c, 16},    {SDLK_v, 64},    {SDLK_a, 256},   {SDLK_s, 512},     {SDLK_d, 1024},  {SDLK_f, 2048},
    };
    for (const auto& entry : KEYS) {
        if (entry.key != sdlKey) continue;
        bool held = (g_pads.arcadeKeysHeld & (uint32_t)entry.bit) != 0;
        // Drops key repeats, and releases whose press was not seen, before they can upset the sums
        // in GamepadICadeInput. The key still counts as handled.
        if (held == down) return true;
        if (down) {
            g_pads.arcadeKeysHeld |= (uint32_t)entry.bit;
        } else {
            g_pads.arcadeKeysHeld &= ~(uint32_t)entry.bit;
        }
        GamepadICadeInput(entry.bit, down);
        return true;
    }
    return false;
}

void GamepadUpdateICade()
{
    if (g_pads.count == 0) return;  // the family is not registered
    GamepadState* pad = Gamepad_Get(0);
    // The sizes are checked because Update copies as many values as the pad has, and the arcade
    // arrays hold just 8 and 2.
    if (pad != nullptr && pad->buttonCount == GAMEPAD_ARCADE_BUTTONS && pad->axisCount == GAMEPAD_ARCADE_AXES) {
        pad->Update(g_pads.arcadeButtons, g_pads.arcadeAxes);
    }
    GamepadPollControllers();
}

// ---- The machine's controllers ----

static bool StartControllers()
{
    // Tried once: a failure is remembered as -1, so later steps neither retry nor log again.
    if (g_pads.sdlState == 0) {
        // The game reads its pads only while its frames run, so input is
        // taken whether or not a window has the focus.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            dbg_csol->Output("Game controllers unavailable: %s\n", SDL_GetError());
            g_pads.sdlState = -1;
        } else {
            // Polled, never queued: nothing may pile up in a queue that no
            // window drains.
            SDL_JoystickEventState(SDL_IGNORE);
            SDL_GameControllerEventState(SDL_IGNORE);
            g_pads.sdlState = 1;
        }
    }
    return g_pads.sdlState == 1;
}

static void CloseController(Controller& entry)
{
    // Closing a game controller also closes the joystick it was opened with, so one handle is
    // closed and not both.
    if (entry.controller != nullptr) {
        SDL_GameControllerClose(entry.controller);
    } else if (entry.joystick != nullptr) {
        SDL_JoystickClose(entry.joystick);
    }
    entry.controller = nullptr;
    entry.joystick = nullptr;
}

// Drops the controllers that went away and adds the new ones at the end.
static void RefreshControllers()
{
    // With events ignored, this call is what brings SDL's button and axis states up to date for
    // the reads that follow.
    SDL_GameControllerUpdate();
    for (size_t i = 0; i < g_pads.controllers.size();) {
        if (SDL_JoystickGetAttached(g_pads.controllers[i].joystick)) {
            i++;
            continue;
        }
        CloseController(g_pads.controllers[i]);
        // The index stays put because the next entry has moved into this place. Later controllers
        // move down one position, and so to a lower pad.
        g_pads.controllers.erase(g_pads.controllers.begin() + (long)i);
    }
    int count = SDL_NumJoysticks();
    for (int device = 0; device < count; device++) {
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        bool known = false;
        for (const Controller& entry : g_pads.controllers) known |= entry.id == id;
        // A negative id means the device could not be identified, for example because it has just
        // gone; it is skipped.
        if (known || id < 0) continue;
        Controller entry = {id, nullptr, nullptr, false, false};
        if (SDL_IsGameController(device)) {
            entry.controller = SDL_GameControllerOpen(device);
            if (entry.controller != nullptr) entry.joystick = SDL_GameControllerGetJoystick(entry.controller);
        }
        // Also the fallback when a mapped controller fails to open: it is then kept as a plain
        // joystick and shown as unrecognised.
        if (entry.joystick == nullptr) entry.joystick = SDL_JoystickOpen(device);
        if (entry.joystick != nullptr) g_pads.controllers.push_back(entry);
    }
}

static float ButtonOf(SDL_GameController* controller, SDL_GameControllerButton button)
{
    return SDL_GameControllerGetButton(controller, button) != 0 ? 1.0f : 0.0f;
}

static float AxisOf(SDL_GameController* controller, SDL_GameControllerAxis axis)
{
    // SDL's axis range is -32768 to 32767, so the lowest value divides to slightly under -1 and is
    // clamped. Triggers run from 0 to 32767 and give 0 to 1.
    float value = (float)SDL_GameControllerGetAxis(controller, axis) / 32767.0f;
    return value < -1.0f ? -1.0f : value > 1.0f ? 1.0f : value;
}

// Buttons 0..20 of the layout: faces, shoulders, pause, the pad's values,
// then the same as pressed flags.
static void FillStandardButtons(SDL_GameController* controller, float pause, float* values)
{
    static const SDL_GameControllerButton FACES[6] = {
        SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER};
    static const SDL_GameControllerButton PAD[4] = {SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                                    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
                                                    SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
    // Writes 0..5 and 11..16 in one go; the script codes read the second set, raw indices can read
    // either.
    for (int i = 0; i < 6; i++) values[i] = values[11 + i] = ButtonOf(controller, FACES[i]);
    values[6] = pause;
    for (int i = 0; i < 4; i++) values[7 + i] = values[17 + i] = ButtonOf(controller, PAD[i]);
}

void GamepadPauseHandler(int position)
{
    if (position >= 0 && position < 4) g_pads.pausePressed[position] = 1;
}

void GamepadPollControllers()
{
    if (!StartControllers()) return;
    RefreshControllers();
    for (int i = 0; i < 4; i++) {
        GamepadState* pad = Gamepad_Get(i + 1);
        // Pad 0 is the arcade pad, so position i feeds pad i + 1.
        if (pad == nullptr) continue;
        if ((size_t)i >= g_pads.controllers.size()) {
            g_pads.controllerKind[i] = 0;
            if (pad->connected) {
                // The description is cleared along with the connection, so that a controller found
                // here later starts with a fresh one.
                GamepadSetDescription(pad, "");
                GamepadSetConnected(pad, false);
            }
            continue;
        }
        Controller& entry = g_pads.controllers[(size_t)i];
        if (!entry.handlerInstalled) {
            if (entry.controller != nullptr) SDL_GameControllerSetPlayerIndex(entry.controller, i);
            entry.handlerInstalled = true;
        }
        SDL_GameController* controller = entry.controller;
        if (controller != nullptr) {
            // The start button is the pause button: a press reaches the pad
            // as one poll of button 6.
            bool startDown = SDL_GameControllerGetButton(controller, SDL_CONTROLLER_BUTTON_START) != 0;
            // Counts only the change from up to down, so holding start gives one pause press and
            // not one per poll.
            if (startDown && !entry.startDown) GamepadPauseHandler(SDL_GameControllerGetPlayerIndex(controller));
            entry.startDown = startDown;
        }
        float pause = g_pads.pausePressed[i] ? 1.0f : 0.0f;
        // Consumed here, so button 6 is back at 0 on the next poll and reads as a single press.
        g_pads.pausePressed[i] = 0;
        float buttons[GAMEPAD_CONTROLLER_BUTTONS] = {};
        // A left stick is what separates the extended kind from the standard one.
        if (controller != nullptr && SDL_GameControllerHasAxis(controller, SDL_CONTROLLER_AXIS_LEFTX)) {
            g_pads.controllerKind[i] = 2;
            // Must come before Update, which copies as many values as the pad has room for; it
            // does nothing once the sizes match.
            pad->Resize(GAMEPAD_CONTROLLER_BUTTONS, GAMEPAD_CONTROLLER_AXES);
            if (!pad->connected) {
                GamepadSetDescription(pad, "iOS Extended Controller");
                GamepadSetConnected(pad, true);
            }
            FillStandardButtons(controller, pause, buttons);
            buttons[21] = AxisOf(controller, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
            buttons[22] = AxisOf(controller, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
            // Sticks with y growing downwards.
            const float axes[GAMEPAD_CONTROLLER_AXES] = {
                AxisOf(controller, SDL_CONTROLLER_AXIS_LEFTX), AxisOf(controller, SDL_CONTROLLER_AXIS_LEFTY),
                AxisOf(controller, SDL_CONTROLLER_AXIS_RIGHTX), AxisOf(controller, SDL_CONTROLLER_AXIS_RIGHTY)};
            pad->Update(buttons, axes);
        } else if (controller != nullptr) {
            g_pads.controllerKind[i] = 1;
            // The standard kind has no axes, so its axis arrays become null and Update is given
            // none.
            pad->Resize(GAMEPAD_STANDARD_BUTTONS, 0);
            if (!pad->connected) {
                GamepadSetDescription(pad, "iOS Standard Controller");
                GamepadSetConnected(pad, true);
            }
            FillStandardButtons(controller, pause, buttons);
            // The local array has 23 entries, of which the pad's 21 are copied.
            pad->Update(buttons, nullptr);
        } else {
            // A joystick without a mapping is announced and connected, but its values are not read
            // and script codes find no button on it.
            g_pads.controllerKind[i] = 0;
            if (!pad->connected) {
                GamepadSetDescription(pad, "Unrecognised Controller");
                GamepadSetConnected(pad, true);
            }
        }
    }
}

void Gamepad_Reset()
{
    for (Controller& entry : g_pads.controllers) CloseController(entry);
    for (int i = 0; i < g_pads.count; i++) delete g_pads.pads[i];
    MEMORY_FREE(g_pads.pads);
    // Kept across the reset so that StartControllers neither starts the subsystem a second time
    // nor retries one that failed.
    int sdlState = g_pads.sdlState;
    g_pads = GamepadServiceState{};
    g_pads.sdlState = sdlState;
}
