// Room drawing: see the header.
#include "draw/Room_Draw.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/Error.h"
#include "core/FrameTimer.h"
#include "core/RValue.h"
#include "data/Background.h"
#include "data/GameHeader.h"
#include "data/Sprite.h"
#include "draw/Background_Draw.h"
#include "draw/Particle_Draw.h"
#include "draw/Sprite_Draw.h"
#include "draw/Tile_Draw.h"
#include "draw/Tilemap_Draw.h"
#include "gfx/Camera.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_Window.h"
#include "gfx/Room_Views.h"
#include "gfx/Shader.h"
#include "gfx/Surface.h"
#include "gpu/GPUApply.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsDevice.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/Matrix.h"
#include "gpu/TexturesM.h"
#include "gpu/VertexBatch.h"
#include "room/Room.h"
#include "room/Room_Layers.h"
#include "vm/Profiler.h"
#include "vm/Script.h"
#include "vm/TNObjectBase.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Events.h"
#include "world/InputState.h"
#include "world/Run.h"
#include "world/Run_Globals.h"

// Draws one frame of the current room. DrawRoom readies the application surface, runs the pre-draw
// event on the window, then sends views or the whole room through DrawTheRoom, runs the post
// event, copies the surface to the window and ends with the GUI events and the cursor. DrawTheRoom
// clears, then draws between its begin and end events, either layer by layer through WalkLayers
// or, for a room without layers, by merging instances, particle systems and tiles by depth.
// Scripts can run at nearly every stage, so walks look layers and elements up again by id, and
// state that events may move is copied or saved first.
static const float LEGACY_BACKGROUND_DEPTH = 12000.0f;
static const float LEGACY_FOREGROUND_DEPTH = -12000.0f;
static const float LEGACY_AFTER_DEPTH = -13000.0f;
// Merged items are held at or below this depth so that they stay in front of the legacy
// backgrounds at 12000: an item at depth 15000 is drawn at 11000.
static const float MERGE_DEPTH_LIMIT = 11000.0f;
// ParticleSystem_NextDepth's "none"; the cursor is spent at the limit.
static const float PARTICLE_CURSOR_SPENT = -100000000.0f;
static const float CURSOR_DEPTH = 16000.0f;
static const char* const UNBALANCED_STACK =
    "Unbalanced surface stack. You MUST use surface_reset_target() for each set.";

// The choice between the two drawing paths rests on the room's own layer count, not on
// GameData_LayerModel, so a room with no layers takes the legacy merge in either model.
static bool HasLayers(const CRoom* room) { return room != nullptr && room->layerCount > 0; }

// Scripts and events that run inside a layer walk may destroy layers and
// elements (layer_destroy, layer_sprite_destroy, instance_destroy): a walk
// takes the ids first and looks each up again when it gets there. Walks
// address the list by position, so a nested walk may grow it.
static std::vector<int32_t> WalkIds;

// Pushes the ids of the room's layers, deepest first; returns the first.
static size_t PushLayerIds(const CRoom* room)
{
    // The size before the first push marks where this walk's ids start. The walk must cut the list
    // back to that position when it ends, which makes the list a stack for nested walks.
    size_t first = WalkIds.size();
    for (const CLayer* layer = room->layerTail; layer; layer = layer->previous) WalkIds.push_back(layer->id);
    return first;
}

// Pushes the ids of the layer's elements from head to tail, which becomes their drawing order. As
// with the layer ids, the caller cuts the list back to the returned position.
static size_t PushElementIds(const CLayer* layer)
{
    size_t first = WalkIds.size();
    for (const CLayerElement* element = layer->elementHead; element; element = element->next) {
        WalkIds.push_back(element->id);
    }
    return first;
}

// The element of this id when it is still on the layer of this id.
static CLayerElement* ElementStillOn(CRoom* room, int32_t layerId, int32_t elementId)
{
    // An element that a script moved to another layer is skipped here. If its new layer comes
    // later in the walk it is still visited there, because each layer's element ids are gathered
    // only when the walk reaches it.
    CLayerElement* element = Layers_FindElement(room, elementId);
    if (element == nullptr || element->layer == nullptr || element->layer->id != layerId) return nullptr;
    return element;
}

static void SetRoomRectangle(const int32_t rect[4])
{
    // Source and destination must not be the same array, as memcpy does not allow overlap.
    // DrawRoom therefore copies the rectangle to a local before it passes it to the GUI events.
    memcpy(Room_ViewsState().rectangle, rect, sizeof Room_ViewsState().rectangle);
    GR_MarkTransformChanged();
}

// The view of a whole target: the default camera in newer games.
static void SetWholeView(float w, float h)
{
    if (GameData_LayerModel()) {
        Room_SetViewArea(0, 0, w, h, 0);
    } else {
        GR_SetViewProjection(0, 0, w, h, 0);
    }
}

// ---- Instances ----

static bool Drawable(const CInstance* instance)
{
    return !instance->marked && !instance->deactivated && instance->visible;
}

// A frame number from a stored image index; 0 for NaN or an index past any
// int (a damaged room or a script can hold either).
static int FrameOf(float index)
{
    // Casting a float outside the int range is undefined in C++, hence the test first; NaN fails
    // both comparisons. The cast drops the fraction towards zero, so -0.5 gives frame 0.
    return index > -2147483648.0f && index < 2147483648.0f ? (int)index : 0;
}

