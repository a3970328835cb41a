// Surfaces and the target stack: see the header.
#include "gfx/Surface.h"

#include <cstring>

#include "core/Error.h"
#include "core/HashMap.h"
#include "data/GameHeader.h"
#include "gfx/Graphics_TextureDraw.h"
#include "gfx/Graphics_Window.h"
#include "gfx/PixelReadBack.h"
#include "gfx/Room_Views.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"

// Keeps off-screen drawing surfaces in a map by id, makes them the drawing target and draws them
// as textures. Each call looks its id up afresh, and the record found leads to an entry of the
// texture table. Setting target 0 saves the current state as a frame and adds a framebuffer level,
// and a reset takes both off again. Freeing first leaves the surface if it is a target, then parks
// its texture in the doomed list while a framebuffer level still holds it. The resets that follow
// release the parked textures.
SurfaceState g_GfxSurfaces;
SurfaceState& Surface_State() { return g_GfxSurfaces; }


static const int SURFACE_BUCKETS = 128;
static const float DEGREES_TO_RADIANS = 0.017453292f;

// With fewer slots than levels, FreeSurfaceTexture could find the list full and free a texture
// whose framebuffer is still on the stack.
static_assert(SURFACE_DOOMED_LIMIT == FRAMEBUFFER_LEVELS, "a doomed texture per level");

static HashMap<Surface>& Map()
{
    // Any lookup, even Surface_Exists, makes the map, so callers need no null check.
    if (g_GfxSurfaces.map == nullptr) g_GfxSurfaces.map = new HashMap<Surface>(SURFACE_BUCKETS);
    return *g_GfxSurfaces.map;
}

static HashNode<Surface>* FindNode(int id)
{
    return Map().Find((uint32_t)id, [id](const Surface* s) { return s != nullptr && s->id == id; });
}

Surface* Surface_Get(int id)
{
    HashNode<Surface>* node = FindNode(id);
    return node != nullptr ? node->element : nullptr;
}

bool Surface_Exists(int id) { return Surface_Get(id) != nullptr; }

// Surface_GetWidth and Surface_GetHeight answer from this copy for the application surface, so
// each change of its size has to be passed on here. 1 by 1 stands for having no texture.
static void AppSurfaceSize(int width, int height)
{
    g_GfxWindow.appSurfaceWidth = width;
    g_GfxWindow.appSurfaceHeight = height;
}

// For an existing id the old texture index is simply overwritten, so the caller must have released
// that texture first, as Surface_Resize does.
static int Create(int width, int height, int id, bool extended, int formatKind)
{
    HashNode<Surface>* node;
    if (id < 0) {
        // With nextId 5 and surfaces 5 and 6 alive, the new one gets 7 and nextId becomes 8. The
        // id stays used up even if making the texture then fails.
        id = g_GfxSurfaces.nextId;
        while (Surface_Exists(id)) id++;
        g_GfxSurfaces.nextId = id + 1;
        node = Map().Append((uint32_t)id, new Surface{id, 0, 0, 0});
    } else {
        node = FindNode(id);
        if (node == nullptr) return -1;
    }
    Surface* surface = node->element;
    int texture = GR_Texture_Create(width, height, true, extended, formatKind);
    if (texture >= 0) {
        surface->texture = texture;
        surface->width = width;
        surface->height = height;
        if (id == g_GfxSurfaces.appSurfaceId) AppSurfaceSize(width, height);
        return id;
    }
    // The record goes even if it existed before the call, so a failed resize loses the surface and
    // its id.
    if (id == g_GfxSurfaces.appSurfaceId) AppSurfaceSize(1, 1);
    delete Map().Remove(node);
    return -1;
}

int Surface_Create(int width, int height, int id) { return Create(width, height, id, false, GR_TEXTURE_FORMAT_32BIT); }

int Surface_CreateSpecial(int width, int height, int id, int formatKind)
{
    return Create(width, height, id, true, formatKind);
}

static bool IsTarget(int id)
{
    for (int32_t target : g_GfxSurfaces.targets) {
        if (target == id) return true;
    }
    return false;
}

// A surface set as target twice in a row is still the target after one
// reset: reset until drawing has left it.
static void LeaveTarget(int id)
{
    if (!IsTarget(id)) return;
    // The loop tests target 0 only after a reset, so a surface bound just in slots 1 to 3 also
    // causes one reset, which restores all four slots. A failing reset ends the loop.
    while (Surface_ResetTarget() && g_GfxSurfaces.targets[0] == id) {
    }
}


