// The splash: "splash.png" from the bundle (the game file's folder), drawn
// over the whole screen without keeping its aspect ratio while the runner
// starts. The PNG data, its decoded pixels and its texture are kept from
// Splash_Load to Splash_Free. Main thread, context current.
#pragma once

// Reads the splash file; false (nothing kept) when there is none.
bool Splash_Load();
bool Splash_IsLoaded();
// Draws the loaded splash into the bound framebuffer (nothing without one).
void Splash_Draw();
void Splash_Free();