// truncateSimple: the simple form's frame truncated rather than rounded down.
static void DrawInstanceWith(CInstance* instance, bool truncateSimple)
{
    // A draw event replaces the default drawing: the sprite is drawn here only for an instance
    // whose object has no such event.
    if (instance->object != nullptr && Object_HasEvent(instance->object, EVENT_DRAW, DRAW_EVENT_DRAW)) {
        PerformInstanceEvent(instance, instance, EVENT_DRAW, DRAW_EVENT_DRAW);
        return;
    }
    const CSprite* sprite = Sprite_Get(instance->spriteIndex);
    if (sprite == nullptr) return;
    // Set only around the default sprite drawing and cleared to null afterwards, not put back to
    // an earlier value.
    Draw_CurrentInstance = instance;
    // The simple form serves an instance without scale, rotation, tint or transparency. The blend
    // is masked to its low 24 bits, so whatever the top byte holds does not force the general
    // form.
    if (instance->imageXscale == 1.0f && instance->imageYscale == 1.0f && instance->imageAngle == 0.0f &&
        (instance->imageBlend & 0xFFFFFF) == 0xFFFFFF && instance->imageAlpha == 1.0f) {
        // The two roundings differ only below zero: an index of -0.5 becomes frame 0 when
        // truncated and -1 when rounded down. The general form below always truncates, through the
        // cast in FrameOf.
        float index = truncateSimple ? std::trunc(instance->imageIndex) : std::floor(instance->imageIndex);
        Sprite_DrawSimple(sprite, FrameOf(index), instance->x, instance->y);
    } else {
        Sprite_Draw(sprite, FrameOf(instance->imageIndex), instance->imageBlend, instance->x, instance->y,
                    instance->imageXscale, instance->imageYscale, instance->imageAngle, instance->imageAlpha);
    }
    Draw_CurrentInstance = nullptr;
}

// The form used by the merges and by layer elements, with the simple frame rounded down;
// Room_DrawInstances alone asks for truncation.
void Room_DrawInstance(CInstance* instance) { DrawInstanceWith(instance, false); }

// The next drawable instance from this one towards the head.
static CInstance* DrawableFrom(CInstance* instance)
{
    while (instance != nullptr && !Drawable(instance)) instance = instance->previous;
    return instance;
}

// The merges set the 2D depth of each item only in 3D mode, except the
// pass that merges legacy tiles too, which always does.
static void MergeDepth(float depth, bool always)
{
    // Only the far side is limited: depth 15000 becomes 11000, while -20000 passes unchanged.
    if (always || GR_3D().mode) GR_3D_SetDepth(std::fmin(depth, MERGE_DEPTH_LIMIT));
}

// Used when a legacy room has neither tiles nor particle systems to merge. Nothing is sorted here:
// the drawing order is that of the active list, from the tail to the head.
void Room_DrawInstances(const int32_t*)
{
    CRoom* room = Current_Room;
    CInstance* previous;
    for (CInstance* instance = room != nullptr ? room->activeTail : nullptr; instance; instance = previous) {
        // The link is read before the draw, so the walk does not depend on what the instance's
        // event does to the instance or its place in the list.
        previous = instance->previous;
        if (!Drawable(instance)) continue;
        MergeDepth(instance->depth, false);
        DrawInstanceWith(instance, true);
    }
}

// Instances and particle systems by descending depth; at equal depth the
// instance first.
static void MergeInstancesParticles(bool alwaysDepth)
{
    // A merge of two sequences, each already in descending order: the active list from its tail,
    // and the depths that ParticleSystem_NextDepth hands out. An active list out of depth order
    // would be drawn out of order.
    CRoom* room = Current_Room;
    CInstance* instance = DrawableFrom(room != nullptr ? room->activeTail : nullptr);
    float particles = ParticleSystem_MaxDepth();
    // With no system left the particle depth is -1e9, which lies below the spent limit, so the
    // loop ends once the instances have run out too.
    while (instance != nullptr || particles > PARTICLE_CURSOR_SPENT) {
        // With instances at 100 and 50 and a system at 100, the first instance goes first (100 <=
        // 100), then the system (100 <= 50 fails). The cursor then drops to -1e9 and the instance
        // at 50 follows.
        if (instance != nullptr && particles <= instance->depth) {
            CInstance* previous = instance->previous;
            MergeDepth(instance->depth, alwaysDepth);
            Room_DrawInstance(instance);
            // The search for the next drawable instance runs after the draw, so an instance that
            // the event has just hidden or marked is passed over.
            instance = DrawableFrom(previous);
        } else {
            MergeDepth(particles, alwaysDepth);
            ParticleSystem_DrawAtDepth(particles);
            // The next depth is strictly below the one just drawn, so the cursor always falls and
            // the loop cannot stay on one depth.
            particles = ParticleSystem_NextDepth(particles);
        }
    }
}

void Room_DrawInstancesParticles(const int32_t*) { MergeInstancesParticles(false); }

