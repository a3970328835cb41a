// The input events: the window's input turned into the runner's input state.
// The window system's events (SDL) arrive here between frames, through the
// event pump (host/EventPump.h). Fingers follow the touch rules: a finger
// takes the first of 64 slots and the first free pointer device (0..9); its
// down and motion events set the device's button word and position at once,
// and the per-frame poll writes the touch array (window pixels) and frees the
// slot and device of a finger that was lifted. The mouse is device 0 (free
// for fingers while no mouse button is held); the keyboard writes the raw key
// state in game key codes and its typed characters. Positions arrive in
// window points and are stored in pixels (ContentScale, host/Screen.h). Main
// thread only.
#pragma once

#include <cstdint>

union SDL_Event;

// Every slot and device free, no mouse button held.
void InputEvents_Reset();
// An input event (fingers, mouse, keyboard, text); false for other events.
bool InputEvents_Handle(const SDL_Event& event);
// The per-frame touch poll.
void EAGLView_UpdateTouches();

// The game key code of an SDL key (0 for keys the game has none for); a
// left or right modifier also names its generic key in *generic.
int InputEvents_KeyCode(int32_t sdlKey, int* generic);