static bool HeldByStack(int texture)
{
    const GLTexture* record = GR_Texture_Get(texture);
    return record != nullptr && FramebufferInStack(record->framebuffer);
}

// Frees the texture of a freed surface, or keeps it while the stack holds
// its framebuffer.
static void FreeSurfaceTexture(int texture)
{
    if (HeldByStack(texture) && g_GfxSurfaces.doomedCount < SURFACE_DOOMED_LIMIT) {
        g_GfxSurfaces.doomed[g_GfxSurfaces.doomedCount++] = texture;
        return;
    }
    GR_Texture_Free(texture);
}

// Frees what the stack no longer holds; everything when it is empty.
static void FreeDoomed()
{
    // Compacts the list in place; kept never passes i, so no unread entry is overwritten. With {4,
    // 9, 6} and only 9 held, 4 and 6 are freed and {9} remains.
    int kept = 0;
    for (int i = 0; i < g_GfxSurfaces.doomedCount; i++) {
        if (HeldByStack(g_GfxSurfaces.doomed[i])) {
            g_GfxSurfaces.doomed[kept++] = g_GfxSurfaces.doomed[i];
        } else {
            GR_Texture_Free(g_GfxSurfaces.doomed[i]);
        }
    }
    g_GfxSurfaces.doomedCount = kept;
}

// The record stays in the map with no texture and size 0, so the id remains valid and Create can
// give it a new texture.
bool Surface_FreeTexture(int id)
{
    VertexBatch_Flush();
    Surface* surface = Surface_Get(id);
    if (surface == nullptr) return false;
    LeaveTarget(id);
    FreeSurfaceTexture(surface->texture);
    surface->texture = -1;
    surface->width = surface->height = 0;
    if (id == g_GfxSurfaces.appSurfaceId) AppSurfaceSize(1, 1);
    return true;
}

// The id survives but the picture does not. If the surface was the target, drawing has left it and
// is not switched back.
bool Surface_Resize(int id, int width, int height)
{
    Surface_FreeTexture(id);
    return Surface_Create(width, height, id) >= 0;
}

void Surface_Free(int id, int flags)
{
    if (id == g_GfxSurfaces.appSurfaceId && (flags & 1) == 0) return;
    VertexBatch_Flush();
    HashNode<Surface>* node = FindNode(id);
    if (node == nullptr) return;
    LeaveTarget(id);
    FreeSurfaceTexture(node->element->texture);
    delete Map().Remove(node);
}

// Whether drawing is in the surface now or returns to it when a target
// frame pops.
static bool InTargetStack(int id)
{
    if (IsTarget(id)) return true;
    for (int32_t top = 0; top < g_GfxSurfaces.stackTop; top += SURFACE_FRAME_SIZE) {
        for (int i = 0; i < SURFACE_TARGET_COUNT; i++) {
            // Slots 10 to 13 of a frame hold the targets PushFrame saved; for the second frame,
            // which starts at 14, these are entries 24 to 27.
            if (g_GfxSurfaces.stack[top + 10 + i] == id) return true;
        }
    }
    return false;
}

// A surface in the target stack keeps its framebuffer until the stack is
// unwound, so no reset ever binds a freed one; the others go at once.
void Surface_FreeAll()
{
    VertexBatch_Flush();
    for (HashNode<Surface>* node = Map().First(); node != nullptr;) {
        // Fetched before the node can be removed, since the walk could not continue from a removed
        // node.
        HashNode<Surface>* next = Map().Next(node);
        if (!InTargetStack(node->element->id)) {
            GR_Texture_Free(node->element->texture);
            delete Map().Remove(node);
        }
        node = next;
    }
    while (Surface_ResetTarget()) {
    }
    FreeDoomed();
    for (HashNode<Surface>* node = Map().First(); node != nullptr; node = Map().Next(node)) {
        // Clearing the map deletes only the records, so the remaining textures have to be freed
        // first.
        GR_Texture_Free(node->element->texture);
    }
    Map().Clear(HASHMAP_DELETE_ELEMENTS);
    g_GfxSurfaces.appSurfaceId = SURFACE_APP_NONE;
}

int Surface_GetWidth(int id)
{
    if (id == g_GfxSurfaces.appSurfaceId) return g_GfxWindow.appSurfaceWidth;
    Surface* surface = Surface_Get(id);
    return surface != nullptr ? surface->width : -1;
}

int Surface_GetHeight(int id)
{
    if (id == g_GfxSurfaces.appSurfaceId) return g_GfxWindow.appSurfaceHeight;
    Surface* surface = Surface_Get(id);
    return surface != nullptr ? surface->height : -1;
}

