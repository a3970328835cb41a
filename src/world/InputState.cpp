// Input state: see the header. Button arrays are indexed device * 3 +
// (button - 1). Virtual keys touched in a step are kept as a 128-bit mask, one
// bit per table position.
#include "world/InputState.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/Console.h"
#include "core/IniFile.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/RValue_Convert.h"
#include "core/Timing.h"
#include "core/UTF8.h"
#include "io/IBuffer.h"
#include "room/Room.h"
#include "vm/Code_Constant.h"

// Turns the raw input the platform delivers into the down, pressed and released flags that the
// queries read during a step. Raw words and latches collect between updates; IO_Update turns them
// into flags, lets the gamepad hook run, lays the on-screen keys over the result and, when
// recording, stores it as a frame record. During playback a record from the file takes the place
// of that whole chain. The state sits in one record, which lets a reset replace it by a single
// assignment. IO_Init or IO_Reset has to run before the first update, because until then the key
// map sends every key to code 0.
static const int BUTTON_COUNT = IO_DEVICE_COUNT * IO_BUTTONS_PER_DEVICE;
// Leads the saved block; the loader refuses a block that starts with another number.
static const int32_t VIRTUAL_KEYS_SAVE_MARK = 851;

namespace {

// Every mutable value of the input module; a new record holds the values of
// program start.
struct InputState {
    // Written by the platform (the public names below).
    IO_Touch touchInput[IO_TOUCH_COUNT] = {};
    // Bits 0 to 2 of a word are buttons 1 to 3 of that device.
    int32_t rawButtons[IO_DEVICE_COUNT] = {};
    uint8_t rawKeys[IO_KEY_COUNT] = {};
    // Above zero is wheel up, below zero wheel down; a live update sets it back to 0.
    int32_t rawWheel[IO_DEVICE_COUNT] = {};
    int32_t deviceMouseX[IO_DEVICE_COUNT] = {}, deviceMouseY[IO_DEVICE_COUNT] = {};
    int32_t mouseX = 0, mouseY = 0;
    uint8_t doubleClickEnabled = 1;
    IO_VirtualKey virtualKeys[IO_VIRTUAL_KEY_MAX] = {};
    int32_t virtualKeyCount = 0;
    int32_t clickOnTap = 1;
    // Changes the platform made since the last update (IO_SetRawKey,
    // IO_SetRawButtons), so that a press and release between two updates
    // still count: by raw key code, and as button bits per device.
    uint8_t keyPressLatch[IO_KEY_COUNT] = {}, keyReleaseLatch[IO_KEY_COUNT] = {};
    int32_t buttonPressLatch[IO_DEVICE_COUNT] = {}, buttonReleaseLatch[IO_DEVICE_COUNT] = {};

    // Indexed by the code after the key map, unlike the raw keys and latches above.
    uint8_t keyDown[IO_KEY_COUNT] = {}, keyPressed[IO_KEY_COUNT] = {}, keyReleased[IO_KEY_COUNT] = {};
    uint8_t previousKeys[IO_KEY_COUNT] = {};  // keys the keyboard held at the last update
    int32_t keyMap[IO_KEY_COUNT] = {};  // identity once IO_Init or IO_Reset ran
    int32_t currentKey = 0, lastKey = 0;
    uint16_t lastChar = 0;
    uint16_t keyboardString[IO_KEYBOARD_STRING_MAX + 1] = {};
    // Has to match the place of the terminating zero in keyboardString; each function that changes
    // the text updates both.
    int32_t keyboardStringLength = 0;

    uint8_t buttonDown[BUTTON_COUNT] = {}, buttonPressed[BUTTON_COUNT] = {}, buttonReleased[BUTTON_COUNT] = {};
    uint8_t wheelUp[IO_DEVICE_COUNT] = {}, wheelDown[IO_DEVICE_COUNT] = {};
    int32_t button[IO_DEVICE_COUNT] = {}, lastButton[IO_DEVICE_COUNT] = {};
    int32_t previousRaw[IO_DEVICE_COUNT] = {};
    // The raw word as UpdateDoubleTaps last found it, taken before a second tap rewrites it. The
    // rewritten word ends up in previousRaw instead, so the two can differ.
    int32_t tapWord[IO_DEVICE_COUNT] = {};
    // Clock value of the tap that opened the current double-tap window.
    int64_t tapTime[IO_DEVICE_COUNT] = {};

    // Bit i tells whether table entry i was touched at the last update.
    uint64_t previousVirtualMask[2] = {};
    bool virtualKeysMade = false;
    char* virtualTexture = nullptr;  // owned

    bool record = false, playback = false;
    char* recordName = nullptr;  // owned
    FILE* recordFile = nullptr;
    int64_t (*clock)() = Timing_GetTime;
};

}  // namespace

static InputState g_io;