// The first visible running tile from index i on; the count when none.
static int VisibleTileFrom(const CRoom* room, int i)
{
    while (i < room->tileCount && !room->tiles[i].visible) i++;
    return i;
}

// The three-way merge, which also serves rooms with no active instances. Tiles are taken by
// position, so they must already be sorted by descending depth; DrawRoom calls SortTiles for that
// before it draws a room without layers.
void Room_DrawInstancesParticlesTiles(const int32_t rect[4])
{
    CRoom* room = Current_Room;
    if (room == nullptr) return;
    CInstance* instance = DrawableFrom(room->activeTail);
    float particles = ParticleSystem_MaxDepth();
    // Events drawn meanwhile may add or delete tiles: the count is read
    // again each time round.
    int tile = VisibleTileFrom(room, 0);
    while (instance != nullptr || particles > PARTICLE_CURSOR_SPENT || tile < room->tileCount) {
        bool tileLeft = tile < room->tileCount;
        // Ties go to the instance, then the particles, then the tile. With all three at 100,
        // neither particles nor tile is strictly above the instance, so it is drawn first; once it
        // is gone the particles pass the >= test against the tile.
        bool particlesFirst = (instance == nullptr || particles > instance->depth) &&
                              particles > PARTICLE_CURSOR_SPENT && (!tileLeft || particles >= room->tiles[tile].depth);
        if (particlesFirst) {
            MergeDepth(particles, true);
            ParticleSystem_DrawAtDepth(particles);
            particles = ParticleSystem_NextDepth(particles);
        } else if (tileLeft && (instance == nullptr || room->tiles[tile].depth > instance->depth)) {
            // The depth and the drawing both work from this copy, not from a reference into the
            // room's tile array.
            RoomTile drawn = room->tiles[tile];
            MergeDepth(drawn.depth, true);
            Room_DrawLegacyTile(rect, drawn);
            tile = VisibleTileFrom(room, tile + 1);
        } else {
            // An instance is sure to exist here. Without one, a remaining tile or particle depth
            // would have taken one of the two branches above, and with nothing left the loop would
            // have ended.
            CInstance* previous = instance->previous;
            MergeDepth(instance->depth, true);
            Room_DrawInstance(instance);
            instance = DrawableFrom(previous);
        }
    }
    VertexBatch_Flush();
}

// ---- Events and layer scripts ----

void Room_RunLayerScript(int layerId, int script, int type, int subtype)
{
    // A script index of -1 means the layer has no such script, and nothing is touched.
    if (script == -1) return;
    // Layer scripts belong to no instance of the room, so they run with the global object or a
    // dedicated instance as both self and other. When neither has been set up the script is
    // skipped.
    CInstance* self = ScriptObjectModeFlag ? reinterpret_cast<CInstance*>(GlobalObject) : LayerScriptInstance;
    if (self == nullptr) return;
    // While the script runs, the event globals describe the layer, with its id in place of the
    // object. They are put back afterwards because the walk may itself be running inside another
    // event.
    int32_t savedObject = Current_Event_Object, savedType = Current_Event_Type, savedSubtype = Current_Event_Subtype;
    Current_Event_Object = layerId;
    Current_Event_Type = type;
    Current_Event_Subtype = subtype;
    RValue result = {};
    // The result starts as a real 0, so it is a valid value to release even if the script returns
    // nothing.
    RValue_SetReal(&result, 0);
    Script_Perform(script, self, self, 0, &result, nullptr);
    RValue_Release(&result);
    Current_Event_Object = savedObject;
    Current_Event_Type = savedType;
    Current_Event_Subtype = savedSubtype;
}

// A layer's shader as shader_set selects it; false when none was selected.
static bool SelectLayerShader(const CLayer* layer)
{
    if (layer->shader == -1) return false;
    Shader* shader = Shader_Get(layer->shader);
    if (shader == nullptr) return false;
    Shader_Request(shader);
    // The switch is applied at once, and only when the request left one pending. The function
    // returns true either way, so the caller resets the shader at the end of the layer.
    if (Shader_State().switchPending) Shader_Apply();
    return true;
}

static void ResetLayerShader()
{
    // Vertices still in the batch belong to the layer and must be drawn with its shader before
    // that shader is dropped.
    VertexBatch_Flush();
    Shader_Request(nullptr);
    if (Shader_State().switchPending) Shader_Apply();
}

