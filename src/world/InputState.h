// Input state: the keyboard, the buttons and wheels of 10 pointer devices and
// the on-screen virtual keys as scripts and event dispatchers see them during
// one step. The platform writes the raw device words, keys and wheels, the
// touch array and the mouse positions; IO_Update rebuilds the state from them once a step, or
// replays it from a playback file, and can append each step to a record file
// (3034-byte frame records, native byte order, no header). Main thread only;
// fixed-size arrays, nothing allocated per step.
#pragma once

#include <cstdint>

class IBuffer;
struct IniFile;

const int IO_KEY_COUNT = 256;
const int IO_DEVICE_COUNT = 10;
const int IO_BUTTONS_PER_DEVICE = 3;
const int IO_TOUCH_COUNT = 128;
const int IO_VIRTUAL_KEY_MAX = 128;
const int IO_KEYBOARD_STRING_MAX = 1024;  // characters, one 16-bit unit each
const int IO_RECORD_SIZE = 3034;
const int64_t IO_DOUBLE_TAP_LIMIT = 300000;  // microseconds

// One touch as the platform copies it in each frame: state bit 31 set for a
// live touch, bit 0 in the frame it began; position in window pixels.
struct IO_Touch {
    int32_t state;
    int32_t x, y;
    int32_t unused;
    int32_t device;
};

struct IO_VirtualKey {
    uint16_t flags;  // bit 0 in use, bit 1 visible
    int16_t index;   // own position, set when the table is made
    int32_t x, y;
    int32_t right, bottom;  // exclusive
    int32_t width, height;
    int32_t u, v;
    int32_t key;     // 0: drives button instead
    int32_t button;  // 1..3 of device 0
};

// Written by the platform's touch handling before the frame runs.
extern IO_Touch (&IO_TouchInput)[IO_TOUCH_COUNT];
extern int32_t (&IO_RawButtons)[IO_DEVICE_COUNT];  // bit 0 first button, bit 1 second, bit 2 third
// Written by the platform's keyboard and wheel handling: 1 while the key
// (a game key code) is held; wheel steps since the last update, positive up.
extern uint8_t (&IO_RawKeys)[IO_KEY_COUNT];
extern int32_t (&IO_RawWheel)[IO_DEVICE_COUNT];
extern int32_t (&IO_DeviceMouseX)[IO_DEVICE_COUNT];
extern int32_t (&IO_DeviceMouseY)[IO_DEVICE_COUNT];
extern int32_t& IO_MouseX;  // device 0
extern int32_t& IO_MouseY;
// The platform's way to write a raw key or a device's button word: besides
// the raw state it keeps the presses and releases until the next update, so
// a key or button pressed and released between two updates is seen pressed
// and released by the next one.
void IO_SetRawKey(int key, bool down);
void IO_SetRawButtons(int device, int32_t word);

extern uint8_t& IO_DoubleClickEnabled;  // device_mouse_dbclick_enable; on at start
extern IO_VirtualKey (&IO_VirtualKeys)[IO_VIRTUAL_KEY_MAX];
extern int32_t& IO_VirtualKeyCount;  // 128 once IO_Init made the table
extern int32_t& IO_ClickOnTap;       // "CLICK_ON_TAP" of options.ini; kept only

// The record and playback switches of the command line ("-record" and
// "-playback", each with a file name); IO_Init opens the file.
void IO_SetRecordOptions(bool record, bool playback, const char* fileName);
bool IO_IsRecording();
bool IO_IsPlayingBack();
// Closes the record or playback file (end of the run).
void IO_CloseRecordFile();

// The gamepad update that IO_Update runs between the buttons and the virtual
// keys; null until the platform installs it.
extern void (*IO_GamepadUpdateHook)();
// The clock of the double-tap rule (Timing_GetTime unless replaced; tests).
void IO_SetClock(int64_t (*now)());

void IO_Init();
// Every input state back to how the process starts: keys, buttons of every
// device, touches, tap timing, virtual keys, options, the clock; the record
// file closed and its options dropped.
void IO_Reset();
void IO_Clear();
void IO_ResetKeyMap();
void IO_Update();
// A character typed on the keyboard: the last character, and the end of the
// keyboard string (backspace, 8, takes its last character off).
void IO_TypeCharacter(uint16_t character);

bool IO_KeyCheck(int key);
bool IO_KeyCheckPressed(int key);
bool IO_KeyCheckReleased(int key);
void IO_KeyClear(int key);
bool IO_ButtonCheck(int button, int device);
bool IO_ButtonCheckPressed(int button, int device);
bool IO_ButtonCheckReleased(int button, int device);
void IO_ButtonClear(int button, int device);
bool IO_WheelUp(int device);
bool IO_WheelDown(int device);

int32_t IO_GetKeyMap(int key);
void IO_SetKeyMap(int key, int32_t value);
uint16_t IO_GetLastChar();
void IO_SetLastChar(uint16_t character);
// UTF-8 in a static buffer, valid until the next call.
const char* IO_GetKeyboardString();
// Keeps up to 1024 code points, the low 16 bits of each; null clears.
void IO_SetKeyboardString(const char* text);
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t key);
int32_t IO_GetCurrentKey();
void IO_SetCurrentKey(int32_t key);  // 0..255 only
int32_t IO_GetButton(int device);
void IO_SetButton(int device, int32_t button);  // 1..3 only
int32_t IO_GetLastButton(int device);
void IO_SetLastButton(int device, int32_t button);

// Virtual keys: a script's handle is the position + 1.
IO_VirtualKey* IO_VirtualKeyAlloc();
void IO_VirtualKeyDelete(int position);
void IO_VirtualKeysClear();
// The saved-game block: 851, the entry count, then every entry.
void IO_VirtualKeysSave(IBuffer* buffer);
bool IO_VirtualKeysLoad(IBuffer* buffer);
// The virtual buttons and the iPad options of options.ini.
void IO_ReadVirtualButtons(IniFile* options);
void IO_ReadIPadOptions(IniFile* options);