// These public names refer into g_io itself, so g_io must be assigned to and not moved elsewhere;
// they stay valid across IO_Reset.
IO_Touch (&IO_TouchInput)[IO_TOUCH_COUNT] = g_io.touchInput;
int32_t (&IO_RawButtons)[IO_DEVICE_COUNT] = g_io.rawButtons;
uint8_t (&IO_RawKeys)[IO_KEY_COUNT] = g_io.rawKeys;
int32_t (&IO_RawWheel)[IO_DEVICE_COUNT] = g_io.rawWheel;
int32_t (&IO_DeviceMouseX)[IO_DEVICE_COUNT] = g_io.deviceMouseX;
int32_t (&IO_DeviceMouseY)[IO_DEVICE_COUNT] = g_io.deviceMouseY;
int32_t& IO_MouseX = g_io.mouseX;
int32_t& IO_MouseY = g_io.mouseY;
uint8_t& IO_DoubleClickEnabled = g_io.doubleClickEnabled;
IO_VirtualKey (&IO_VirtualKeys)[IO_VIRTUAL_KEY_MAX] = g_io.virtualKeys;
int32_t& IO_VirtualKeyCount = g_io.virtualKeyCount;
int32_t& IO_ClickOnTap = g_io.clickOnTap;
// Lives outside the state record, so IO_Reset leaves the hook installed.
void (*IO_GamepadUpdateHook)();

void IO_SetClock(int64_t (*now)()) { g_io.clock = now != nullptr ? now : Timing_GetTime; }

// Only stores the options; the file is opened by the next IO_Init.
void IO_SetRecordOptions(bool record, bool playback, const char* fileName)
{
    g_io.record = record;
    g_io.playback = playback;
    MEMORY_FREE(g_io.recordName);
    g_io.recordName = VM_StrDup(fileName);
}

// The flag alone is not enough: when the file could not be opened, neither mode is active and
// updates use live input.
bool IO_IsRecording() { return g_io.record && g_io.recordFile != nullptr; }
bool IO_IsPlayingBack() { return g_io.playback && g_io.recordFile != nullptr; }

void IO_CloseRecordFile()
{
    if (g_io.recordFile != nullptr) fclose(g_io.recordFile);
    g_io.recordFile = nullptr;
}

static void OpenRecordFile()
{
    if (!(g_io.record || g_io.playback) || g_io.recordName == nullptr || g_io.recordName[0] == 0) return;
    IO_CloseRecordFile();
    // Playback wins when both are asked for. Otherwise the file would be opened for reading while
    // each update tried to write to it.
    if (g_io.playback) g_io.record = false;
    g_io.recordFile = fopen(g_io.recordName, g_io.playback ? "rb" : "w+b");
    if (g_io.recordFile != nullptr) setvbuf(g_io.recordFile, nullptr, _IONBF, 0);
}

// Has to run once the latches are used up, or the same press would be reported again in the next
// update.
static void ClearLatches()
{
    memset(g_io.keyPressLatch, 0, sizeof g_io.keyPressLatch);
    memset(g_io.keyReleaseLatch, 0, sizeof g_io.keyReleaseLatch);
    memset(g_io.buttonPressLatch, 0, sizeof g_io.buttonPressLatch);
    memset(g_io.buttonReleaseLatch, 0, sizeof g_io.buttonReleaseLatch);
}

void IO_SetRawKey(int key, bool down)
{
    if (key < 0 || key >= IO_KEY_COUNT) return;
    uint8_t now = down ? 1 : 0;
    // A repeated report of the same state latches nothing, so keyboard auto-repeat does not count
    // as new presses.
    if (IO_RawKeys[key] == now) return;
    IO_RawKeys[key] = now;
    if (down)
        g_io.keyPressLatch[key] = 1;
    else
        g_io.keyReleaseLatch[key] = 1;
}

void IO_SetRawButtons(int device, int32_t word)
{
    if (device < 0 || device >= IO_DEVICE_COUNT) return;
    int32_t old = IO_RawButtons[device];
    IO_RawButtons[device] = word;
    // Keeps the bits that went from 0 to 1: old 1 and word 3 latch 2. The bits are added to the
    // latch, as several words can arrive between two updates.
    g_io.buttonPressLatch[device] |= word & ~old;
    g_io.buttonReleaseLatch[device] |= old & ~word;
}

// Clears the computed state of the keys and of device 0. The raw arrays and previousKeys stay, so
// a key held through the call is down again after the next update without counting as newly
// pressed.
void IO_Clear()
{
    ClearLatches();
    g_io.keyboardString[0] = 0;
    g_io.keyboardStringLength = 0;
    g_io.lastKey = 0;
    g_io.currentKey = 0;
    g_io.lastChar = 0;
    memset(g_io.keyDown, 0, sizeof g_io.keyDown);
    memset(g_io.keyPressed, 0, sizeof g_io.keyPressed);
    memset(g_io.keyReleased, 0, sizeof g_io.keyReleased);
    g_io.lastButton[0] = 0;
    g_io.button[0] = 0;
    for (int i = 0; i < IO_BUTTONS_PER_DEVICE; i++) {
        g_io.buttonDown[i] = 0;
        g_io.buttonPressed[i] = 0;
        g_io.buttonReleased[i] = 0;
    }
    g_io.wheelUp[0] = 0;
    g_io.wheelDown[0] = 0;
}