// The visible layers from the deepest: each one's shader and begin script,
// visit for each element still on it, its end script. With setDepth the 2D
// depth is the layer's.
static void WalkLayers(CRoom* room, int type, int subtype, bool setDepth, void (*visit)(CLayerElement*, void*),
                       void* context)
{
    // Both bounds are fixed before any script runs, so ids pushed by nested walks lie beyond
    // layerEnd and a layer created meanwhile waits for the next walk.
    size_t firstLayer = PushLayerIds(room), layerEnd = WalkIds.size();
    for (size_t i = firstLayer; i < layerEnd; i++) {
        int32_t layerId = WalkIds[i];
        CLayer* layer = Layers_FindLayer(room, layerId);
        // Visibility is tested once, before the begin script. A script that hides its own layer
        // therefore changes the next walk, not this one.
        if (layer == nullptr || !layer->visible) continue;
        if (setDepth) GR_3D_SetDepth((float)(Layer_ForceDrawDepth ? Layer_ForcedDepth : layer->depth));
        bool shader = SelectLayerShader(layer);
        Room_RunLayerScript(layerId, layer->beginScript, type, subtype);
        // The begin script may have destroyed its layer, so the pointer is fetched again. The
        // element ids are gathered only now, which includes the elements that the script has just
        // created.
        if ((layer = Layers_FindLayer(room, layerId)) != nullptr) {
            size_t firstElement = PushElementIds(layer), elementEnd = WalkIds.size();
            for (size_t e = firstElement; e < elementEnd; e++) {
                if (CLayerElement* element = ElementStillOn(room, layerId, WalkIds[e])) visit(element, context);
            }
            // Drops this layer's element ids, so that the next layer's start at the same position
            // and the list does not grow with each layer.
            WalkIds.resize(firstElement);
        }
        // An element's event may have destroyed the layer; its end script is then not run.
        if ((layer = Layers_FindLayer(room, layerId)) != nullptr) {
            Room_RunLayerScript(layerId, layer->endScript, type, subtype);
        }
        // Decided by the saved flag and not by the layer, which may be gone by now while its
        // shader is still selected.
        if (shader) ResetLayerShader();
    }
    WalkIds.resize(firstLayer);
}

// What one draw event carries through the walk: the event to perform, whether the target is to be
// cleared before the first instance that handles it, and whether any instance has.
struct DrawEventPass {
    int type, subtype;
    bool clear;
    bool ran;
};

static void PerformOn(CInstance* instance, DrawEventPass* pass)
{
    if (!Drawable(instance) || instance->object == nullptr) return;
    if (!Object_HasEvent(instance->object, pass->type, pass->subtype)) return;
    // The clear waits for the first instance that really has the event. When none has, nothing is
    // cleared here and the false result tells the caller so.
    if (pass->clear && !pass->ran) GR_Draw_Clear(GR_Window().windowColour);
    pass->ran = true;
    PerformInstanceEvent(instance, instance, pass->type, pass->subtype);
}

static void PerformOnElement(CLayerElement* element, void* pass)
{
    if (element->type != LAYER_ELEMENT_INSTANCE) return;
    CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance;
    if (instance != nullptr) PerformOn(instance, (DrawEventPass*)pass);
}

// Sets the room rectangle, offers the event to each drawable instance, and returns whether any
// object handled it. In a room with layers the begin and end scripts of visible layers run for
// this event as well, even if no instance handles it.
static bool PerformDrawEvent(const int32_t rect[4], int type, int subtype, bool clear)
{
    SetRoomRectangle(rect);
    DrawEventPass pass = {type, subtype, clear, false};
    CRoom* room = Current_Room;
    if (room == nullptr) return false;
    if (!HasLayers(room)) {
        CInstance* previous;
        for (CInstance* instance = room->activeTail; instance; instance = previous) {
            previous = instance->previous;
            PerformOn(instance, &pass);
        }
        return pass.ran;
    }
    // The 2D depth is left alone here; only Room_DrawLayers has the walk set it to each layer's
    // depth.
    WalkLayers(room, type, subtype, false, PerformOnElement, &pass);
    return pass.ran;
}

void Room_PerformDrawEvent(const int32_t rect[4], int type, int subtype)
{
    PerformDrawEvent(rect, type, subtype, false);
}

bool Room_PerformDrawEventWithClear(const int32_t rect[4], int type, int subtype, bool clear)
{
    return PerformDrawEvent(rect, type, subtype, clear);
}

// ---- Layers ----

static uint32_t AlphaByte(float alpha)
{
    // The fraction is dropped and the result held to 0..255: 0.5 gives 127, 1.5 gives 382 and so
    // 255, and a negative alpha gives 0.
    int value = (int)(alpha * 255.0f);
    if (value < 0) value = 0;
    if (value > 255) value = 255;
    return (uint32_t)value;
}

// A background without a sprite covers the whole target with its colour,
// whatever the view: a strip over clip space with identity matrices.
static void FillTarget(uint32_t colour)
{
    // All three matrices are saved and replaced by identity, so the corners from -1 to 1 are
    // already clip coordinates and the strip covers the target wherever the camera looks.
    float saved[3][16], identity[16];
    for (int i = 0; i < 3; i++) GR_GetMatrix(i, saved[i]);
    Matrix_Identity(identity);
    for (int i = 0; i < 3; i++) GR_SetMatrix(i, identity);
    // Saved here rather than on the state stack, which is the game's.
    int32_t cullMode = GR_GetRenderState(GR_States(), RS_CULLMODE);
    GR_SetRenderState(GR_States(), RS_CULLMODE, 0);
    static const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    // With a shader selected the strip also gets texture coordinates and a white texture, so a
    // shader that multiplies by its texture sample still yields the plain colour. Without one, or
    // without the white texture, the untextured format is enough.
    GLTexture* white = Shader_State().current != nullptr ? GR_Texture_Get(GR_Device().whiteTexture) : nullptr;
    if (white != nullptr) {
        VertexPosColourUV* v = (VertexPosColourUV*)VertexBatch_Alloc(PR_TRIANGLESTRIP, white, 24, 4);
        for (int i = 0; v != nullptr && i < 4; i++) {
            // Maps each corner from -1..1 to a texture coordinate of 0..1: (-1 + 1) / 2 is 0 and
            // (1 + 1) / 2 is 1. A null batch pointer ends the loop before anything is written.
            v[i] = {corners[i][0], corners[i][1], 1.0f, colour, (corners[i][0] + 1) / 2, (corners[i][1] + 1) / 2};
        }
    } else {
        VertexPosColour* v = (VertexPosColour*)VertexBatch_Alloc(PR_TRIANGLESTRIP, nullptr, 16, 4);
        for (int i = 0; v != nullptr && i < 4; i++) v[i] = {corners[i][0], corners[i][1], 1.0f, colour};
    }
    for (int i = 0; i < 3; i++) GR_SetMatrix(i, saved[i]);
    GR_SetRenderState(GR_States(), RS_CULLMODE, cullMode);
}

