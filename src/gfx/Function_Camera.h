// The camera and view built-ins: cameras by id (gfx/Camera.h) and the port,
// surface, camera and visibility of the current room's views, read and
// written through their built-in variables. The camera built-ins preset
// their result (-1 for most), check their argument count and that every
// number is exactly a real, and report a mismatch as a non-fatal error
// naming the built-in; an id that names no camera is no error (getters give
// -1, setters do nothing).
#pragma once

// Registers the family; called once by the subsystem start-up, outside the
// family sequence.
void InitCameraFunctions();
