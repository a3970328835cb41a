// The layer built-ins: see the header. Each sets its result first, checks
// its argument count (a wrong count is a runtime error naming the built-in),
// then finds its room, layer or element; a lookup that fails leaves the
// result as preset, with a console line or a runtime error where the
// built-in has one. Elements are found by id through the room's cache and
// element map; a setter or getter acts only on an element of its own type.
#include "room/Function_Layer.h"

#include <strings.h>

#include <cstdio>

#include "core/Console.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "room/Room.h"
#include "room/Room_Layers.h"
#include "vm/Code_Function.h"
#include "world/CInstance.h"

namespace {

// What a built-in does when its layer is not found.
enum MissingLayer { MISSING_SILENT, MISSING_CONSOLE, MISSING_ERROR };

struct LayerMiss {
    MissingLayer kind;
    const char* text;  // console line or error text
};

const LayerMiss SILENT = {MISSING_SILENT, nullptr};

void Report(const char* name, const char* problem)
{
    char text[160];
    snprintf(text, sizeof text, "%s() - %s", name, problem);
    Error_Show(text, 0);
}

// Sets the result and checks the count; false (after the error) when wrong.
bool Begin(RValue* result, int argc, int expected, double initial, const char* name)
{
    RValue_SetReal(result, initial);
    if (argc == expected) return true;
    Report(name, "wrong number of arguments");
    return false;
}

// The target room when one is set and exists, else the current room.
CRoom* LayerRoom()
{
    CRoom* target = Layer_TargetRoom != -1 ? Room_Data(Layer_TargetRoom) : nullptr;
    return target != nullptr ? target : Current_Room;
}

// A layer argument: a text is a name, anything else an id.
CLayer* LayerArgument(CRoom* room, RValue* args, int index)
{
    if (RValue_Kind(&args[index]) == KIND_STRING) {
        const RefCountedString* text = args[index].pRefString;
        return Layers_FindByName(room, text != nullptr ? text->text : nullptr);
    }
    return Layers_FindLayer(room, TNGetInt32(args, index));
}

// Steps shared by the built-ins with a layer first: the preset, the count,
// the room and the layer (null when not found, after the miss is reported).
CLayer* FoundLayer(RValue* result, int argc, RValue* args, int expected, double preset, const char* name,
                   const LayerMiss& miss, CRoom** room = nullptr)
{
    if (!Begin(result, argc, expected, preset, name)) return nullptr;
    CRoom* chosen = LayerRoom();
    if (room != nullptr) *room = chosen;
    CLayer* layer = LayerArgument(chosen, args, 0);
    if (layer == nullptr && miss.kind == MISSING_CONSOLE) dbg_csol->Output("%s", miss.text);
    if (layer == nullptr && miss.kind == MISSING_ERROR) Error_Show(miss.text, 0);
    return layer;
}

// The element of the id in the first argument when it has the type (a
// background element also needs its record); the result is set to initial,
// then after the count check to preset.
CLayerElement* FoundElement(RValue* result, int argc, RValue* args, int expected, double preset, const char* name,
                            int type)
{
    if (!Begin(result, argc, expected, -1, name)) return nullptr;
    RValue_SetReal(result, preset);
    CLayerElement* element = Layers_FindElement(LayerRoom(), TNGetInt32(args, 0));
    if (element == nullptr || element->type != type) return nullptr;
    if (type == LAYER_ELEMENT_BACKGROUND && ((CLayerBackgroundElement*)element)->background == nullptr) return nullptr;
    return element;
}

CLayerBackground* FoundBackground(RValue* result, int argc, RValue* args, int expected, double preset,
                                  const char* name)
{
    CLayerElement* element = FoundElement(result, argc, args, expected, preset, name, LAYER_ELEMENT_BACKGROUND);
    return element != nullptr ? ((CLayerBackgroundElement*)element)->background : nullptr;
}

CLayerSpriteElement* FoundSprite(RValue* result, int argc, RValue* args, int expected, double preset,
                                 const char* name)
{
    return (CLayerSpriteElement*)FoundElement(result, argc, args, expected, preset, name, LAYER_ELEMENT_SPRITE);
}

CInstance* LiveInstance(int id) { return id >= 0 ? InstanceIdMap_Find(id) : nullptr; }

}  // namespace

