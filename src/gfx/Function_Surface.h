// The surface built-ins of the Graphic family: creating, resizing, freeing
// and querying surfaces, targets, drawing them in every form, saving them as
// PNG files, reading pixels and copying between them; and the bodies of the
// buffer family's surface copies (io/Function_Buffer.h). A missing surface is
// "Trying to use non-existing surface." (not fatal) and nothing happens.
// The application surface's resize is recorded for room drawing to apply.
// Game thread only, GL context current.
#pragma once

#include "core/Builtin.h"

BUILTIN(F_SurfaceCreate);
BUILTIN(F_SurfaceCreateExt);
BUILTIN(F_SurfaceCreateSpecial);
BUILTIN(F_SurfaceResize);
BUILTIN(F_SurfaceFree);
BUILTIN(F_SurfaceExists);
BUILTIN(F_SurfaceGetWidth);
BUILTIN(F_SurfaceGetHeight);
BUILTIN(F_SurfaceGetTexture);
BUILTIN(F_SurfaceSetTarget);
BUILTIN(F_SurfaceSetTargetExt);
BUILTIN(F_SurfaceResetTarget);
BUILTIN(F_DrawSurface);
BUILTIN(F_DrawSurfaceExt);
BUILTIN(F_DrawSurfaceStretched);
BUILTIN(F_DrawSurfaceStretchedExt);
BUILTIN(F_DrawSurfacePart);
BUILTIN(F_DrawSurfacePartExt);
BUILTIN(F_DrawSurfaceGeneral);
BUILTIN(F_DrawSurfaceTiled);
BUILTIN(F_DrawSurfaceTiledExt);
// The file name resolves inside the save area; the result is 1 when the
// PNG file was written, else 0.
BUILTIN(F_SurfaceSave);
BUILTIN(F_SurfaceSavePart);
BUILTIN(F_SurfaceGetPixel);
BUILTIN(F_SurfaceGetPixelExt);
BUILTIN(F_SurfaceCopy);
BUILTIN(F_SurfaceCopyPart);