int Surface_GetTexture(int id)
{
    Surface* surface = Surface_Get(id);
    return surface != nullptr ? surface->texture : -1;
}

// ---- Targets ----

static void SetView(float x, float y, float w, float h, float angle)
{
    if (GameData_LayerModel()) {
        Room_SetViewArea(x, y, w, h, angle);
    } else {
        GR_SetViewProjection(x, y, w, h, angle);
    }
}

// A frame is viewport in 0 to 3, view rectangle in 4 to 7, angle in 8, projection flag in 9 and
// targets in 10 to 13, 14 entries in all. Surface_ResetTarget reads the same layout, so change
// both together. The caller must have checked that there is room.
static void PushFrame()
{
    int32_t* frame = &g_GfxSurfaces.stack[g_GfxSurfaces.stackTop];
    memcpy(frame, GR_Device().viewport, 4 * sizeof(int32_t));
    for (int i = 0; i < 4; i++) frame[4 + i] = (int32_t)GR_Device().viewRect[i];
    // The bits are copied because a cast to a whole number would lose the angle's fraction.
    memcpy(&frame[8], &GR_Device().viewRect[4], sizeof(float));
    frame[9] = GR_3D().targetOrthographic;
    memcpy(&frame[10], g_GfxSurfaces.targets, sizeof g_GfxSurfaces.targets);
    g_GfxSurfaces.stackTop += SURFACE_FRAME_SIZE;
}

int Surface_StackDepth() { return g_GfxSurfaces.stackTop / SURFACE_FRAME_SIZE; }

bool Surface_SetTarget(int index, int id)
{
    if (index < 0 || index >= SURFACE_TARGET_COUNT || !GR_Device().graphicsUp) return false;
    VertexBatch_Flush();
    Surface* surface = Surface_Get(id);
    GLTexture* texture = surface != nullptr ? GR_Texture_Get(surface->texture) : nullptr;
    // The depth test keeps PushFrame inside the array; at 36 frames it also refuses targets 1 to
    // 3, which push nothing.
    if (texture == nullptr || Surface_StackDepth() >= SURFACE_STACK_FRAMES) return false;
    // A target the device refuses is not recorded: nothing would reset it.
    if (index > 0) {
        if (!SetRenderTarget(index, texture)) return false;
        g_GfxSurfaces.targets[index] = id;
        return true;
    }
    // The surface frame and the framebuffer level go on together or not at
    // all, so every reset pops one of each.
    PushFrame();
    if (!PushFramebuffer()) {
        g_GfxSurfaces.stackTop -= SURFACE_FRAME_SIZE;
        Error_Show("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().",
                   0);
        return false;
    }
    // Undone in reverse order. Targets, viewport and view have not been touched yet, so dropping
    // the level and the frame is enough.
    if (!SetRenderTarget(0, texture)) {
        PopFramebuffer();
        g_GfxSurfaces.stackTop -= SURFACE_FRAME_SIZE;
        return false;
    }
    GR_SetViewport(0, 0, surface->width, surface->height);
    SetView(0, 0, (float)surface->width, (float)surface->height, 0);
    // Recorded only after PushFrame has saved the previous targets and the device has accepted the
    // new one.
    g_GfxSurfaces.targets[0] = id;
    GR_MarkTransformChanged();
    return true;
}

bool Surface_ResetTarget()
{
    if (!GR_Device().graphicsUp) return false;
    VertexBatch_Flush();
    if (!PopFramebuffer()) return false;
    // A level without a frame leaves no state to restore; returning false also stops the loops in
    // LeaveTarget and Surface_FreeAll.
    if (g_GfxSurfaces.stackTop == 0) {
        g_GfxSurfaces.targets[0] = -1;
        return false;
    }
    g_GfxSurfaces.stackTop -= SURFACE_FRAME_SIZE;
    // Must follow PopFramebuffer, because until then the level just left still counts as holding
    // its texture.
    if (g_GfxSurfaces.doomedCount > 0) FreeDoomed();
    const int32_t* frame = &g_GfxSurfaces.stack[g_GfxSurfaces.stackTop];
    memcpy(g_GfxSurfaces.targets, &frame[10], sizeof g_GfxSurfaces.targets);
    GR_3D().targetOrthographic = (uint8_t)frame[9];
    // In the GUI pass the projection is set up anew, and the saved viewport and view are not used.
    if (Room_InGUIPass()) {
        Room_ResetProjection();
    } else {
        GR_SetViewport(frame[0], frame[1], frame[2], frame[3]);
        float angle;
        memcpy(&angle, &frame[8], sizeof angle);
        SetView((float)frame[4], (float)frame[5], (float)frame[6], (float)frame[7], angle);
    }
    GR_MarkTransformChanged();
    return true;
}