// ---- Layers ----

#define LAYER_SETTER(Function, builtin, Read, field, miss)                                                     \
    static void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                       \
    {                                                                                                            \
        CLayer* layer = FoundLayer(result, argc, args, 2, -1, builtin, miss);                                    \
        if (layer != nullptr) layer->field = Read(args, 1);                                                      \
    }

#define LAYER_GETTER(Function, builtin, preset, expression, miss)                                              \
    static void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                       \
    {                                                                                                            \
        CLayer* layer = FoundLayer(result, argc, args, 1, preset, builtin, miss);                                \
        if (layer != nullptr) RValue_SetReal(result, (double)(expression));                                     \
    }

static const LayerMiss SET_VISIBLE_MISS = {MISSING_CONSOLE,
                                           "layer_set_visible() - could not find specified layer in current room\n"};
static const LayerMiss GET_VISIBLE_MISS = {MISSING_CONSOLE,
                                           "layer_get_visible() - could not find specified layer in current room\n"};
static const LayerMiss GET_DEPTH_MISS = {MISSING_CONSOLE, "layer_get_depth() - layer not found in current room\n"};

LAYER_SETTER(F_LayerSetVisible, "layer_set_visible", TNGetBool, visible, SET_VISIBLE_MISS)
LAYER_SETTER(F_LayerX, "layer_x", TNGetFloat, x, SILENT)
LAYER_SETTER(F_LayerY, "layer_y", TNGetFloat, y, SILENT)
LAYER_SETTER(F_LayerHSpeed, "layer_hspeed", TNGetFloat, hspeed, SILENT)
LAYER_SETTER(F_LayerVSpeed, "layer_vspeed", TNGetFloat, vspeed, SILENT)
LAYER_SETTER(F_LayerScriptBegin, "layer_script_begin", TNGetInt32, beginScript, SILENT)
LAYER_SETTER(F_LayerScriptEnd, "layer_script_end", TNGetInt32, endScript, SILENT)
LAYER_SETTER(F_LayerShader, "layer_shader", TNGetInt32, shader, SILENT)

LAYER_GETTER(F_LayerGetDepth, "layer_get_depth", -1, layer->depth, GET_DEPTH_MISS)
LAYER_GETTER(F_LayerGetVisible, "layer_get_visible", 0, layer->visible ? 1 : 0, GET_VISIBLE_MISS)
LAYER_GETTER(F_LayerExists, "layer_exists", 0, 1, SILENT)
LAYER_GETTER(F_LayerGetX, "layer_get_x", 0, layer->x, SILENT)
LAYER_GETTER(F_LayerGetY, "layer_get_y", 0, layer->y, SILENT)
LAYER_GETTER(F_LayerGetHSpeed, "layer_get_hspeed", 0, layer->hspeed, SILENT)
LAYER_GETTER(F_LayerGetVSpeed, "layer_get_vspeed", 0, layer->vspeed, SILENT)
LAYER_GETTER(F_LayerGetScriptBegin, "layer_get_script_begin", -1, layer->beginScript, SILENT)
LAYER_GETTER(F_LayerGetScriptEnd, "layer_get_script_end", -1, layer->endScript, SILENT)
LAYER_GETTER(F_LayerGetShader, "layer_get_shader", -1, layer->shader, SILENT)

static void F_LayerGetId(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 1, -1, "layer_get_id")) return;
    CLayer* layer = Layers_FindByName(LayerRoom(), TNGetString(args, 0));
    if (layer != nullptr) RValue_SetReal(result, layer->id);
}

static void F_LayerCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(result, -1);
    if (argc < 1) {
        Report("layer_create", "must have at least 1 argument");
        return;
    }
    int depth = TNGetInt32(args, 0);
    const char* name = argc > 1 ? TNGetString(args, 1) : nullptr;
    CLayer* layer = Layers_CreateLayer(LayerRoom(), depth, name);
    if (layer != nullptr) RValue_SetReal(result, layer->id);
}

