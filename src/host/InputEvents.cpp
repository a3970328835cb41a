// The input events: see the header.
#include "host/InputEvents.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "host/Screen.h"
#include "platform/Gamepad.h"
#include "world/InputState.h"

// Turns SDL events into the raw input state the game reads: keys, typed characters, wheel, pointer
// devices and touch records. Fingers live in g_slots from touch-down until the poll after their
// lift, and g_devices points from a pointer device to the slot driving it. Events change slots,
// buttons and positions at once, while EAGLView_UpdateTouches, called once a tick, writes the
// touch records and frees ended slots. The mouse shares device 0 with the fingers, and whichever
// holds it first keeps it.
enum TouchPhase { PHASE_BEGAN, PHASE_MOVED, PHASE_STATIONARY, PHASE_ENDED };

struct TouchSlot {
    // Starts as 0x80000003 and loses its lowest bit at the first poll, so that bit marks a new
    // touch.
    int32_t state;
    double x, y;  // points
    bool held;    // false: the slot is free
    // Finger ids are unique only within one touch device, so both ids are needed to find a finger.
    SDL_TouchID touch;
    SDL_FingerID finger;
    int phase;
    // Polls in a row without a move; the first poll after a touch or a move gives 0, the next 1.
    int32_t framesStill;
};

static const int SLOT_COUNT = 64;
static TouchSlot g_slots[SLOT_COUNT];
static TouchSlot* g_devices[IO_DEVICE_COUNT];
static int32_t g_mouseButtons;  // bits of the mouse's held buttons

void InputEvents_Reset()
{
    // Zeroed slots are free, as held becomes false. Both arrays are cleared together, so no device
    // keeps pointing at a freed slot.
    memset(g_slots, 0, sizeof g_slots);
    memset(g_devices, 0, sizeof g_devices);
    g_mouseButtons = 0;
}

// The view's size in points: fingers arrive as fractions of it.
static void ViewPoints(const SDL_TouchFingerEvent& event, double* x, double* y)
{
    int width, height;
    // On a view 400 points wide, a finger at 0.25 lands at x = 100.
    Screen_GetViewSize(&width, &height);
    *x = event.x * width;
    *y = event.y * height;
}

// Points to pixels: truncated to whole points, scaled, truncated again.
static int32_t ToPixels(double points) { return (int32_t)((float)(int32_t)points * ContentScale); }

static void UpdateMousePos(int device, int32_t x, int32_t y)
{
    IO_DeviceMouseX[device] = x;
    IO_DeviceMouseY[device] = y;
    // Device 0 is also the plain mouse, so its position is kept in both places.
    if (device == 0) {
        IO_MouseX = x;
        IO_MouseY = y;
    }
}

// Device 0 is the mouse's while one of its buttons is held.
static bool DeviceFree(int device) { return g_devices[device] == nullptr && (device != 0 || g_mouseButtons == 0); }

static void FingerDown(const SDL_TouchFingerEvent& event)
{
    TouchSlot* slot = nullptr;
    for (TouchSlot& candidate : g_slots)
        if (!candidate.held) {
            slot = &candidate;
            break;
        }
    // With all 64 slots taken the finger is ignored, and its later events find no slot.
    if (slot == nullptr) return;
    double x, y;
    ViewPoints(event, &x, &y);
    *slot = {(int32_t)0x80000003u, x, y, true, event.touchId, event.fingerId, PHASE_BEGAN, 0};
    // The lowest free device takes the finger. If none is free, the finger still keeps its slot
    // and is recorded with device -1.
    for (int device = 0; device < IO_DEVICE_COUNT; device++) {
        if (!DeviceFree(device)) continue;
        IO_SetRawButtons(device, 1);
        g_devices[device] = slot;
        UpdateMousePos(device, ToPixels(x), ToPixels(y));
        return;
    }
}

static TouchSlot* FindFinger(const SDL_TouchFingerEvent& event)
{
    // A freed slot still holds its old ids, so held has to be tested as well.
    for (TouchSlot& slot : g_slots)
        if (slot.held && slot.touch == event.touchId && slot.finger == event.fingerId) return &slot;
    return nullptr;
}

static void FingerMoved(const SDL_TouchFingerEvent& event)
{
    TouchSlot* slot = FindFinger(event);
    if (slot == nullptr) return;
    slot->framesStill = 0;
    ViewPoints(event, &slot->x, &slot->y);
    // A move after the lift must not undo the ended phase, or the poll would never free the slot.
    if (slot->phase != PHASE_ENDED) slot->phase = PHASE_MOVED;
    for (int device = 0; device < IO_DEVICE_COUNT; device++)
        if (g_devices[device] == slot) UpdateMousePos(device, ToPixels(slot->x), ToPixels(slot->y));
}