void IO_Reset()
{
    // The file and the two owned texts have to go first, because the assignment below overwrites
    // their only pointers.
    IO_CloseRecordFile();
    MEMORY_FREE(g_io.recordName);
    MEMORY_FREE(g_io.virtualTexture);
    g_io = InputState{};
    // A new record has a key map of zeros, which would send every key to code 0.
    IO_ResetKeyMap();
}

void IO_ResetKeyMap()
{
    for (int key = 0; key < IO_KEY_COUNT; key++) g_io.keyMap[key] = key;
}

void IO_Init()
{
    memset(IO_TouchInput, 0, sizeof IO_TouchInput);
    IO_Clear();
    IO_ResetKeyMap();
    OpenRecordFile();
    // The whole table is open for use from here on; entries with flags 0 count as free.
    IO_VirtualKeyCount = IO_VIRTUAL_KEY_MAX;
    memset(IO_VirtualKeys, 0, sizeof IO_VirtualKeys);
    for (int i = 0; i < IO_VIRTUAL_KEY_MAX; i++) IO_VirtualKeys[i].index = (int16_t)i;
    g_io.previousVirtualMask[0] = g_io.previousVirtualMask[1] = 0;
    // Until this is set, IO_Update leaves the virtual keys out.
    g_io.virtualKeysMade = true;
}

// ---- Frame records ----

// Field order of a frame record; the offsets follow from it.
struct RecordField {
    void* state;
    int size;
};

// Bytes written as zero and skipped on reading, which hold the place of the fields after them.
static const int RECORD_RESERVED = 8;

// One table serves both directions, so writing and reading cannot disagree on the layout. Changing
// the order or size of a field changes the file format, and the sum of the sizes must stay equal
// to IO_RECORD_SIZE, the size of the callers' buffers. Values are copied in the machine's own byte
// order. Returns the number of bytes walked.
static int WalkRecord(uint8_t* record, bool write)
{
    static uint8_t reserved[RECORD_RESERVED];
    const RecordField fields[] = {
        {&g_io.lastChar, sizeof g_io.lastChar},
        {g_io.keyboardString, sizeof g_io.keyboardString},
        {&g_io.lastKey, sizeof g_io.lastKey},
        {&g_io.currentKey, sizeof g_io.currentKey},
        {g_io.keyDown, sizeof g_io.keyDown},
        {g_io.keyReleased, sizeof g_io.keyReleased},
        {g_io.keyPressed, sizeof g_io.keyPressed},
        {g_io.lastButton, sizeof g_io.lastButton},
        {g_io.button, sizeof g_io.button},
        {g_io.buttonDown, sizeof g_io.buttonDown},
        {g_io.buttonReleased, sizeof g_io.buttonReleased},
        {g_io.buttonPressed, sizeof g_io.buttonPressed},
        {g_io.wheelUp, sizeof g_io.wheelUp},
        {g_io.wheelDown, sizeof g_io.wheelDown},
        {reserved, RECORD_RESERVED},
        {&IO_MouseX, sizeof IO_MouseX},
        {&IO_MouseY, sizeof IO_MouseY},
    };
    int offset = 0;
    for (const RecordField& field : fields) {
        // The array serves only as a marker: its address tells this field apart, and its contents
        // are not used.
        if (field.state == reserved) {
            if (write) memset(record + offset, 0, (size_t)field.size);
        } else if (write) {
            memcpy(record + offset, field.state, (size_t)field.size);
        } else {
            memcpy(field.state, record + offset, (size_t)field.size);
        }
        offset += field.size;
    }
    return offset;
}

static void WriteRecord()
{
    uint8_t record[IO_RECORD_SIZE];
    WalkRecord(record, true);
    fwrite(record, 1, sizeof record, g_io.recordFile);
    fflush(g_io.recordFile);
}

// Closing the file ends IO_IsPlayingBack, so the next update works from live input again.
static void StopPlayback(const char* reason)
{
    dbg_csol->Output("Playback file %s is damaged (%s); playback stopped\n", g_io.recordName, reason);
    IO_CloseRecordFile();
    g_io.playback = false;
}