static void F_LayerDestroy(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    static const LayerMiss miss = {MISSING_CONSOLE, "layer_destroy() - layer not found in current room\n"};
    CRoom* room;
    CLayer* layer = FoundLayer(result, argc, args, 1, -1, "layer_destroy", miss, &room);
    if (layer != nullptr) Layers_DestroyLayer(room, layer->id);
}

// layer_add_instance in the current room: the live instance leaves its old
// layer and gets a new element at the end of this one. When the old layer is
// this layer its emptied self stays, since it is where the instance goes.
static void AddLiveInstance(CRoom* room, CLayer* layer, CInstance* instance)
{
    if (instance->onLayer) {
        CLayer* old = Layers_FindLayer(room, instance->layerId);
        if (old == layer) {
            for (CLayerElement* e = layer->elementHead; e != nullptr; e = e->next) {
                if (e->type == LAYER_ELEMENT_INSTANCE && ((CLayerInstanceElement*)e)->instance == instance) {
                    Layers_DeleteElement(room, layer, e);
                    instance->onLayer = 0;
                    instance->layerId = -1;
                    break;
                }
            }
        } else if (old != nullptr) {
            Layers_RemoveInstanceFromLayer(room, old, instance);
        } else {
            instance->onLayer = 0;
            instance->layerId = -1;
        }
    }
    if (!instance->onLayer) Layers_PutInstanceOnLayer(room, layer, instance);
}

static void F_LayerAddInstance(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    static const LayerMiss miss = {MISSING_ERROR,
                                   "layer_add_instance() - could not find specified layer in current room"};
    CRoom* room;
    CLayer* layer = FoundLayer(result, argc, args, 2, -1, "layer_add_instance", miss, &room);
    if (layer == nullptr) return;
    int id = TNGetInt32(args, 1);
    if (room == Current_Room) {
        CInstance* instance = LiveInstance(id);
        if (instance == nullptr) {
            Error_Show("layer_add_instance() - could not find specified instance", 0);
            return;
        }
        AddLiveInstance(room, layer, instance);
        return;
    }
    // Another room: only the id is recorded, tied to its instance when the
    // room starts.
    int layerId = layer->id;
    CLayer* holder = Layers_FindLayer(room, Layers_FindInstanceLayerId(room, id));
    if (holder != nullptr) Layers_RemoveInstanceIdFromLayer(room, holder, id);
    layer = Layers_FindLayer(room, layerId);
    if (layer == nullptr) return;
    CLayerInstanceElement* element = Layers_NewInstanceElement();
    element->instanceId = id;
    Layers_AddElement(room, layer, element, false);
}

static void F_LayerRemoveInstance(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    static const LayerMiss miss = {MISSING_ERROR,
                                   "layer_remove_instance() - could not find specified layer in current room"};
    CRoom* room;
    CLayer* layer = FoundLayer(result, argc, args, 2, -1, "layer_remove_instance", miss, &room);
    if (layer == nullptr) return;
    CInstance* instance = LiveInstance(TNGetInt32(args, 1));
    if (instance == nullptr) {
        Error_Show("layer_remove_instance() - could not find specified instance", 0);
    } else if (!instance->onLayer) {
        dbg_csol->Output("layer_remove_instance() - instance not on any layer\n");
    } else if (instance->layerId != layer->id) {
        dbg_csol->Output("layer_remove_instance() - instance not on specified layer\n");
    } else {
        Layers_RemoveInstanceFromLayer(room, layer, instance);
    }
}

static void F_LayerHasInstance(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    static const LayerMiss miss = {MISSING_CONSOLE,
                                   "layer_has_instance() - could not find specified layer in current room\n"};
    CLayer* layer = FoundLayer(result, argc, args, 2, -1, "layer_has_instance", miss);
    if (layer == nullptr) return;
    CInstance* instance = LiveInstance(TNGetInt32(args, 1));
    if (instance == nullptr) {
        dbg_csol->Output("layer_has_instance() - could not find specified instance\n");
    } else if (instance->onLayer && instance->layerId == layer->id) {
        RValue_SetReal(result, 1);
    }
}

