// The gamepad table: pad 0 is the arcade pad that the keyboard feeds through
// the game view (key presses become the pad's button bits), pads 1 to 4 are
// the machine's game controllers (SDL2's game-controller interface), read by
// polling once per input step in the order they were found. Each pad keeps
// current and previous values, so held, pressed and released are per step.
// Connections and losses reach the game as system asynchronous events
// (subtype 75) with an async_load map {"event_type", "pad_index"}. Script
// codes (gp_*) are mapped to each pad's own indices. Main thread only.
#pragma once

#include <cstdint>

struct GamepadState {
    uint8_t connected;
    int32_t buttonCount, axisCount;
    float* previousButtons;
    float* buttons;
    float* axes;
    float* previousAxes;
    float threshold;  // 0.5 at creation
    float deadzone;   // 0 at creation
    float vibrationLeft, vibrationRight;
    char description[512];

    GamepadState(int buttonCount, int axisCount);
    ~GamepadState();
    GamepadState(const GamepadState&) = delete;
    GamepadState& operator=(const GamepadState&) = delete;

    // New zeroed arrays for a count that changes.
    void Resize(int buttonCount, int axisCount);
    // 0 while not connected.
    int GetButtonCount() const;
    int GetAxisCount() const;
    // On a mapped index with its flags (0x1000 an axis as a button, 0x2000
    // its negative direction; 0x4000 ignored). A negative index reads false.
    bool ButtonDown(int index) const;
    bool ButtonPressed(int index) const;
    bool ButtonReleased(int index) const;
    float ButtonValue(int index) const;
    // 0x1000 a button as an axis, 0x8000 negated; the deadzone rescales.
    float AxisValue(int index) const;
    // Previous := current, then current := the values (axes when it has any).
    void Update(const float* buttonValues, const float* axisValues);
    void SetVibration(float left, float right);  // kept, clamped to 0..1; no motor
    void SetColour(int colour);                  // nothing to light
};

const int GAMEPAD_COUNT = 5;
const int GAMEPAD_ARCADE_BUTTONS = 8, GAMEPAD_ARCADE_AXES = 2;
const int GAMEPAD_CONTROLLER_BUTTONS = 23, GAMEPAD_CONTROLLER_AXES = 4;
const int GAMEPAD_STANDARD_BUTTONS = 21;
const int GAMEPAD_ASYNC_SUBTYPE = 75;

// The number of pads in the table (0 before GamepadInit).
int Gamepad_Count();
// The kind of the controller at a position (0..3): 0 none or unrecognised,
// 1 standard (no sticks), 2 extended. Polling sets it; tests may.
int Gamepad_ControllerKind(int position);
void Gamepad_SetControllerKind(int position, int kind);

void GamepadInit();
void GamepadResizeTable(int count);
// Posts "gamepad discovered" or "gamepad lost" when the flag changes; a pad
// not connected has its values zeroed.
void GamepadSetConnected(GamepadState* pad, bool connected);
// "gamepad discovered" for every connected pad, in slot order (after a game
// restart).
void GamepadAnnounceConnected();
void GamepadSetDescription(GamepadState* pad, const char* text);
int GamepadIsSupported();
// The pad (0..count-1) or null.
GamepadState* Gamepad_Get(int pad);
// Script code to the pad's index (with flags); -1 when it has none.
int GamepadMapButton(int pad, int code);
int GamepadMapAxis(int pad, int code);
int GamepadMapButtonIOS(int pad, int code);
int GamepadMapAxisIOS(int pad, int code);

// One change of an arcade bit: directions 1 up, 2 right, 4 down, 8 left
// move the two axes; 16 .. 2048 are buttons 2, 0, 3, 1, 4, 5, 6, 7.
void GamepadICadeInput(int bit, bool down);
// The keyboard's part in the arcade pad: the arrow keys are the directions,
// Z X C V the face buttons and A S D F the shoulders (gp_face1 .. gp_face4,
// gp_shoulderl, gp_shoulderr, gp_shoulderlb, gp_shoulderrb). A key already
// held (a repeat) changes nothing. False for other keys.
bool GamepadKeyInput(int32_t sdlKey, bool down);
// Once per input step: pad 0 from the arcade values, then the controllers.
void GamepadUpdateICade();
void GamepadPollControllers();
// The pause button of the controller at a position (0..3); others ignored.
void GamepadPauseHandler(int position);

// The service's state back to program start (the reset-all): frees the
// table, closes the controllers and forgets the kinds, the arcade values and
// the pause presses; the controller subsystem stays as it was started.
void Gamepad_Reset();