// The next frame record, unless the file is at its end. A record cut short
// is never applied.
static void ReadRecord()
{
    uint8_t record[IO_RECORD_SIZE];
    size_t got = fread(record, 1, sizeof record, g_io.recordFile);
    if (got == sizeof record) {
        WalkRecord(record, false);
        // The file may hold a text without an end. The zero set here guarantees that the count
        // below stops, and the length is counted because the record does not store it.
        g_io.keyboardString[IO_KEYBOARD_STRING_MAX] = 0;
        int length = 0;
        while (g_io.keyboardString[length] != 0) length++;
        g_io.keyboardStringLength = length;
        return;
    }
    // At a clean end (0 bytes, no error) neither branch runs and the file stays open: later
    // updates keep the keys of the last record held, with no new presses.
    if (ferror(g_io.recordFile)) {
        StopPlayback("read error");
    } else if (got != 0) {
        char reason[64];
        snprintf(reason, sizeof reason, "last record cut short: %d of %d bytes", (int)got, IO_RECORD_SIZE);
        StopPlayback(reason);
    }
}

// ---- The update ----

static void UpdateDoubleTaps()
{
    for (int device = 0; device < IO_DEVICE_COUNT; device++) {
        int32_t word = IO_RawButtons[device];
        int32_t previous = g_io.tapWord[device];
        g_io.tapWord[device] = word;
        // A tap is bit 0 going up since the last look, or a latched press that may already be
        // over. A finger that just stays down is no tap.
        bool tapped = ((word & 1) != 0 && (previous & 1) == 0) || (g_io.buttonPressLatch[device] & 1) != 0;
        if (!tapped) continue;
        int64_t now = g_io.clock();
        // A tap outside the window opens a new one and stays button 1. The time is not renewed by
        // the second tap, so a third one within the same window also becomes button 2.
        if (now - g_io.tapTime[device] >= IO_DOUBLE_TAP_LIMIT) {
            g_io.tapTime[device] = now;
            continue;
        }
        // The second tap is the second button, also when it was already
        // lifted before this update.
        if ((word & 1) != 0) IO_RawButtons[device] = (int32_t)0x80000002u;
        // Moves the latched change from button 1 to button 2, leaving other bits alone: 1 becomes
        // 2, and 5 becomes 6. Otherwise UpdateButtons would report the second tap as button 1 too.
        int32_t& pressed = g_io.buttonPressLatch[device];
        int32_t& released = g_io.buttonReleaseLatch[device];
        if ((pressed & 1) != 0) pressed = (pressed & ~1) | 2;
        if ((released & 1) != 0) released = (released & ~1) | 2;
    }
}

// The pressed and released flags of every key and button.
static void ClearChanges()
{
    memset(g_io.keyPressed, 0, sizeof g_io.keyPressed);
    memset(g_io.keyReleased, 0, sizeof g_io.keyReleased);
    memset(g_io.buttonPressed, 0, sizeof g_io.buttonPressed);
    memset(g_io.buttonReleased, 0, sizeof g_io.buttonReleased);
}

// The keyboard's keys through the key map; keyboard_key is the key last
// pressed while it is held, keyboard_lastkey the key last pressed.
// A key pressed and released since the last update is pressed and released
// in this one.
static void UpdateKeys()
{
    // Collected by mapped code before anything is compared, because several keys can map to one
    // code; it is down as long as one of them is held.
    uint8_t down[IO_KEY_COUNT] = {}, pressed[IO_KEY_COUNT] = {}, released[IO_KEY_COUNT] = {};
    for (int key = 0; key < IO_KEY_COUNT; key++) {
        int32_t mapped = g_io.keyMap[key];
        // A key mapped outside the range is silent.
        if (mapped < 0 || mapped >= IO_KEY_COUNT) continue;
        if (IO_RawKeys[key] != 0) down[mapped] = 1;
        pressed[mapped] |= g_io.keyPressLatch[key];
        released[mapped] |= g_io.keyReleaseLatch[key];
    }
    for (int key = 0; key < IO_KEY_COUNT; key++) {
        g_io.keyDown[key] = down[key];
        // Compared with previousKeys and not with keyDown, which virtual keys and IO_KeyClear also
        // change.
        bool wasDown = g_io.previousKeys[key] != 0;
        if ((down[key] && !wasDown) || pressed[key]) {
            g_io.keyPressed[key] = 1;
            // Codes are visited upwards, so of two keys pressed in the same update the higher one
            // becomes the last key.
            g_io.lastKey = g_io.currentKey = key;
        }
        if ((!down[key] && wasDown) || released[key]) {
            g_io.keyReleased[key] = 1;
            // A key tapped between two updates was made current just above and is dropped again
            // here, while lastKey keeps it. A key released and pressed again is still down and
            // stays current.
            if (!down[key] && g_io.currentKey == key) g_io.currentKey = 0;
        }
    }
    memcpy(g_io.previousKeys, down, sizeof down);
}