void Room_DrawBackgroundElement(const int32_t rect[4], const CLayer* layer, const CLayerBackgroundElement* element)
{
    const CLayerBackground* background = element->background;
    if (background == nullptr || !background->visible) return;
    const CSprite* sprite = Sprite_Get(background->spriteIndex);
    if (sprite == nullptr) {
        // The alpha byte goes above the 24 colour bits: alpha 0.5 with blend 0xFF8040 gives
        // 0x7FFF8040. A sprite index that finds no sprite ends up here too.
        FillTarget(AlphaByte(background->alpha) << 24 | ((uint32_t)background->blend & 0xFFFFFF));
        return;
    }
    // The rectangle holds edges while the tiling takes a size, hence the subtractions: edges 100
    // and 740 give a width of 640.
    Sprite_DrawTiled(sprite, FrameOf(background->imageIndex), background->htiled, background->vtiled,
                     (uint32_t)background->blend, layer->x, layer->y, background->xscale, background->yscale,
                     (float)rect[0], (float)rect[1], (float)(rect[2] - rect[0]), (float)(rect[3] - rect[1]),
                     background->alpha);
}

static void DrawSpriteElement(const CLayer* layer, const CLayerSpriteElement* element)
{
    const CSprite* sprite = Sprite_Get(element->spriteIndex);
    if (sprite == nullptr) return;
    // Element positions are relative to the layer: an element at x 10 on a layer at x 5 is drawn
    // at 15, so moving the layer moves its sprites.
    Sprite_Draw(sprite, FrameOf(element->imageIndex), (uint32_t)element->blend, element->x + layer->x,
                element->y + layer->y, element->xscale, element->yscale, element->angle, element->alpha);
}

static void DrawElement(const int32_t rect[4], const CLayer* layer, CLayerElement* element)
{
    switch (element->type) {
    case LAYER_ELEMENT_BACKGROUND:
        Room_DrawBackgroundElement(rect, layer, static_cast<CLayerBackgroundElement*>(element));
        break;
    case LAYER_ELEMENT_INSTANCE: {
        CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance;
        // On a layer an instance without an object is not drawn, whereas the legacy merges fall
        // back to drawing its sprite.
        if (instance != nullptr && Drawable(instance) && instance->object != nullptr) Room_DrawInstance(instance);
        break;
    }
    case LAYER_ELEMENT_SPRITE:
        DrawSpriteElement(layer, static_cast<CLayerSpriteElement*>(element));
        break;
    case LAYER_ELEMENT_PARTICLE:
        ParticleSystem_DrawElement(static_cast<CLayerParticleElement*>(element)->systemIndex);
        break;
    case LAYER_ELEMENT_OLD_TILEMAP:
        Room_DrawOldTilesElement(rect, layer, static_cast<CLayerOldTilemapElement*>(element));
        break;
    case LAYER_ELEMENT_TILEMAP:
        Room_DrawTilemap(rect, layer, static_cast<CLayerTilemapElement*>(element), 0, 0, 0);
        break;
    case LAYER_ELEMENT_TILE:
        Room_DrawTileElement(rect, layer, static_cast<CLayerTileElement*>(element));
        break;
    default:
        break;
    }
}

static void DrawOnElement(CLayerElement* element, void* rect)
{
    // The layer pointer can be used as it is, because ElementStillOn has just checked that it is
    // set and is the layer being walked.
    DrawElement((const int32_t*)rect, element->layer, element);
}

void Room_DrawLayers(const int32_t rect[4])
{
    CRoom* room = Current_Room;
    if (room == nullptr) return;
    // The cast drops const only to fit the walk's untyped context; DrawOnElement restores it and
    // the rectangle is not written through it.
    WalkLayers(room, EVENT_DRAW, DRAW_EVENT_DRAW, true, DrawOnElement, (void*)rect);
    VertexBatch_Flush();
}

// ---- The legacy model ----

static void DrawLegacyBackgrounds(const CRoom* room, const int32_t rect[4], bool foregrounds)
{
    // Called twice per room, each pass taking only the backgrounds whose foreground flag matches,
    // so one list serves both behind and in front of the instances.
    for (const CRoomBackground* background : room->backgrounds) {
        if (!background->visible || (background->foreground != 0) != foregrounds) continue;
        const CBackground* record = Background_Get(background->index);
        if (record == nullptr) continue;
        Background_DrawTiled(record, background->htiled, background->vtiled, background->blend, background->x,
                             background->y, background->xscale, background->yscale, (float)rect[0], (float)rect[1],
                             (float)(rect[2] - rect[0]), (float)(rect[3] - rect[1]), background->alpha);
    }
}

