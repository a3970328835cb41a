// Surfaces: off-screen drawing targets by id. A surface is a record {id,
// texture index, width, height} in a map of 128 buckets; its texture is a
// render target of the texture table. Ids are searched from the next id
// onwards, so a freed id is handed out again only once the search wraps
// past the ids above it. The application surface is an ordinary surface
// whose id is g_GfxSurfaces.appSurfaceId (SURFACE_APP_NONE when there is none).
//
// Target 0 switches drawing through a stack of at most 36 frames, each
// saving the viewport, the view (rectangle truncated to whole numbers, the
// angle bit for bit), the legacy projection flag and the four targets; every
// frame matches one level of the framebuffer stack, and a refused switch
// leaves both stacks as they were. Main thread, GL context current.
#pragma once

#include <cstdint>

class IBitmap;

struct Surface {
    int32_t id;
    int32_t texture;  // texture index, -1 while the surface has none
    int32_t width, height;
};

const int32_t SURFACE_APP_NONE = (int32_t)0xFEEEDEAD;
const int SURFACE_TARGET_COUNT = 4;
const int SURFACE_FRAME_SIZE = 14;
const int SURFACE_STACK_FRAMES = 36;
const int SURFACE_DOOMED_LIMIT = 100;  // the framebuffer stack's levels


// The application surface's switches (application_surface_enable and
// application_surface_draw_enable), the size it gets back when enabled
// again, and a resize asked of it (surface_resize), which room drawing
// applies at its next frame. Game start sets these defaults.
struct AppSurfaceSettingsRecord {
    uint8_t enabled = 1;
    uint8_t drawEnabled = 1;
    int32_t restoreWidth = -1, restoreHeight = -1;
    uint8_t resizePending = 0;
    int32_t resizeWidth = -1, resizeHeight = -1;

    bool operator==(const AppSurfaceSettingsRecord&) const = default;
};

template <class T> class HashMap;

// The surfaces, the targets with their saved frames and the application
// surface, held by g_GfxSurfaces.
struct SurfaceState {
    int32_t appSurfaceId = SURFACE_APP_NONE;
    int32_t targets[SURFACE_TARGET_COUNT] = {-1, -1, -1, -1};
    AppSurfaceSettingsRecord appSettings;
    HashMap<Surface>* map = nullptr;  // made at the first surface
    int32_t nextId = 0;
    int32_t stack[SURFACE_STACK_FRAMES * SURFACE_FRAME_SIZE] = {};
    int32_t stackTop = 0;
    // Textures of surfaces freed while a target below the current one:
    // drawing returns to their framebuffer when the targets above are
    // reset, so they keep it until no level of the stack holds it any more.
    int32_t doomed[SURFACE_DOOMED_LIMIT] = {};
    int doomedCount = 0;

    bool operator==(const SurfaceState&) const = default;
};
extern SurfaceState g_GfxSurfaces;  // this module's part of the gfx state, reset by Gfx_ResetState
// The surfaces, the application surface and its settings.
SurfaceState& Surface_State();

// id < 0: a new surface; id >= 0: the existing surface gets a new texture.
// -1 when the surface is missing or no texture could be made (the record is
// then removed).
int Surface_Create(int width, int height, int id);
// formatKind 1 and 2 select the two extra formats, anything else RGBA.
int Surface_CreateSpecial(int width, int height, int id, int formatKind);
// flags bit 0 allows freeing the application surface. A surface that is a
// target is reset first.
void Surface_Free(int id, int flags);
bool Surface_FreeTexture(int id);
bool Surface_Resize(int id, int width, int height);
// Every surface freed (display reset); no application surface afterwards.
void Surface_FreeAll();

bool Surface_Exists(int id);
Surface* Surface_Get(int id);
// -1 when missing; the application surface's id gives g_GfxWindow.appSurfaceWidth and
// g_GfxWindow.appSurfaceHeight whether it exists or not.
int Surface_GetWidth(int id);
int Surface_GetHeight(int id);
int Surface_GetTexture(int id);

// Target 0 pushes a frame; targets 1-3 need several render targets.
bool Surface_SetTarget(int index, int id);
bool Surface_ResetTarget();
// Frames on the target stack.
int Surface_StackDepth();

// Angles in degrees.
void Surface_Draw(int id, float x, float y);
void Surface_DrawExt(int id, uint32_t colour, float x, float y, float xscale, float yscale, float angle, float alpha);
void Surface_DrawStretched(int id, uint32_t colour, float x, float y, float width, float height, float alpha);
// A missing surface is reported ("Trying to use non-existing surface.").
bool Surface_DrawPart(int id, uint32_t colour, float left, float top, float width, float height, float x, float y,
                      float xscale, float yscale, float alpha);
void Surface_DrawGeneral(int id, uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4, float left,
                         float top, float width, float height, float x, float y, float xscale, float yscale,
                         float angle, float alpha);
void Surface_DrawTiled(int id, bool htiled, bool vtiled, uint32_t colour, float x, float y, float xscale,
                       float yscale, float areaLeft, float areaTop, float areaWidth, float areaHeight, float alpha);

// A new 32-bit image of the rectangle; null when graphics is not up, the
// surface or its texture is missing, or the read fails.
IBitmap* Surface_ToBitmap(int id, int x, int y, int width, int height);

// Every surface freed and the ids, targets and stack back to program load
// (tests, a second start-up).
void Surface_Reset();