// ---- Drawing ----

void Surface_Draw(int id, float x, float y)
{
    if (Surface* surface = Surface_Get(id)) GR_Texture_Draw(surface->texture, x, y);
}

void Surface_DrawExt(int id, uint32_t colour, float x, float y, float xscale, float yscale, float angle, float alpha)
{
    Surface* surface = Surface_Get(id);
    if (surface == nullptr) return;
    GR_Texture_DrawExt(surface->texture, colour, 0, 0, x, y, xscale, yscale, angle * DEGREES_TO_RADIANS, alpha);
}

void Surface_DrawStretched(int id, uint32_t colour, float x, float y, float width, float height, float alpha)
{
    Surface* surface = Surface_Get(id);
    // Surface_FreeTexture leaves size 0, which would divide by zero below. A 320 wide surface
    // drawn 640 wide gets xscale 2.
    if (surface == nullptr || width <= 0 || height <= 0 || surface->width <= 0 || surface->height <= 0) return;
    GR_Texture_DrawExt(surface->texture, colour, 0, 0, x, y, width / (float)surface->width,
                       height / (float)surface->height, 0, alpha);
}

bool Surface_DrawPart(int id, uint32_t colour, float left, float top, float width, float height, float x, float y,
                      float xscale, float yscale, float alpha)
{
    Surface* surface = Surface_Get(id);
    if (surface == nullptr) {
        Error_Report("Trying to use non-existing surface.", 0);
        return false;
    }
    GR_Texture_DrawPart(surface->texture, colour, left, top, width, height, x, y, xscale, yscale, 0, alpha);
    return true;
}

void Surface_DrawGeneral(int id, uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4, float left,
                         float top, float width, float height, float x, float y, float xscale, float yscale,
                         float angle, float alpha)
{
    Surface* surface = Surface_Get(id);
    if (surface == nullptr) return;
    GR_Texture_DrawGeneral(surface->texture, colour1, colour2, colour3, colour4, left, top, width, height, x, y,
                           xscale, yscale, angle * DEGREES_TO_RADIANS, alpha);
}

void Surface_DrawTiled(int id, bool htiled, bool vtiled, uint32_t colour, float x, float y, float xscale,
                       float yscale, float areaLeft, float areaTop, float areaWidth, float areaHeight, float alpha)
{
    Surface* surface = Surface_Get(id);
    if (surface == nullptr) return;
    GR_Texture_DrawTiled(surface->texture, htiled, vtiled, colour, 0, 0, x, y, xscale, yscale, areaLeft, areaTop,
                         areaWidth, areaHeight, alpha);
}

IBitmap* Surface_ToBitmap(int id, int x, int y, int width, int height)
{
    if (!GR_Device().graphicsUp) return nullptr;
    // Drawing still queued has to reach the surface before its pixels are read.
    VertexBatch_Flush();
    Surface* surface = Surface_Get(id);
    GLTexture* texture = surface != nullptr ? GR_Texture_Get(surface->texture) : nullptr;
    if (texture == nullptr) return nullptr;
    return GR_BitmapFromSurface(texture, x, y, width, height);
}

void Surface_Reset()
{
    // Tests the pointer instead of calling Map(), so a reset before first use allocates nothing.
    // An existing map is emptied and kept.
    if (g_GfxSurfaces.map != nullptr) {
        for (HashNode<Surface>* node = g_GfxSurfaces.map->First(); node != nullptr; node = g_GfxSurfaces.map->Next(node)) {
            GR_Texture_Free(node->element->texture);
        }
        g_GfxSurfaces.map->Clear(HASHMAP_DELETE_ELEMENTS);
    }
    // Doomed textures have no record in the map any more, so the loop above misses them.
    for (int i = 0; i < g_GfxSurfaces.doomedCount; i++) GR_Texture_Free(g_GfxSurfaces.doomed[i]);
    g_GfxSurfaces.doomedCount = 0;
    g_GfxSurfaces.nextId = 0;
    g_GfxSurfaces.stackTop = 0;
    for (int32_t& target : g_GfxSurfaces.targets) target = -1;
    g_GfxSurfaces.appSurfaceId = SURFACE_APP_NONE;
    g_GfxSurfaces.appSettings = AppSurfaceSettingsRecord();
}
