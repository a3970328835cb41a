// The game's working directory and the runner's view of the two file roots.
// Stand-in until the start-up module lands: it then owns these and calls
// Runner_SetGameDirectory once the game file is known.
#pragma once

// Sets the working directory to the game file's folder with its trailing
// separator (empty when the path has none); does nothing once it is set.
void Runner_SetGameDirectory(const char* gameFilePath);
// The working directory, or null while it is unset.
const char* Runner_GetGameDirectory();
// Unsets the working directory (a restart with another game file, tests).
void Runner_ClearGameDirectory();

const char* Runner_BundlePath();
const char* Runner_SaveDirectory();