static void DrawLegacyRoom(const CRoom* room, const int32_t rect[4])
{
    GR_3D_SetDepth(LEGACY_BACKGROUND_DEPTH);
    DrawLegacyBackgrounds(room, rect, false);
    // Picks the narrowest pass that covers what the room holds. A room without active instances
    // also takes the three-way merge, so its particle systems are still drawn when it has no
    // tiles.
    if (room->tileCount > 0 || room->activeCount == 0) {
        Room_DrawInstancesParticlesTiles(rect);
    } else if (ParticleSystem_MaxDepth() > PARTICLE_CURSOR_SPENT) {
        Room_DrawInstancesParticles(rect);
    } else {
        Room_DrawInstances(rect);
    }
    GR_3D_SetDepth(LEGACY_FOREGROUND_DEPTH);
    DrawLegacyBackgrounds(room, rect, true);
    // Left in force for the draw-end event, so what that draws lies beyond the foregrounds at
    // -12000.
    GR_3D_SetDepth(LEGACY_AFTER_DEPTH);
}

void DrawTheRoom(const int32_t rect[4])
{
    ProfilerRoutineScope scope(PROFILE_DrawTheRoom);
    CRoom* room = Current_Room;
    if (room == nullptr) return;
    SetRoomRectangle(rect);
    if (room->showColour) {
        // The top byte is set to full alpha whatever the stored room colour holds there.
        GR_Clear(room->colour | 0xFF000000u, 0, 7, 1.0f);
    } else if (GR_3D().mode || GameData_LayerModel()) {
        GR_Clear(0, 0, 6, 1.0f);
    }
    Room_PerformDrawEvent(rect, EVENT_DRAW, DRAW_EVENT_BEGIN);
    // The rectangle is copied: the events may move the room rectangle.
    int32_t area[4];
    memcpy(area, rect, sizeof area);
    if (HasLayers(room)) {
        Room_DrawLayers(area);
    } else {
        DrawLegacyRoom(room, area);
    }
    Room_PerformDrawEvent(area, EVENT_DRAW, DRAW_EVENT_END);
}

// ---- The frame ----

// Creates, resizes or frees the application surface for this frame.
static void PrepareApplicationSurface()
{
    AppSurfaceSettingsRecord& settings = Surface_State().appSettings;
    GfxWindowState& window = GR_Window();
    // With the surface switched off, its recorded size follows the window, so code that uses
    // appSurfaceWidth and appSurfaceHeight, such as DrawWholeRoom, works unchanged on the screen.
    if (!settings.enabled) {
        window.appSurfaceWidth = window.windowWidth;
        window.appSurfaceHeight = window.windowHeight;
        if (Surface_Exists(Surface_State().appSurfaceId)) Surface_Free(Surface_State().appSurfaceId, 1);
        Surface_State().appSurfaceId = SURFACE_APP_NONE;
        window.appSurfaceInUse = 0;
        return;
    }
    // The surface was off until now, so its size comes from the stored settings and not from the
    // window size that the branch above left behind.
    if (!window.appSurfaceInUse) {
        window.appSurfaceWidth = settings.restoreWidth;
        window.appSurfaceHeight = settings.restoreHeight;
    }
    // Before any size is known the surface takes the screen's.
    if (window.appSurfaceWidth <= 0 || window.appSurfaceHeight <= 0) {
        GR_GetScreenSize(&window.appSurfaceWidth, &window.appSurfaceHeight);
    }
    if (Surface_State().appSurfaceId < 0 || !Surface_Exists(Surface_State().appSurfaceId)) {
        int width = window.appSurfaceWidth, height = window.appSurfaceHeight;
        Surface_State().appSurfaceId = Surface_Create(width, height, -1);
        // The recorded sizes change only when the surface was really created; a negative id leaves
        // the render size as it was.
        if (Surface_State().appSurfaceId >= 0) {
            window.appSurfaceWidth = window.renderWidth = width;
            window.appSurfaceHeight = window.renderHeight = height;
        }
    }
    // Handled after the creation, so a resize requested before the surface existed still takes
    // effect in this frame.
    if (settings.resizePending) {
        settings.resizePending = 0;
        Surface_Resize(Surface_State().appSurfaceId, settings.resizeWidth, settings.resizeHeight);
        window.appSurfaceWidth = settings.resizeWidth;
        window.appSurfaceHeight = settings.resizeHeight;
    }
    window.appSurfaceInUse = 1;
}