static void UpdateButtons()
{
    ClearChanges();
    memset(g_io.buttonDown, 0, sizeof g_io.buttonDown);
    UpdateKeys();
    for (int device = 0; device < IO_DEVICE_COUNT; device++) {
        int32_t word = IO_RawButtons[device];
        int32_t previous = g_io.previousRaw[device];
        // The comparison finds changes that lasted until now, the latch those already undone. A
        // tap that began and ended since the last update has word 0 and previous 0, yet bit 0 in
        // both latches, and so counts as pressed and released.
        int32_t pressedBits = (word & ~previous) | g_io.buttonPressLatch[device];
        int32_t releasedBits = (previous & ~word) | g_io.buttonReleaseLatch[device];
        g_io.wheelUp[device] = IO_RawWheel[device] > 0;
        g_io.wheelDown[device] = IO_RawWheel[device] < 0;
        // The wheel value is used up here; left standing, it would report the same turn in every
        // update.
        IO_RawWheel[device] = 0;
        // mouse_button is the button held (the first when several are) and
        // mouse_lastbutton the last one pressed, as a desktop mouse gives them.
        g_io.button[device] = 0;
        // Runs downwards so that the lowest button is stored last: word 6 (buttons 2 and 3) first
        // gives 3, then 2. The same holds for lastButton when several are pressed at once.
        for (int bit = IO_BUTTONS_PER_DEVICE - 1; bit >= 0; bit--) {
            int slot = device * IO_BUTTONS_PER_DEVICE + bit;
            bool down = (word >> bit & 1) != 0;
            g_io.buttonDown[slot] = down;
            if (down) g_io.button[device] = bit + 1;
            if ((pressedBits >> bit & 1) != 0) {
                g_io.buttonPressed[slot] = 1;
                g_io.lastButton[device] = bit + 1;
            }
            if ((releasedBits >> bit & 1) != 0) g_io.buttonReleased[slot] = 1;
        }
        g_io.previousRaw[device] = word;
    }
    // Last, since both the keys and every device above read the latches.
    ClearLatches();
}

// A float coordinate as an int, truncated; values beyond int32 saturate.
static int32_t TruncateToInt(float value)
{
    // Converting NaN or an out-of-range float to an int is undefined in C++, hence the three
    // checks before the cast.
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return (int32_t)value;
}

// The upper part of the position picks the word, the low six bits the bit: position 70 is bit 6 of
// word 1.
static bool MaskHas(const uint64_t mask[2], int position) { return (mask[position >> 6] >> (position & 63) & 1) != 0; }

// Marks in a mask which entries are touched, then compares it with the mask of the last update. It
// adds to the flags of the keyboard and buttons, so those have to be computed before.
static void UpdateVirtualKeys()
{
    const float* m = Room_InverseGUIMatrix;
    uint64_t mask[2] = {0, 0};
    // The count is publicly writable, so it is limited to the table here.
    int count = IO_VirtualKeyCount < IO_VIRTUAL_KEY_MAX ? IO_VirtualKeyCount : IO_VIRTUAL_KEY_MAX;
    for (IO_Touch& touch : IO_TouchInput) {
        // The top bit marks a touch to be looked at. The state is set to 0 after use, so a finger
        // has to be reported again for each update in which it should still count.
        if ((touch.state & (int32_t)0x80000000u) == 0) continue;
        float x = (float)touch.x, y = (float)touch.y;
        // Takes the touch into GUI coordinates: with m[0] 0.5, m[4] 0 and m[12] 10, an x of 100
        // becomes 60.
        int32_t gx = TruncateToInt(m[12] + x * m[0] + y * m[4]);
        int32_t gy = TruncateToInt(m[13] + x * m[1] + y * m[5]);
        for (int i = 0; i < count; i++) {
            const IO_VirtualKey& entry = IO_VirtualKeys[i];
            // Left and top belong to the entry, right and bottom do not: x 10 with right 20 covers
            // 10 to 19, so adjoining entries do not share a touch. Overlapping entries all receive
            // it.
            if ((entry.flags & 1) != 0 && entry.x <= gx && gx < entry.right && entry.y <= gy && gy < entry.bottom)
                mask[i >> 6] |= (uint64_t)1 << (i & 63);
        }
        touch.state = 0;
    }
    for (int i = 0; i < count; i++) {
        const IO_VirtualKey& entry = IO_VirtualKeys[i];
        if ((entry.flags & 1) == 0) continue;
        bool now = MaskHas(mask, i);
        bool changed = now != MaskHas(g_io.previousVirtualMask, i);
        // The three exclude each other. An entry touched for three updates gives pressed, held,
        // held and then released in the fourth; the first of them does not set the down flag.
        uint8_t pressed = now && changed, held = now && !changed, released = changed && !now;
        // A key code takes precedence; the button counts only when the key is 0.
        if (entry.key != 0) {
            if (entry.key < 0 || entry.key >= IO_KEY_COUNT) continue;
            g_io.keyPressed[entry.key] |= pressed;
            g_io.keyDown[entry.key] |= held;
            g_io.keyReleased[entry.key] |= released;
        } else if (entry.button >= 1 && entry.button <= IO_BUTTONS_PER_DEVICE) {
            // Slots 0 to 2, so virtual buttons act as those of device 0.
            int slot = entry.button - 1;
            g_io.buttonPressed[slot] |= pressed;
            g_io.buttonDown[slot] |= held;
            g_io.buttonReleased[slot] |= released;
        }
    }
    g_io.previousVirtualMask[0] = mask[0];
    g_io.previousVirtualMask[1] = mask[1];
}