// A lifted finger keeps its slot until the next poll sees it ended.
static void FingerUp(const SDL_TouchFingerEvent& event)
{
    if (TouchSlot* slot = FindFinger(event)) slot->phase = PHASE_ENDED;
}

void EAGLView_UpdateTouches()
{
    // Counts the held slots in order and picks the touch record. An ended finger counts too,
    // though its record is not written: if the first slot has ended, the second still goes to
    // record 1 in this poll.
    int k = 0;
    for (TouchSlot& slot : g_slots) {
        if (!slot.held) continue;
        slot.framesStill = slot.phase == PHASE_STATIONARY ? slot.framesStill + 1 : 0;
        int device = -1;
        for (int d = 0; d < IO_DEVICE_COUNT && device < 0; d++)
            if (g_devices[d] == &slot) device = d;
        if (slot.phase == PHASE_ENDED) {
            if (device >= 0) {
                g_devices[device] = nullptr;
                // Mouse presses made while a finger held device 0 were only noted in
                // g_mouseButtons; they take effect now.
                IO_SetRawButtons(device, device == 0 ? g_mouseButtons : 0);
            }
            slot.held = false;
        } else if (k < IO_TOUCH_COUNT) {
            IO_Touch& record = IO_TouchInput[k];
            record.state = slot.state;
            record.x = ToPixels(slot.x);
            record.y = ToPixels(slot.y);
            record.device = device;
            // Stays so until the next move event, which is how framesStill knows that the finger
            // rested.
            slot.phase = PHASE_STATIONARY;
        }
        k++;
        // Changes 0x80000003 to 0x80000002 after the first record has been written.
        slot.state &= ~1;
    }
}

// Left, right and middle as the device's first, second and third button.
static int32_t MouseButtonBit(uint8_t button)
{
    switch (button) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    default: return 0;
    }
}

static void MouseButton(const SDL_MouseButtonEvent& event)
{
    // A button outside the three gives 0, which changes no bit below.
    int32_t bit = MouseButtonBit(event.button);
    if (event.state == SDL_PRESSED)
        g_mouseButtons |= bit;
    else
        g_mouseButtons &= ~bit;
    // A finger holding device 0 keeps it.
    if (g_devices[0] == nullptr) IO_SetRawButtons(0, g_mouseButtons);
    UpdateMousePos(0, ToPixels(event.x), ToPixels(event.y));
}

int InputEvents_KeyCode(int32_t sdlKey, int* generic)
{
    *generic = 0;
    // SDL names letters by their lower-case code, the game by upper case: SDLK_b, 98, gives 66.
    if (sdlKey >= SDLK_a && sdlKey <= SDLK_z) return sdlKey - SDLK_a + 'A';
    if (sdlKey >= SDLK_0 && sdlKey <= SDLK_9) return sdlKey;
    if (sdlKey >= SDLK_F1 && sdlKey <= SDLK_F10) return 112 + (sdlKey - SDLK_F1);
    // Keypad 5 gives 101. SDL places keypad 0 after 9, so it cannot join this range and has its
    // own entry below.
    if (sdlKey >= SDLK_KP_1 && sdlKey <= SDLK_KP_9) return 97 + (sdlKey - SDLK_KP_1);
    struct Pair {
        int32_t sdl;
        int code, generic;
    };
    // Keys that follow no simple range. The third number is the side-independent code of a
    // modifier, or 0.
    static const Pair PAIRS[] = {
        {SDLK_BACKSPACE, 8, 0},  {SDLK_TAB, 9, 0},         {SDLK_RETURN, 13, 0},     {SDLK_KP_ENTER, 13, 0},
        {SDLK_PAUSE, 19, 0},     {SDLK_ESCAPE, 27, 0},     {SDLK_SPACE, 32, 0},      {SDLK_PAGEUP, 33, 0},
        {SDLK_PAGEDOWN, 34, 0},  {SDLK_END, 35, 0},        {SDLK_HOME, 36, 0},       {SDLK_LEFT, 37, 0},
        {SDLK_UP, 38, 0},        {SDLK_RIGHT, 39, 0},      {SDLK_DOWN, 40, 0},       {SDLK_PRINTSCREEN, 44, 0},
        {SDLK_INSERT, 45, 0},    {SDLK_DELETE, 46, 0},     {SDLK_KP_0, 96, 0},       {SDLK_KP_MULTIPLY, 106, 0},
        {SDLK_KP_PLUS, 107, 0},  {SDLK_KP_MINUS, 109, 0},  {SDLK_KP_PERIOD, 110, 0}, {SDLK_KP_DIVIDE, 111, 0},
        {SDLK_F11, 128, 0},      {SDLK_F12, 129, 0},       {SDLK_LSHIFT, 160, 16},   {SDLK_RSHIFT, 161, 16},
        {SDLK_LCTRL, 162, 17},   {SDLK_RCTRL, 163, 17},    {SDLK_LALT, 164, 18},     {SDLK_RALT, 165, 18},
        {SDLK_SEMICOLON, 186, 0}, {SDLK_EQUALS, 187, 0},   {SDLK_COMMA, 188, 0},     {SDLK_MINUS, 189, 0},
        {SDLK_PERIOD, 190, 0},   {SDLK_SLASH, 191, 0},     {SDLK_BACKQUOTE, 192, 0}, {SDLK_LEFTBRACKET, 219, 0},
        {SDLK_BACKSLASH, 220, 0}, {SDLK_RIGHTBRACKET, 221, 0}, {SDLK_QUOTE, 222, 0},
    };
    for (const Pair& pair : PAIRS)
        if (pair.sdl == sdlKey) {
            *generic = pair.generic;
            return pair.code;
        }
    return 0;
}

