// What the action built-ins of several families share. Game thread only.
#pragma once

struct RValue;

// The checks of the replace actions: the resource exists, and so does the
// file (argument 1) in the save area or the bundle. The file name, or null
// after an error.
const char* Action_ReplaceFile(bool exists, RValue* args);
