// File-handle layer of the buffers and files subsystem. Only the folder helper
// that the file roots need is here yet; the handles arrive with the file
// built-ins.
#pragma once

// Creates the folder that holds the file path (cut at its last "\", else its
// last "/"); nothing when the path has no separator.
void File_MakeParentDirectory(const char* path);
