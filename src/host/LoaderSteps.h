// The start-up's steps above the loader, run around its own: the built-in
// families registered once the header is read, the chunks of the higher
// folders handed to their owners, the tables above the loader emptied before
// the chunk loop and the sounds prepared last. Main thread only.
#pragma once

// Points the loader's hook at the registration and installs the chunk
// handlers above the loader.
void LoaderSteps_Install();
// The tables above the loader (fonts, sounds, shaders, fixtures), emptied
// before the chunk loop.
void LoaderSteps_ResetTables();
// The sound device (none with "-noaudio") and the engine, then the sounds of
// either system; false when they cannot be prepared.
bool LoaderSteps_PrepareSounds();