// ---- Backgrounds and sprites ----

// The first named element whose name matches, when it has the type.
static void FindNamedElement(RValue* result, CLayer* layer, const char* name, int type)
{
    if (name == nullptr) return;
    for (CLayerElement* e = layer->elementHead; e != nullptr; e = e->next) {
        if (e->name == nullptr || strcasecmp(e->name, name) != 0) continue;
        if (e->type == type) RValue_SetReal(result, e->id);
        return;
    }
}

// 1 when the first element of the layer with the id has the type.
static void ElementExists(RValue* result, int argc, RValue* args, const char* name, int type)
{
    CLayer* layer = FoundLayer(result, argc, args, 2, 0, name, SILENT);
    if (layer == nullptr) return;
    int id = TNGetInt32(args, 1);
    for (CLayerElement* e = layer->elementHead; e != nullptr; e = e->next) {
        if (e->id != id) continue;
        if (e->type == type) RValue_SetReal(result, 1);
        return;
    }
}

// Adds a new element to the layer, built when its room is the current room.
static void AddNewElement(RValue* result, CRoom* room, CLayer* layer, CLayerElement* element)
{
    RValue_SetReal(result, Layers_AddElement(room, layer, element, room == Current_Room));
}

static void RemoveElement(RValue* result, int argc, RValue* args, const char* name)
{
    if (!Begin(result, argc, 1, -1, name)) return;
    Layers_RemoveElement(LayerRoom(), TNGetInt32(args, 0), true);
}

static void F_LayerBackgroundGetId(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayer* layer = FoundLayer(result, argc, args, 1, -1, "layer_background_get_id", SILENT);
    if (layer != nullptr) FindNamedElement(result, layer, layer->name, LAYER_ELEMENT_BACKGROUND);
}

static void F_LayerBackgroundExists(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    ElementExists(result, argc, args, "layer_background_exists", LAYER_ELEMENT_BACKGROUND);
}

static void F_LayerBackgroundCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CRoom* room;
    CLayer* layer = FoundLayer(result, argc, args, 2, -1, "layer_background_create", SILENT, &room);
    if (layer == nullptr) return;
    CLayerBackgroundElement* element = Layers_NewBackgroundElement();
    auto* background = (CLayerBackground*)MEMORY_ALLOC(sizeof(CLayerBackground));
    *background = CLayerBackground{1, 0, TNGetInt32(args, 1), 0, 0, 1, 1, -1, 1, 0, 1};
    element->background = background;
    AddNewElement(result, room, layer, element);
}

static void F_LayerBackgroundDestroy(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RemoveElement(result, argc, args, "layer_background_destroy");
}

#define BACKGROUND_SETTER(Function, builtin, Read, field)                                                       \
    static void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                       \
    {                                                                                                            \
        CLayerBackground* background = FoundBackground(result, argc, args, 2, -1, builtin);                      \
        if (background != nullptr) background->field = Read(args, 1);                                            \
    }

#define BACKGROUND_GETTER(Function, builtin, preset, expression)                                                \
    static void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                       \
    {                                                                                                            \
        CLayerBackground* background = FoundBackground(result, argc, args, 1, preset, builtin);                  \
        if (background != nullptr) RValue_SetReal(result, (double)(expression));                                \
    }

