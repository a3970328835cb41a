// Stand-in until the host's game view lands: the touch feed that fills the input state, driven directly by tests.
// A touch is named by any nonzero id. As on the device, a touch takes one of
// 64 slots and the first free pointer device (0..9); its began, moved and
// ended calls only note the change, and the per-frame poll writes the touch
// array (window pixels) and frees the slot and device of an ended touch.
#pragma once

#include <cstdint>

void InputFeed_TouchBegan(intptr_t touch, double x, double y);
void InputFeed_TouchMoved(intptr_t touch, double x, double y);
void InputFeed_TouchEnded(intptr_t touch);
// The per-frame poll, run before each frame.
void InputFeed_UpdateTouches();
// Forgets every touch (tests).
void InputFeed_Reset();