void IO_Update()
{
    // Needed here as well as in UpdateButtons, because playback does not get that far: at the end
    // of the file the last record's presses would otherwise repeat.
    ClearChanges();
    memset(g_io.wheelUp, 0, sizeof g_io.wheelUp);
    memset(g_io.wheelDown, 0, sizeof g_io.wheelDown);
    if (IO_IsPlayingBack()) {
        // Live changes made during playback are dropped, or they would all appear at once when
        // playback stops.
        ClearLatches();
        ReadRecord();
        return;
    }
    // Before UpdateButtons, which reads the raw words and latches that a second tap rewrites.
    if (IO_DoubleClickEnabled) UpdateDoubleTaps();
    UpdateButtons();
    if (IO_GamepadUpdateHook != nullptr) IO_GamepadUpdateHook();
    if (g_io.virtualKeysMade) UpdateVirtualKeys();
    // Last, so that the record also holds what the hook and the virtual keys added to the flags.
    if (IO_IsRecording()) WriteRecord();
}

void IO_TypeCharacter(uint16_t character)
{
    g_io.lastChar = character;
    // Character 8 is backspace and removes the last character. Other characters below 32 only
    // become the last character, and so does anything typed once the string is full.
    if (character == 8) {
        if (g_io.keyboardStringLength > 0) g_io.keyboardString[--g_io.keyboardStringLength] = 0;
    } else if (character >= 32 && g_io.keyboardStringLength < IO_KEYBOARD_STRING_MAX) {
        g_io.keyboardString[g_io.keyboardStringLength++] = character;
        g_io.keyboardString[g_io.keyboardStringLength] = 0;
    }
}

// ---- Queries and setters ----

static bool KeyInRange(int key) { return key >= 0 && key < IO_KEY_COUNT; }

// The button's slot, or -1 outside devices 0..9 and buttons 1..3.
static int ButtonSlot(int button, int device)
{
    if (device < 0 || device >= IO_DEVICE_COUNT || button < 1 || button > IO_BUTTONS_PER_DEVICE) return -1;
    // Button 2 of device 1 is slot 1 * 3 + 2 - 1 = 4.
    return device * IO_BUTTONS_PER_DEVICE + button - 1;
}

static bool DeviceInRange(int device) { return device >= 0 && device < IO_DEVICE_COUNT; }

bool IO_KeyCheck(int key) { return KeyInRange(key) && g_io.keyDown[key] != 0; }
bool IO_KeyCheckPressed(int key) { return KeyInRange(key) && g_io.keyPressed[key] != 0; }
bool IO_KeyCheckReleased(int key) { return KeyInRange(key) && g_io.keyReleased[key] != 0; }

// Lasts until the next update: the raw key stays as it is, so a key still held is down again then,
// but not newly pressed.
void IO_KeyClear(int key)
{
    if (!KeyInRange(key)) return;
    g_io.keyDown[key] = g_io.keyPressed[key] = g_io.keyReleased[key] = 0;
}

bool IO_ButtonCheck(int button, int device)
{
    int slot = ButtonSlot(button, device);
    return slot >= 0 && g_io.buttonDown[slot] != 0;
}

bool IO_ButtonCheckPressed(int button, int device)
{
    int slot = ButtonSlot(button, device);
    return slot >= 0 && g_io.buttonPressed[slot] != 0;
}

bool IO_ButtonCheckReleased(int button, int device)
{
    int slot = ButtonSlot(button, device);
    return slot >= 0 && g_io.buttonReleased[slot] != 0;
}

void IO_ButtonClear(int button, int device)
{
    int slot = ButtonSlot(button, device);
    if (slot < 0) return;
    g_io.buttonDown[slot] = g_io.buttonPressed[slot] = g_io.buttonReleased[slot] = 0;
}

bool IO_WheelUp(int device) { return DeviceInRange(device) && g_io.wheelUp[device] != 0; }
bool IO_WheelDown(int device) { return DeviceInRange(device) && g_io.wheelDown[device] != 0; }

int32_t IO_GetKeyMap(int key) { return KeyInRange(key) ? g_io.keyMap[key] : key; }

void IO_SetKeyMap(int key, int32_t value)
{
    // The value is stored unchecked; one outside the key range makes UpdateKeys skip the key.
    if (KeyInRange(key)) g_io.keyMap[key] = value;
}

uint16_t IO_GetLastChar() { return g_io.lastChar; }
void IO_SetLastChar(uint16_t character) { g_io.lastChar = character; }