BACKGROUND_SETTER(F_LayerBackgroundVisible, "layer_background_visible", TNGetBool, visible)
BACKGROUND_SETTER(F_LayerBackgroundChange, "layer_background_change", TNGetInt32, spriteIndex)
BACKGROUND_SETTER(F_LayerBackgroundHTiled, "layer_background_htiled", TNGetBool, htiled)
BACKGROUND_SETTER(F_LayerBackgroundVTiled, "layer_background_vtiled", TNGetBool, vtiled)
BACKGROUND_SETTER(F_LayerBackgroundXScale, "layer_background_xscale", TNGetFloat, xscale)
BACKGROUND_SETTER(F_LayerBackgroundYScale, "layer_background_yscale", TNGetFloat, yscale)
BACKGROUND_SETTER(F_LayerBackgroundBlend, "layer_background_blend", TNGetInt32, blend)
BACKGROUND_SETTER(F_LayerBackgroundAlpha, "layer_background_alpha", TNGetFloat, alpha)
BACKGROUND_SETTER(F_LayerBackgroundIndex, "layer_background_index", TNGetFloat, imageIndex)
BACKGROUND_SETTER(F_LayerBackgroundSpeed, "layer_background_speed", TNGetFloat, imageSpeed)

BACKGROUND_GETTER(F_LayerBackgroundGetVisible, "layer_background_get_visible", 1, background->visible ? 1 : 0)
BACKGROUND_GETTER(F_LayerBackgroundGetSprite, "layer_background_get_sprite", -1, background->spriteIndex)
BACKGROUND_GETTER(F_LayerBackgroundGetHTiled, "layer_background_get_htiled", 0, background->htiled ? 1 : 0)
BACKGROUND_GETTER(F_LayerBackgroundGetVTiled, "layer_background_get_vtiled", 0, background->vtiled ? 1 : 0)
BACKGROUND_GETTER(F_LayerBackgroundGetXScale, "layer_background_get_xscale", 1, background->xscale)
BACKGROUND_GETTER(F_LayerBackgroundGetYScale, "layer_background_get_yscale", 1, background->yscale)
BACKGROUND_GETTER(F_LayerBackgroundGetBlend, "layer_background_get_blend", 0, background->blend)
BACKGROUND_GETTER(F_LayerBackgroundGetAlpha, "layer_background_get_alpha", 0, background->alpha)
BACKGROUND_GETTER(F_LayerBackgroundGetIndex, "layer_background_get_index", -1, background->imageIndex)
BACKGROUND_GETTER(F_LayerBackgroundGetSpeed, "layer_background_get_speed", 0, background->imageSpeed)

static void F_LayerSpriteGetId(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayer* layer = FoundLayer(result, argc, args, 2, -1, "layer_sprite_get_id", SILENT);
    if (layer != nullptr) FindNamedElement(result, layer, TNGetString(args, 1), LAYER_ELEMENT_SPRITE);
}

static void F_LayerSpriteExists(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    ElementExists(result, argc, args, "layer_sprite_exists", LAYER_ELEMENT_SPRITE);
}

static void F_LayerSpriteCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    static const LayerMiss miss = {MISSING_CONSOLE,
                                   "layer_sprite_create() - could not find specified layer in current room\n"};
    CRoom* room;
    CLayer* layer = FoundLayer(result, argc, args, 4, -1, "layer_sprite_create", miss, &room);
    if (layer == nullptr) return;
    CLayerSpriteElement* element = Layers_NewSpriteElement();
    element->x = TNGetFloat(args, 1);
    element->y = TNGetFloat(args, 2);
    element->spriteIndex = TNGetInt32(args, 3);
    AddNewElement(result, room, layer, element);
}

static void F_LayerSpriteDestroy(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RemoveElement(result, argc, args, "layer_sprite_destroy");
}

#define SPRITE_SETTER(Function, builtin, Read, field)                                                           \
    static void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                       \
    {                                                                                                            \
        CLayerSpriteElement* sprite = FoundSprite(result, argc, args, 2, -1, builtin);                           \
        if (sprite != nullptr) sprite->field = Read(args, 1);                                                    \
    }

#define SPRITE_GETTER(Function, builtin, preset, expression)                                                    \
    static void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                       \
    {                                                                                                            \
        CLayerSpriteElement* sprite = FoundSprite(result, argc, args, 1, preset, builtin);                       \
        if (sprite != nullptr) RValue_SetReal(result, (double)(expression));                                    \
    }