static void Key(const SDL_KeyboardEvent& event)
{
    // The arcade pad's keys (platform/Gamepad.h) count as keys too.
    GamepadKeyInput(event.keysym.sym, event.state == SDL_PRESSED);
    int generic;
    int code = InputEvents_KeyCode(event.keysym.sym, &generic);
    // Keys without a code go no further; the gamepad has already seen them.
    if (code == 0) return;
    bool down = event.state == SDL_PRESSED;
    IO_SetRawKey(code, down);
    // A generic modifier is held while either side is.
    if (generic != 0) {
        // Maps 16, 17 and 18 to 160, 162 and 164, the left key of each pair; the right key is one
        // higher.
        int left = 160 + 2 * (generic - 16);
        // With both Ctrl keys down, lifting the left one leaves 17 held. The side's own key is set
        // first, because its state is read here.
        IO_SetRawKey(generic, IO_RawKeys[left] != 0 || IO_RawKeys[left + 1] != 0);
    }
    // SDL's text events carry no backspace, so it is typed from the key press.
    if (down && code == 8) IO_TypeCharacter(8);
}

// Typed text, one UTF-8 sequence at a time, as 16-bit units.
static void Text(const char* text)
{
    const unsigned char* p = (const unsigned char*)text;
    while (*p != 0) {
        uint32_t unit = *p++;
        // The lead byte tells how many continuation bytes follow: 0xC3 gives 1.
        int extra = unit >= 0xF0 ? 3 : unit >= 0xE0 ? 2 : unit >= 0xC0 ? 1 : 0;
        // Strips the length marker: 0xC3 masked with 0x1F leaves 3.
        if (extra > 0) unit &= 0x3F >> extra;
        // Each continuation byte adds six bits: 3 followed by 0xA9 gives 3 * 64 + 41 = 233. The
        // loop stops at any other byte, the closing zero included, so it cannot run past the end
        // of the text.
        for (; extra > 0 && (*p & 0xC0) == 0x80; extra--) unit = unit << 6 | (*p++ & 0x3F);
        // A sequence cut short is dropped, and reading goes on at the byte that broke it.
        if (extra == 0) IO_TypeCharacter((uint16_t)unit);
    }
}

bool InputEvents_Handle(const SDL_Event& event)
{
    // True means the event is of a kind handled here, even if it had no effect; false leaves it to
    // the caller.
    switch (event.type) {
    case SDL_FINGERDOWN: FingerDown(event.tfinger); return true;
    case SDL_FINGERMOTION: FingerMoved(event.tfinger); return true;
    case SDL_FINGERUP: FingerUp(event.tfinger); return true;
    case SDL_MOUSEMOTION:
        // Mouse events that SDL makes from fingers: the fingers count.
        if (event.motion.which != SDL_TOUCH_MOUSEID && g_devices[0] == nullptr)
            UpdateMousePos(0, ToPixels(event.motion.x), ToPixels(event.motion.y));
        return true;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // A touch already presses its device through the finger events, so its mouse copy would
        // count twice.
        if (event.button.which != SDL_TOUCH_MOUSEID) MouseButton(event.button);
        return true;
    case SDL_MOUSEWHEEL:
        // Adds up, so several notches between two reads are all kept. A flipped wheel reports the
        // opposite sign, which is turned back.
        if (event.wheel.which != SDL_TOUCH_MOUSEID)
            IO_RawWheel[0] += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        return true;
    case SDL_KEYDOWN:
    case SDL_KEYUP: Key(event.key); return true;
    case SDL_TEXTINPUT: Text(event.text.text); return true;
    default: return false;
    }
}