const char* IO_GetKeyboardString()
{
    // A 16-bit unit takes at most three bytes in UTF-8. The buffer is shared, so the returned text
    // holds only until the next call.
    static char text[IO_KEYBOARD_STRING_MAX * 3 + 1];
    char* cursor = text;
    for (int i = 0; i < IO_KEYBOARD_STRING_MAX && g_io.keyboardString[i] != 0; i++)
        UTF8_EncodeChar(&cursor, g_io.keyboardString[i]);
    *cursor = 0;
    return text;
}

void IO_SetKeyboardString(const char* text)
{
    int length = 0;
    if (text != nullptr) {
        while (*text != 0 && length < IO_KEYBOARD_STRING_MAX) {
            uint16_t unit = (uint16_t)UTF8_NextChar(&text);
            // A zero stored in the middle would end the text there while the length counted on.
            if (unit == 0) break;
            g_io.keyboardString[length++] = unit;
        }
    }
    // Also reached with a null text, which empties the string.
    g_io.keyboardString[length] = 0;
    g_io.keyboardStringLength = length;
}

int32_t IO_GetLastKey() { return g_io.lastKey; }
void IO_SetLastKey(int32_t key) { g_io.lastKey = key; }
int32_t IO_GetCurrentKey() { return g_io.currentKey; }

void IO_SetCurrentKey(int32_t key)
{
    // An out-of-range key leaves the current one in place, whereas IO_SetLastKey takes any value.
    if (KeyInRange(key)) g_io.currentKey = key;
}

int32_t IO_GetButton(int device) { return DeviceInRange(device) ? g_io.button[device] : 0; }
int32_t IO_GetLastButton(int device) { return DeviceInRange(device) ? g_io.lastButton[device] : 0; }

void IO_SetButton(int device, int32_t button)
{
    if (DeviceInRange(device) && button >= 1 && button <= IO_BUTTONS_PER_DEVICE) g_io.button[device] = button;
}

void IO_SetLastButton(int device, int32_t button)
{
    if (DeviceInRange(device) && button >= 1 && button <= IO_BUTTONS_PER_DEVICE) g_io.lastButton[device] = button;
}

// ---- Virtual keys ----

IO_VirtualKey* IO_VirtualKeyAlloc()
{
    // The entry is not reserved by this call: until the caller sets its flags, the next call
    // returns the same one. Null when no entry is free.
    for (int i = 0; i < IO_VirtualKeyCount && i < IO_VIRTUAL_KEY_MAX; i++)
        if (IO_VirtualKeys[i].flags == 0) return &IO_VirtualKeys[i];
    return nullptr;
}

void IO_VirtualKeyDelete(int position)
{
    // Only the flags are cleared; the other fields keep their old values until the entry is filled
    // again.
    if (position >= 0 && position < IO_VirtualKeyCount && position < IO_VIRTUAL_KEY_MAX)
        IO_VirtualKeys[position].flags = 0;
}

void IO_VirtualKeysClear()
{
    for (IO_VirtualKey& entry : IO_VirtualKeys) entry.flags = 0;
}

static bool WriteS16(IBuffer* buffer, int16_t number)
{
    // The value passes through the buffer's own scratch value, so whatever that held before is
    // lost. A result of 0 from Write means success.
    RValue_SetReal(&buffer->scratch, number);
    int result = buffer->Write(eBuffer_S16, &buffer->scratch);
    RValue_Release(&buffer->scratch);
    return result == 0;
}

static bool ReadS16(IBuffer* buffer, int16_t* number)
{
    bool read = buffer->Read(eBuffer_S16, &buffer->scratch) == 0;
    *number = read ? (int16_t)RValue_ToInt32(&buffer->scratch) : 0;
    RValue_Release(&buffer->scratch);
    return read;
}

// The entry's s32 fields in their saved order.
static int32_t* EntryWords(IO_VirtualKey& entry, int i)
{
    // Saving and loading both go through this list, so its order is the order in the save. The
    // pointers lead into the given entry, which lets the loader write through them.
    int32_t* words[] = {&entry.x,     &entry.y,      &entry.right, &entry.bottom, &entry.width,
                        &entry.height, &entry.u,     &entry.v,     &entry.key,    &entry.button};
    return words[i];
}

// Has to equal the length of the list in EntryWords, which does not check its index.
static const int ENTRY_WORD_COUNT = 10;

// Writes the mark, the count and then 44 bytes of numbers per entry: two s16 and ten s32.
void IO_VirtualKeysSave(IBuffer* buffer)
{
    int count = IO_VirtualKeyCount < IO_VIRTUAL_KEY_MAX ? IO_VirtualKeyCount : IO_VIRTUAL_KEY_MAX;
    IBuffer::WriteS32(buffer, VIRTUAL_KEYS_SAVE_MARK);
    IBuffer::WriteS32(buffer, count);
    for (int i = 0; i < count; i++) {
        IO_VirtualKey& entry = IO_VirtualKeys[i];
        WriteS16(buffer, (int16_t)entry.flags);
        WriteS16(buffer, entry.index);
        for (int w = 0; w < ENTRY_WORD_COUNT; w++) IBuffer::WriteS32(buffer, *EntryWords(entry, w));
    }
}