SPRITE_SETTER(F_LayerSpriteChange, "layer_sprite_change", TNGetInt32, spriteIndex)
SPRITE_SETTER(F_LayerSpriteIndex, "layer_sprite_index", TNGetFloat, imageIndex)
SPRITE_SETTER(F_LayerSpriteSpeed, "layer_sprite_speed", TNGetFloat, imageSpeed)
SPRITE_SETTER(F_LayerSpriteXScale, "layer_sprite_xscale", TNGetFloat, xscale)
SPRITE_SETTER(F_LayerSpriteYScale, "layer_sprite_yscale", TNGetFloat, yscale)
SPRITE_SETTER(F_LayerSpriteAngle, "layer_sprite_angle", TNGetFloat, angle)
SPRITE_SETTER(F_LayerSpriteBlend, "layer_sprite_blend", TNGetInt32, blend)
SPRITE_SETTER(F_LayerSpriteAlpha, "layer_sprite_alpha", TNGetFloat, alpha)
SPRITE_SETTER(F_LayerSpriteX, "layer_sprite_x", TNGetFloat, x)
SPRITE_SETTER(F_LayerSpriteY, "layer_sprite_y", TNGetFloat, y)

SPRITE_GETTER(F_LayerSpriteGetSprite, "layer_sprite_get_sprite", -1, sprite->spriteIndex)
SPRITE_GETTER(F_LayerSpriteGetIndex, "layer_sprite_get_index", -1, sprite->imageIndex)
SPRITE_GETTER(F_LayerSpriteGetSpeed, "layer_sprite_get_speed", 0, sprite->imageSpeed)
SPRITE_GETTER(F_LayerSpriteGetXScale, "layer_sprite_get_xscale", 1, sprite->xscale)
SPRITE_GETTER(F_LayerSpriteGetYScale, "layer_sprite_get_yscale", 1, sprite->yscale)
SPRITE_GETTER(F_LayerSpriteGetAngle, "layer_sprite_get_angle", 0, sprite->angle)
SPRITE_GETTER(F_LayerSpriteGetBlend, "layer_sprite_get_blend", 0, (uint32_t)sprite->blend)
SPRITE_GETTER(F_LayerSpriteGetAlpha, "layer_sprite_get_alpha", 0, sprite->alpha)
SPRITE_GETTER(F_LayerSpriteGetX, "layer_sprite_get_x", 0, sprite->x)
SPRITE_GETTER(F_LayerSpriteGetY, "layer_sprite_get_y", 0, sprite->y)

// ---- Registration ----

struct LayerBuiltin {
    const char* name;
    BuiltinFunctionProc function;
    int argumentCount;
};

