// The game view: the window's input turned into the runner's input state, and
// the frame clock's one frame. The window system's events (SDL) arrive here
// between frames. Fingers follow the touch rules: a finger takes the first of
// 64 slots and the first free pointer device (0..9); its down and motion
// events set the device's button word and position at once, and the
// per-frame poll writes the touch array (window pixels) and frees the slot
// and device of a finger that was lifted. The mouse is device 0 (free for
// fingers while no mouse button is held); the keyboard writes the raw key
// state in game key codes and its typed characters. Positions arrive in
// window points and are stored in pixels (ContentScale). Main thread only.
#pragma once

#include <cstdint>

union SDL_Event;

extern float ContentScale;  // pixels per point
// Set when the allowed orientations change; the next frame's draw clears it.
extern uint8_t OrientationRequery;

// Creation: every slot and device free, the scale 1, the view 1024 x 768.
void EAGLView_Init();
// The view's size in points (fingers arrive as fractions of it) and its
// pixels per point.
void EAGLView_SetSize(int widthPoints, int heightPoints, float contentScale);
// The view's bounds in points.
void EAGLView_GetSize(int* widthPoints, int* heightPoints);
// An input event (fingers, mouse, keyboard, text); false for other events.
bool EAGLView_HandleEvent(const SDL_Event& event);
// The per-frame touch poll.
void EAGLView_UpdateTouches();

// The frame clock: frames run only while it is started.
void EAGLView_StartAnimation();
void EAGLView_StopAnimation();
bool EAGLView_IsAnimating();
// Stored for the interface; the clock does not use it. Values below 1 are
// ignored.
void EAGLView_SetAnimationFrameInterval(int64_t interval);
int64_t EAGLView_AnimationFrameInterval();

// One frame: the touch poll, then the renderer's frame; the frame rate the
// renderer asks for next.
int64_t EAGLView_DrawView();

// The game key code of an SDL key (0 for keys the game has none for); a
// left or right modifier also names its generic key in *generic.
int EAGLView_KeyCode(int32_t sdlKey, int* generic);
