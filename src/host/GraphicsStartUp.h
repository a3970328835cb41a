// The start-up's graphics step ("Init Graphics"): the graphics device on the
// screen at the game's window size, the overlay's settings, and the resource
// tables' textures. Main thread only.
#pragma once

// The device on the screen, bound before each frame as the frame pacer does
// (a window takes the game's name), the overlay's settings ("Debug" of the
// options file, the touch sequences of the app settings); then the resource
// tables' textures, still empty here (theirs are made as the chunks load).
// False when the screen or the device cannot be made.
bool GraphicsStartUp_Init();