static void DrawViews(CRoom* room)
{
    bool layerModel = GameData_LayerModel();
    if (room->clearViewBackground) GR_Draw_Clear(GR_Window().windowColour);
    for (int i = 0; i < ROOM_VIEW_COUNT; i++) {
        View_Current = i;
        const CRoomView* view = room->views[i];
        if (!view->visible) continue;
        // Kept because changing targets and the room's own events may alter the port scale; the
        // next view must start from the same values.
        float scaleX = GR_Window().portScaleX, scaleY = GR_Window().portScaleY;
        bool intoSurface = false;
        if (view->surfaceId != -1 && Surface_Exists(view->surfaceId)) {
            // Vertices batched so far belong to the current target and must be drawn before it
            // changes.
            VertexBatch_Flush();
            intoSurface = Surface_SetTarget(0, view->surfaceId);
        }
        if (!intoSurface) {
            // Ports are stored unscaled: with a scale of 2, a port at 100 that is 320 wide becomes
            // a viewport at 200 that is 640 wide. When the view's surface was refused, the view is
            // drawn through its port like this too.
            GR_SetViewport((int)((float)view->xport * scaleX), (int)((float)view->yport * scaleY),
                           (int)(scaleX * (float)view->wport), (int)(scaleY * (float)view->hport));
        }
        if (layerModel) {
            Camera_SetActive(Camera_Manager(), view->cameraId);
            if (CCamera* camera = Camera_GetActive(Camera_Manager())) Camera_RunBeginScript(camera);
            // The begin script may have destroyed the camera.
            if (CCamera* camera = Camera_GetActive(Camera_Manager())) Camera_Apply(camera);
        } else {
            GR_SetViewProjection(view->xview, view->yview, view->wview, view->hview, view->angle);
        }
        int32_t rect[4];
        // Taken after the camera or view projection is set, as the bounds come from that view, and
        // copied so that events cannot change them under DrawTheRoom.
        memcpy(rect, GR_Device().viewBounds, sizeof rect);
        DrawTheRoom(rect);
        // Only a target that was really set is reset; otherwise the reset would take the
        // application surface off the stack.
        if (intoSurface) Surface_ResetTarget();
        GR_Window().portScaleX = scaleX;
        GR_Window().portScaleY = scaleY;
        if (layerModel) {
            // Asked for again, since events drawn in the view may have destroyed or replaced the
            // camera.
            if (CCamera* camera = Camera_GetActive(Camera_Manager())) Camera_RunEndScript(camera);
            Camera_SetActive(Camera_Manager(), -1);
        }
    }
    VertexBatch_Flush();
}

static void DrawWholeRoom(CRoom* room)
{
    View_Current = 0;
    VertexBatch_Flush();
    // This size equals the window's when the application surface is off, so the same call serves
    // both targets.
    GR_SetViewport(0, 0, GR_Window().appSurfaceWidth, GR_Window().appSurfaceHeight);
    SetWholeView((float)room->width, (float)room->height);
    int32_t rect[4];
    memcpy(rect, GR_Device().viewBounds, sizeof rect);
    DrawTheRoom(rect);
}

static void DrawCursor()
{
    const CSprite* sprite = Sprite_Get(Run_CursorSprite);
    if (sprite == nullptr) return;
    float view[16];
    Matrix_Identity(view);
    // Shifts by half the window so that window coordinates are centred on the view: in an 800 x
    // 600 window, a mouse at 400, 300 lands on 0, 0.
    view[12] = -(float)GR_Window().windowWidth / 2;
    view[13] = -(float)GR_Window().windowHeight / 2;
    view[14] = CURSOR_DEPTH;
    GR_SetMatrix(MATRIX_VIEW, view);
    bool culling = GR_Device().cullingOff;
    GR_Device().cullingOff = true;
    // The step counter serves as the frame number, so the cursor animates with the game's steps.
    Sprite_Draw(sprite, Run_StepCounter, 0xFFFFFF, (float)IO_DeviceMouseX[0], (float)IO_DeviceMouseY[0], 1, 1, 0, 1);
    // The cursor must leave the batch while culling is still off, before the old setting returns.
    VertexBatch_Flush();
    GR_Device().cullingOff = culling;
}

