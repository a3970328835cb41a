// What the platform services need of the shell: the window, its events and
// its picture, and the display. The start-up (host/StartUp.cpp) hands them
// in; while one is null a service acts as with no window (no events to
// pump, nothing to present, a display and a view of 0 x 0 in no known
// orientation).
#pragma once

#include <cstdint>

struct ShellHookTable {
    // Whether the game has a window; its size in points and in pixels.
    bool (*windowExists)();
    void (*windowSize)(int* widthPoints, int* heightPoints, int* widthPixels, int* heightPixels);
    // One pass over the window's events; whether the window was closed or
    // the run asked to end.
    void (*pumpEvents)();
    bool (*terminated)();
    // The window's own framebuffer, and showing what was drawn into it.
    uint32_t (*screenFramebuffer)();
    void (*present)();
    // The display's backing size in pixels and its orientation's script
    // value (-1 unknown).
    int (*displayWidth)();
    int (*displayHeight)();
    int (*displayOrientation)();
    // The orientations the view may take (bits: 1 landscape right, 2
    // landscape left, 4 portrait, 8 portrait upside down); the view
    // requeries them.
    void (*allowOrientations)(int mask);
    // The game view's bounds in points (the ad views are laid out in them).
    void (*viewSize)(int* widthPoints, int* heightPoints);
    // The game's folder (null while it is unset) and the player's launch
    // arguments from the command line (null: none).
    const char* (*gameFolder)();
    const char* (*launchArguments)();
};

extern ShellHookTable ShellHooks;

// The game view's bounds in points through the hook; 0 x 0 while it is null.
void Shell_GetViewSize(int* widthPoints, int* heightPoints);