// Entries past the table are read and dropped, so the block is passed over
// whole; a block that ends early changes nothing.
bool IO_VirtualKeysLoad(IBuffer* buffer)
{
    int32_t mark = 0, count = 0;
    if (!IBuffer::ReadS32(buffer, &mark) || mark != VIRTUAL_KEYS_SAVE_MARK) return false;
    if (!IBuffer::ReadS32(buffer, &count)) return false;
    static IO_VirtualKey loaded[IO_VIRTUAL_KEY_MAX];
    // Starts from the current table, so entries beyond a shorter saved count keep their values.
    // The live table is written only after the last entry was read.
    memcpy(loaded, IO_VirtualKeys, sizeof loaded);
    for (int32_t i = 0; i < count; i++) {
        IO_VirtualKey entry = {};
        int16_t flags = 0;
        bool read = ReadS16(buffer, &flags) && ReadS16(buffer, &entry.index);
        for (int w = 0; w < ENTRY_WORD_COUNT && read; w++) read = IBuffer::ReadS32(buffer, EntryWords(entry, w));
        // The table is untouched at this point, but the buffer's position has already moved.
        if (!read) return false;
        // Undoes the signed form used for saving: flags 0x8001 are stored as -32767 and come back
        // as 0x8001.
        entry.flags = (uint16_t)flags;
        if (i < IO_VIRTUAL_KEY_MAX) loaded[i] = entry;
    }
    memcpy(IO_VirtualKeys, loaded, sizeof loaded);
    return true;
}

// ---- options.ini ----

// The value of a built-in constant named without regard to case; 0 when none.
static int32_t ConstantValue(const char* name)
{
    RValue* value = Code_Constant_FindNoCase(name);
    return value != nullptr ? RValue_ToInt32(value) : 0;
}

static bool BeginsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

// A "VK_" name gives the value of that constant, or 0 when it is unknown. An "MB_" name gives 0,
// which leaves the entry to its button. Any other text stands for its first byte, so "A" gives 65,
// and leading white space gives 0.
static int32_t ButtonKeyCode(const char* text)
{
    if (BeginsWith(text, "VK_")) return ConstantValue(text);
    if (BeginsWith(text, "MB_")) return 0;
    // Unsigned, so that a byte above 127 does not become a negative key code.
    unsigned char first = (unsigned char)text[0];
    if (first == ' ' || (first >= '\t' && first <= '\r')) return 0;
    return first;
}

void IO_ReadVirtualButtons(IniFile* options)
{
    int count = options->ReadInt("IO_VIRTUAL_BUTTONS", "NUM_BUTTONS", 0);
    const char* texture = options->ReadString("IO_VIRTUAL_BUTTONS", "TEXTURE", nullptr);
    MEMORY_FREE(g_io.virtualTexture);
    // Kept as an own copy, so the text does not depend on how long the ini file's strings live.
    g_io.virtualTexture = VM_StrDup(texture);
    // More sections than entries could never find a free one.
    if (count > IO_VIRTUAL_KEY_MAX) count = IO_VIRTUAL_KEY_MAX;
    for (int i = 0; i < count; i++) {
        char section[32];
        snprintf(section, sizeof section, "IO_BUTTON_%d", i);
        // Takes free entries only, so those already in use are kept, and section i need not land
        // at position i.
        IO_VirtualKey* entry = IO_VirtualKeyAlloc();
        if (entry == nullptr) continue;
        entry->x = options->ReadInt(section, "X", 0);
        entry->y = options->ReadInt(section, "Y", 0);
        entry->width = options->ReadInt(section, "W", 0);
        entry->height = options->ReadInt(section, "H", 0);
        entry->u = options->ReadInt(section, "U", 0);
        entry->v = options->ReadInt(section, "V", 0);
        // Added as unsigned because signed overflow is undefined; an X of 10 and a W of 50 give
        // 60, the first column outside.
        entry->right = (int32_t)((uint32_t)entry->x + (uint32_t)entry->width);
        entry->bottom = (int32_t)((uint32_t)entry->y + (uint32_t)entry->height);
        const char* key = options->ReadString(section, "KEY", nullptr);
        entry->key = key != nullptr ? ButtonKeyCode(key) : 0;
        const char* button = options->ReadString(section, "BUTTON", nullptr);
        entry->button = button != nullptr && BeginsWith(button, "MB_") ? ConstantValue(button) : 0;
        // Makes the entry both taken and active; IO_VirtualKeyAlloc would otherwise hand it out
        // again for the next section.
        entry->flags = 1;
    }
    IO_ReadIPadOptions(options);
}

// A missing option turns this off, although the value at program start is 1.
void IO_ReadIPadOptions(IniFile* options) { IO_ClickOnTap = options->ReadInt("IPAD_OPTIONS", "CLICK_ON_TAP", 0); }
