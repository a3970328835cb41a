// The surface built-ins of the Graphic family: creating, resizing, freeing
// and querying surfaces, targets, drawing them in every form, saving them as
// PNG files, reading pixels and copying between them. A missing surface is
// "Trying to use non-existing surface." (not fatal) and nothing happens.
// The application surface's resize is recorded for room drawing to apply.
// Game thread only, GL context current.
#pragma once

struct RValue;
struct CInstance;

#define SURFACE_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)

SURFACE_BUILTIN(F_SurfaceCreate);
SURFACE_BUILTIN(F_SurfaceCreateExt);
SURFACE_BUILTIN(F_SurfaceCreateSpecial);
SURFACE_BUILTIN(F_SurfaceResize);
SURFACE_BUILTIN(F_SurfaceFree);
SURFACE_BUILTIN(F_SurfaceExists);
SURFACE_BUILTIN(F_SurfaceGetWidth);
SURFACE_BUILTIN(F_SurfaceGetHeight);
SURFACE_BUILTIN(F_SurfaceGetTexture);
SURFACE_BUILTIN(F_SurfaceSetTarget);
SURFACE_BUILTIN(F_SurfaceSetTargetExt);
SURFACE_BUILTIN(F_SurfaceResetTarget);
SURFACE_BUILTIN(F_DrawSurface);
SURFACE_BUILTIN(F_DrawSurfaceExt);
SURFACE_BUILTIN(F_DrawSurfaceStretched);
SURFACE_BUILTIN(F_DrawSurfaceStretchedExt);
SURFACE_BUILTIN(F_DrawSurfacePart);
SURFACE_BUILTIN(F_DrawSurfacePartExt);
SURFACE_BUILTIN(F_DrawSurfaceGeneral);
SURFACE_BUILTIN(F_DrawSurfaceTiled);
SURFACE_BUILTIN(F_DrawSurfaceTiledExt);
// The file name resolves inside the save area; the result is 1 when the
// PNG file was written, else 0.
SURFACE_BUILTIN(F_SurfaceSave);
SURFACE_BUILTIN(F_SurfaceSavePart);
SURFACE_BUILTIN(F_SurfaceGetPixel);
SURFACE_BUILTIN(F_SurfaceGetPixelExt);
SURFACE_BUILTIN(F_SurfaceCopy);
SURFACE_BUILTIN(F_SurfaceCopyPart);

#undef SURFACE_BUILTIN