static const LayerBuiltin LAYER_BUILTINS[] = {
    {"layer_get_id", F_LayerGetId, 1},
    {"layer_get_depth", F_LayerGetDepth, 1},
    {"layer_create", F_LayerCreate, 2},
    {"layer_destroy", F_LayerDestroy, 1},
    {"layer_add_instance", F_LayerAddInstance, 2},
    {"layer_remove_instance", F_LayerRemoveInstance, 2},
    {"layer_has_instance", F_LayerHasInstance, 2},
    {"layer_set_visible", F_LayerSetVisible, 2},
    {"layer_get_visible", F_LayerGetVisible, 1},
    {"layer_exists", F_LayerExists, 1},
    {"layer_x", F_LayerX, 2},
    {"layer_y", F_LayerY, 2},
    {"layer_get_x", F_LayerGetX, 1},
    {"layer_get_y", F_LayerGetY, 1},
    {"layer_hspeed", F_LayerHSpeed, 2},
    {"layer_vspeed", F_LayerVSpeed, 2},
    {"layer_get_hspeed", F_LayerGetHSpeed, 1},
    {"layer_get_vspeed", F_LayerGetVSpeed, 1},
    {"layer_script_begin", F_LayerScriptBegin, 2},
    {"layer_script_end", F_LayerScriptEnd, 2},
    {"layer_shader", F_LayerShader, 2},
    {"layer_get_script_begin", F_LayerGetScriptBegin, 1},
    {"layer_get_script_end", F_LayerGetScriptEnd, 1},
    {"layer_get_shader", F_LayerGetShader, 1},

    {"layer_background_get_id", F_LayerBackgroundGetId, 1},
    {"layer_background_exists", F_LayerBackgroundExists, 2},
    {"layer_background_create", F_LayerBackgroundCreate, 2},
    {"layer_background_destroy", F_LayerBackgroundDestroy, 1},
    {"layer_background_visible", F_LayerBackgroundVisible, 2},
    {"layer_background_change", F_LayerBackgroundChange, 2},
    {"layer_background_htiled", F_LayerBackgroundHTiled, 2},
    {"layer_background_vtiled", F_LayerBackgroundVTiled, 2},
    {"layer_background_xscale", F_LayerBackgroundXScale, 2},
    {"layer_background_yscale", F_LayerBackgroundYScale, 2},
    {"layer_background_blend", F_LayerBackgroundBlend, 2},
    {"layer_background_alpha", F_LayerBackgroundAlpha, 2},
    {"layer_background_index", F_LayerBackgroundIndex, 2},
    {"layer_background_speed", F_LayerBackgroundSpeed, 2},
    {"layer_background_get_visible", F_LayerBackgroundGetVisible, 1},
    {"layer_background_get_sprite", F_LayerBackgroundGetSprite, 1},
    {"layer_background_get_htiled", F_LayerBackgroundGetHTiled, 1},
    {"layer_background_get_vtiled", F_LayerBackgroundGetVTiled, 1},
    {"layer_background_get_xscale", F_LayerBackgroundGetXScale, 1},
    {"layer_background_get_yscale", F_LayerBackgroundGetYScale, 1},
    {"layer_background_get_blend", F_LayerBackgroundGetBlend, 1},
    {"layer_background_get_alpha", F_LayerBackgroundGetAlpha, 1},
    {"layer_background_get_index", F_LayerBackgroundGetIndex, 1},
    {"layer_background_get_speed", F_LayerBackgroundGetSpeed, 1},

    {"layer_sprite_get_id", F_LayerSpriteGetId, 2},
    {"layer_sprite_exists", F_LayerSpriteExists, 2},
    {"layer_sprite_create", F_LayerSpriteCreate, 4},
    {"layer_sprite_destroy", F_LayerSpriteDestroy, 1},
    {"layer_sprite_change", F_LayerSpriteChange, 2},
    {"layer_sprite_index", F_LayerSpriteIndex, 2},
    {"layer_sprite_speed", F_LayerSpriteSpeed, 2},
    {"layer_sprite_xscale", F_LayerSpriteXScale, 2},
    {"layer_sprite_yscale", F_LayerSpriteYScale, 2},
    {"layer_sprite_angle", F_LayerSpriteAngle, 2},
    {"layer_sprite_blend", F_LayerSpriteBlend, 2},
    {"layer_sprite_alpha", F_LayerSpriteAlpha, 2},
    {"layer_sprite_x", F_LayerSpriteX, 2},
    {"layer_sprite_y", F_LayerSpriteY, 2},
    {"layer_sprite_get_sprite", F_LayerSpriteGetSprite, 1},
    {"layer_sprite_get_index", F_LayerSpriteGetIndex, 1},
    {"layer_sprite_get_speed", F_LayerSpriteGetSpeed, 1},
    {"layer_sprite_get_xscale", F_LayerSpriteGetXScale, 1},
    {"layer_sprite_get_yscale", F_LayerSpriteGetYScale, 1},
    {"layer_sprite_get_angle", F_LayerSpriteGetAngle, 1},
    {"layer_sprite_get_blend", F_LayerSpriteGetBlend, 1},
    {"layer_sprite_get_alpha", F_LayerSpriteGetAlpha, 1},
    {"layer_sprite_get_x", F_LayerSpriteGetX, 1},
    {"layer_sprite_get_y", F_LayerSpriteGetY, 1},
};

void InitLayerFunctions()
{
    for (const LayerBuiltin& builtin : LAYER_BUILTINS) {
        Code_Function_Add(builtin.name, builtin.function, builtin.argumentCount, 0);
    }
}
