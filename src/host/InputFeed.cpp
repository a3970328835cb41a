// Stand-in touch feed of the game view: see the header.
#include "host/InputFeed.h"

#include <cstring>

#include "world/IO_Main.h"

// Turns touch calls into the shared input state in two stages. Beginning or moving a touch updates
// its slot and, at once, the position of the pointer device bound to it; ending one only marks the
// slot. The poll then copies live slots into the touch array and releases the ended ones, so a
// slot and its device stay taken until the next poll. g_devices holds pointers into g_slots, which
// is how a touch finds its device.
enum TouchPhase { PHASE_BEGAN, PHASE_MOVED, PHASE_STATIONARY, PHASE_ENDED };

struct TouchSlot {
    int32_t state;
    double x, y;  // points
    intptr_t touch;  // 0 when the slot is free
    int phase;
    int32_t framesStill;
};

static const int SLOT_COUNT = 64;
static TouchSlot g_slots[SLOT_COUNT];
static TouchSlot* g_devices[IO_DEVICE_COUNT];
static const float CONTENT_SCALE = 1.0f;

// The fraction is cut off before scaling: 10.9 points gives 10 pixels at scale 1.
static int32_t ToPixels(double points) { return (int32_t)((float)(int32_t)points * CONTENT_SCALE); }

static void UpdateMousePos(int device, int32_t x, int32_t y)
{
    IO_DeviceMouseX[device] = x;
    IO_DeviceMouseY[device] = y;
    if (device == 0) {
        IO_MouseX = x;
        IO_MouseY = y;
    }
}

void InputFeed_TouchBegan(intptr_t touch, double x, double y)
{
    if (touch == 0) return;
    TouchSlot* slot = nullptr;
    for (TouchSlot& candidate : g_slots)
        if (candidate.touch == 0) {
            slot = &candidate;
            break;
        }
    if (slot == nullptr) return;
    *slot = {(int32_t)0x80000003u, x, y, touch, PHASE_BEGAN, 0};
    // A touch that finds every device taken still keeps its slot, and the poll reports it with
    // device -1.
    for (int device = 0; device < IO_DEVICE_COUNT; device++) {
        if (g_devices[device] != nullptr) continue;
        IO_RawButtons[device] = 1;
        g_devices[device] = slot;
        UpdateMousePos(device, ToPixels(x), ToPixels(y));
        return;
    }
}

void InputFeed_TouchMoved(intptr_t touch, double x, double y)
{
    for (TouchSlot& slot : g_slots) {
        if (slot.touch != touch || touch == 0) continue;
        slot.framesStill = 0;
        slot.x = x;
        slot.y = y;
        // A move that arrives after the end updates the position but does not bring the touch back
        // to life.
        if (slot.phase != PHASE_ENDED) slot.phase = PHASE_MOVED;
        for (int device = 0; device < IO_DEVICE_COUNT; device++)
            if (g_devices[device] == &slot) UpdateMousePos(device, ToPixels(x), ToPixels(y));
    }
}

void InputFeed_TouchEnded(intptr_t touch)
{
    for (TouchSlot& slot : g_slots)
        if (slot.touch == touch && touch != 0) slot.phase = PHASE_ENDED;
}

void InputFeed_UpdateTouches()
{
    int k = 0;
    for (TouchSlot& slot : g_slots) {
        if (slot.touch == 0) continue;
        // The poll that reports a move leaves 0 here and marks the slot stationary; the next one
        // without a move counts 1.
        slot.framesStill = slot.phase == PHASE_STATIONARY ? slot.framesStill + 1 : 0;
        int device = -1;
        for (int d = 0; d < IO_DEVICE_COUNT && device < 0; d++)
            if (g_devices[d] == &slot) device = d;
        if (slot.phase == PHASE_ENDED) {
            if (device >= 0) {
                g_devices[device] = nullptr;
                IO_RawButtons[device] = 0;
            }
            slot.touch = 0;
        } else if (k < IO_TOUCH_COUNT) {
            IO_Touch& record = IO_TouchInput[k];
            record.state = slot.state;
            record.x = ToPixels(slot.x);
            record.y = ToPixels(slot.y);
            record.device = device;
            slot.phase = PHASE_STATIONARY;
        }
        // An ended touch also uses up an index, so its record is not rewritten and later touches
        // keep their place in this poll.
        k++;
        // The lowest bit is set for the first poll only: 0x80000003 becomes 0x80000002.
        slot.state &= ~1;
    }
}

void InputFeed_Reset()
{
    memset(g_slots, 0, sizeof g_slots);
    memset(g_devices, 0, sizeof g_devices);
    memset(IO_RawButtons, 0, sizeof IO_RawButtons);
    memset(IO_TouchInput, 0, sizeof IO_TouchInput);
}