void DrawRoom()
{
    ProfilerRoutineScope scope(PROFILE_DrawRoom);
    CRoom* room = Current_Room;
    if (room == nullptr) return;
    bool layerModel = GameData_LayerModel();
    PrepareApplicationSurface();
    const int32_t window[4] = {0, 0, GR_Window().windowWidth, GR_Window().windowHeight};

    uint8_t saved3D = GR_3D().mode;
    // In the layer model the pre-draw event runs in 2D; the saved mode is back before the room
    // itself is drawn.
    if (layerModel) GR_3D().mode = 0;
    GR_SetViewport(0, 0, GR_Window().windowWidth, GR_Window().windowHeight);
    SetWholeView((float)GR_Window().windowWidth, (float)GR_Window().windowHeight);
    GR_Window().portScaleX = GR_Window().portScaleY = 1.0f;
    // The window is cleared here only if some instance handles the event. The result is kept so
    // that the later clear, before the post event, happens only when this one did not.
    bool preDrawRan = Room_PerformDrawEventWithClear(window, EVENT_DRAW, DRAW_EVENT_PRE,
                                                     room->clearDisplay && GR_Window().appSurfaceInUse);
    if (layerModel) GR_3D().mode = saved3D;

    // A surface the device refuses leaves drawing on the screen, and no
    // reset is owed for it.
    bool onAppSurface = GR_Window().appSurfaceInUse && Surface_SetTarget(0, Surface_State().appSurfaceId);
    Room_UpdateViews();
    // The three-way merge relies on this order. Rooms with layers do not use that merge and skip
    // the sort.
    if (!HasLayers(room)) room->SortTiles();
    if (room->viewsEnabled) {
        DrawViews(room);
    } else {
        DrawWholeRoom(room);
    }
    if (onAppSurface) Surface_ResetTarget();

    // Saved afresh, since events in the room may have changed the mode since the pre-draw pass.
    saved3D = GR_3D().mode;
    GR_3D().mode = 0;
    GR_SetViewport(0, 0, GR_Window().windowWidth, GR_Window().windowHeight);
    GR_SetViewProjection(0, 0, (float)GR_Window().windowWidth, (float)GR_Window().windowHeight, 0);
    // The post event works in window pixels at scale 1; the scale that the room pass left is put
    // back after it.
    float scaleX = GR_Window().portScaleX, scaleY = GR_Window().portScaleY;
    GR_Window().portScaleX = GR_Window().portScaleY = 1.0f;
    if (room->clearDisplay && GR_Window().appSurfaceInUse && !preDrawRan) GR_Draw_Clear(GR_Window().windowColour);
    Room_PerformDrawEvent(window, EVENT_DRAW, DRAW_EVENT_POST);
    GR_Window().portScaleX = scaleX;
    GR_Window().portScaleY = scaleY;
    // Every target set in this function has been reset by now, so anything left on the stack was
    // set by a script without a matching reset.
    if (Surface_StackDepth() > 0) {
        Error_Show(UNBALANCED_STACK, 0);
        // Only this frame is lost: the next starts from the screen.
        while (Surface_StackDepth() > 0 && Surface_ResetTarget()) {
        }
        GR_3D().mode = saved3D;
        View_Current = 0;
        return;
    }
    if (Surface_State().appSettings.drawEnabled && GR_Window().appSurfaceInUse) {
        Room_DrawApplicationSurface(Surface_State().appSurfaceId, 0, 0, GR_Window().windowWidth,
                                    GR_Window().windowHeight, GR_Device().keepAspect != 0, true);
    }

    GR_3D().mode = saved3D;
    // Kept apart from the mode, because the GUI pass changes 3D settings through GR_3D_SetMode;
    // both are put back after the cursor.
    uint8_t perspective = GR_StateFlags().perspective;
    GR_3D_SetMode(0);
    GR_3D_SetDepth(0);
    // Set before the projection is rebuilt and kept through the three GUI events, so code that
    // tests it sees one consistent pass.
    Room_ViewsState().guiPass = 1;
    Room_ResetProjection();
    int32_t gui[4];
    // The GUI rectangle is whatever Room_ResetProjection left in the view state; the copy keeps
    // the three events on the same area even if one of them moves it.
    memcpy(gui, Room_ViewsState().rectangle, sizeof gui);
    Room_PerformDrawEvent(gui, EVENT_DRAW, DRAW_EVENT_GUI_BEGIN);
    Room_PerformDrawEvent(gui, EVENT_DRAW, DRAW_EVENT_GUI);
    Room_PerformDrawEvent(gui, EVENT_DRAW, DRAW_EVENT_GUI_END);
    Room_ViewsState().guiPass = 0;
    DrawCursor();
    GR_3D_SetMode(saved3D);
    GR_3D_SetPerspective(perspective);
    View_Current = 0;
}

void Room_DrawApplicationSurface(int surface, int x, int y, int w, int h, bool keepAspect, bool resetStates)
{
    VertexBatch_Flush();
    const Surface* record = Surface_Get(surface);
    if (record == nullptr || GR_Texture_Get(record->texture) == nullptr) return;
    if (resetStates) {
        static const int OFF[] = {RS_CULLMODE,         RS_ZTESTENABLE,  RS_LIGHTING,       RS_FOGENABLE,
                                  RS_BLENDENABLE,      RS_ALPHATESTENABLE, RS_STENCILENABLE};
        // Turned off for the copy, so that culling, depth test, blending and the rest left by the
        // game cannot alter the picture; the states recorded in GR_States() are applied again at
        // the end.
        for (int state : OFF) GR_ApplyRenderState(state, 0);
    }
    float left = (float)x, top = (float)y, width = (float)w, height = (float)h;
    if (keepAspect && record->width > 0 && record->height > 0) {
        float aspect = (float)record->width / (float)record->height;
        // Fits the width first and centres the spare height: a 640 x 360 surface in 800 x 600
        // needs 450 lines, so top moves down by 75. Otherwise the height fits: 320 x 240 in 800 x
        // 450 becomes 600 wide, with left moved by 100.
        if (width / aspect < height) {
            float drawn = width / aspect;
            top += (height - drawn) / 2;
            height = drawn;
        } else {
            float drawn = height * aspect;
            left += (width - drawn) / 2;
            width = drawn;
        }
    }
    Surface_DrawStretched(surface, 0xFFFFFF, left, top, width, height, 1.0f);
    // Draws the quad while the states are still off; reapplying them first would let them act on
    // it.
    VertexBatch_Flush();
    if (resetStates) GR_ReapplyStates(GR_States());
}
