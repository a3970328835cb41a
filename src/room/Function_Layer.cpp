// The layer built-ins: see the header. Each sets its result first, checks
// its argument count (a wrong count is a runtime error naming the built-in),
// then finds its room, layer or element; a lookup that fails leaves the
// result as preset, with a console line or a runtime error where the
// built-in has one. Elements are found by id through the room's cache and
// element map; a setter or getter acts only on an element of its own type.
#include "room/Function_Layer.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/Builtin.h"
#include "core/Console.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/Background.h"
#include "room/Room.h"
#include "room/Room_Layers.h"
#include "world/CInstance.h"

namespace {

// What a built-in does when its layer is not found.
enum MissingLayer { MISSING_SILENT, MISSING_CONSOLE, MISSING_ERROR };

// FoundLayer acts on this when the look-up fails. It reads text only for the console and error
// kinds, so the silent kind can leave it null.
struct LayerMiss {
    MissingLayer kind;
    const char* text;  // console line or error text
};

// With this miss the preset result is the only sign a script gets that the layer was not found.
const LayerMiss SILENT = {MISSING_SILENT, nullptr};

void Report(const char* name, const char* problem)
{
    // snprintf cuts the message at 159 characters and still ends it with a zero, so a long name
    // cannot overrun the buffer.
    char text[160];
    snprintf(text, sizeof text, "%s() - %s", name, problem);
    Error_Show(text, 0);
}

// Sets the result and checks the count; false (after the error) when wrong.
bool Begin(RValue* result, int argc, int expected, double initial, const char* name)
{
    // The result is written before the count is looked at, so a wrong call still answers with the
    // preset: layer_exists without arguments raises the error and gives 0.
    RValue_SetReal(result, initial);
    if (argc == expected) return true;
    Report(name, "wrong number of arguments");
    return false;
}

// The target room when one is set and exists, else the current room.
CRoom* LayerRoom()
{
    // A target of -1 means that none is set. A target index for which Room_Data gives null falls
    // back to the current room as well. Current_Room itself may be null, which is why some callers
    // test the answer before they use it.
    CRoom* target = Layer_TargetRoom != -1 ? Room_Data(Layer_TargetRoom) : nullptr;
    return target != nullptr ? target : Current_Room;
}

// A layer argument: a text is a name, anything else an id.
CLayer* LayerArgument(CRoom* room, RValue* args, int index)
{
    // The kind of the value decides, not its content: the text "5" is looked up as a layer name,
    // the number 5 as a layer id. A string value without text passes a null name to the search.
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
    // A null return stands for a wrong count as well as for a missing layer. In both cases the
    // result holds the preset and the report that miss asks for is done, so a caller has nothing
    // left to do but return.
    if (!Begin(result, argc, expected, preset, name)) return nullptr;
    CRoom* chosen = LayerRoom();
    // The room is handed out even when the layer is then not found, but not after a wrong count.
    // Callers leave their variable unset, so they may read it only once they hold a layer.
    if (room != nullptr) *room = chosen;
    CLayer* layer = LayerArgument(chosen, args, 0);
    // The line is passed as an argument of "%s" and not as the format, so a percent sign in it
    // would print as it is.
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
    // A wrong count answers -1 whatever preset the getter has, because the preset is written only
    // afterwards. For layer_background_get_xscale, no arguments give -1, while an unknown id gives
    // 1.
    if (!Begin(result, argc, expected, -1, name)) return nullptr;
    RValue_SetReal(result, preset);
    CLayerElement* element = Layers_FindElement(LayerRoom(), TNGetInt32(args, 0));
    // One look-up by id serves elements of every kind, so this test is what makes the casts in the
    // callers valid. The id of a sprite element given to a background built-in ends here.
    if (element == nullptr || element->type != type) return nullptr;
    // The values of a background are kept in a separate record that the element points to. Callers
    // read and write through that pointer without a test of their own.
    if (type == LAYER_ELEMENT_BACKGROUND && ((CLayerBackgroundElement*)element)->background == nullptr) return nullptr;
    return element;
}

// Hands back the record that holds the fields, not the element itself. FoundElement has already
// refused an element without a record, so null here means that the count, the id or the type did
// not fit.
CLayerBackground* FoundBackground(RValue* result, int argc, RValue* args, int expected, double preset,
                                  const char* name)
{
    CLayerElement* element = FoundElement(result, argc, args, expected, preset, name, LAYER_ELEMENT_BACKGROUND);
    return element != nullptr ? ((CLayerBackgroundElement*)element)->background : nullptr;
}

// The cast holds because FoundElement returns an element only when its type is the one asked for.
// Sprite fields sit in the element itself, so there is no second pointer to test.
CLayerSpriteElement* FoundSprite(RValue* result, int argc, RValue* args, int expected, double preset,
                                 const char* name)
{
    return (CLayerSpriteElement*)FoundElement(result, argc, args, expected, preset, name, LAYER_ELEMENT_SPRITE);
}

// Negative ids, such as the -1 that scripts get from failed calls, are answered without asking the
// map.
CInstance* LiveInstance(int id) { return id >= 0 ? InstanceIdMap_Find(id) : nullptr; }

}  // namespace

// ---- Layers ----

#define LAYER_SETTER(Function, builtin, Read, field, miss)                                                     \
    static void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                       \
    {                                                                                                            \
        CLayer* layer = FoundLayer(result, argc, args, 2, -1, builtin, miss);                                    \
        if (layer != nullptr) layer->field = Read(args, 1);                                                      \
    }

// The expression is written in terms of the macro's local variable layer and is evaluated only
// once a layer was found. F_LayerExists relies on that: its expression is the constant 1 over a
// preset of 0. The cast to double lets integer, float and yes-or-no fields share one path.
#define LAYER_GETTER(Function, builtin, preset, expression, miss)                                              \
    static void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                       \
    {                                                                                                            \
        CLayer* layer = FoundLayer(result, argc, args, 1, preset, builtin, miss);                                \
        if (layer != nullptr) RValue_SetReal(result, (double)(expression));                                     \
    }

// A missing layer is reported on the console and raises no error. The result then stays as preset:
// -1 from the setter, and 0, the same as for a hidden layer, from the getter.
static const LayerMiss SET_VISIBLE_MISS = {MISSING_CONSOLE,
                                           "layer_set_visible() - could not find specified layer in current room\n"};
static const LayerMiss GET_VISIBLE_MISS = {MISSING_CONSOLE,
                                           "layer_get_visible() - could not find specified layer in current room\n"};
// A layer may really lie at depth -1, which is also the preset, so the console line is what tells
// a missing layer from that one.
static const LayerMiss GET_DEPTH_MISS = {MISSING_CONSOLE, "layer_get_depth() - layer not found in current room\n"};

// The third macro argument names the reader that converts the script value, and the fourth the
// field it goes into. These setters never touch the result after the preset, so they answer -1 on
// success as well as on failure.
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
    // The argument is read as a name in every case, without the choice between name and id that
    // LayerArgument makes. An unknown name leaves the preset -1.
    CLayer* layer = Layers_FindByName(LayerRoom(), TNGetString(args, 0));
    if (layer != nullptr) RValue_SetReal(result, layer->id);
}

static void F_LayerCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Begin is not used because the count may vary: a depth alone is enough, a second argument
    // adds a name, and further ones are ignored. The preset therefore has to be written here.
    RValue_SetReal(result, -1);
    if (argc < 1) {
        Report("layer_create", "must have at least 1 argument");
        return;
    }
    int depth = TNGetInt32(args, 0);
    // The count is tested before the second argument is read, since args holds only argc values.
    // Without a name the layer is created with a null one.
    const char* name = argc > 1 ? TNGetString(args, 1) : nullptr;
    CLayer* layer = Layers_CreateLayer(LayerRoom(), depth, name);
    if (layer != nullptr) RValue_SetReal(result, layer->id);
}

static void F_LayerDestroy(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    static const LayerMiss miss = {MISSING_CONSOLE, "layer_destroy() - layer not found in current room\n"};
    CRoom* room;
    // The room comes back along with the layer because the layer must be destroyed in the room it
    // was found in, which is the target room when one is set.
    CLayer* layer = FoundLayer(result, argc, args, 1, -1, "layer_destroy", miss, &room);
    if (layer != nullptr) Layers_DestroyLayer(room, layer->id);
}

// layer_add_instance in the current room: the live instance leaves its old
// layer and gets a new element at the end of this one. When the old layer is
// this layer its emptied self stays, since it is where the instance goes.
static void AddLiveInstance(CRoom* room, CLayer* layer, CInstance* instance)
{
    // onLayer and layerId are the instance's own record of where it sits. It has to be taken off
    // there first and the record cleared, otherwise the instance would be listed twice or the last
    // line would refuse to place it.
    if (instance->onLayer) {
        CLayer* old = Layers_FindLayer(room, instance->layerId);
        if (old == layer) {
            // The type is tested before the cast, since the list mixes elements of all kinds. The
            // match is made on the instance pointer, so an element that holds only an id is passed
            // over.
            for (CLayerElement* e = layer->elementHead; e != nullptr; e = e->next) {
                if (e->type == LAYER_ELEMENT_INSTANCE && ((CLayerInstanceElement*)e)->instance == instance) {
                    Layers_DeleteElement(room, layer, e);
                    // The record is reset by hand on this path, so that the test at the end of the
                    // function lets the instance back in.
                    instance->onLayer = 0;
                    instance->layerId = -1;
                    // The element that e points to has just been deleted, so the loop must stop
                    // before it reads e->next.
                    break;
                }
            }
        } else if (old != nullptr) {
            // The last line places the instance only if onLayer is clear after this call, so this
            // path depends on the removal to clear it.
            Layers_RemoveInstanceFromLayer(room, old, instance);
        } else {
            // The recorded layer is not in this room, so there is no element to take out. Clearing
            // the record is enough to let the instance be placed.
            instance->onLayer = 0;
            instance->layerId = -1;
        }
    }
    // An instance still marked as being on a layer is not placed again. That is the case when the
    // walk above met no element for it, and a second placement could then list it twice.
    if (!instance->onLayer) Layers_PutInstanceOnLayer(room, layer, instance);
}

static void F_LayerAddInstance(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // Adding and removing instances treat a missing layer as a runtime error, where
    // layer_has_instance only writes a console line.
    static const LayerMiss miss = {MISSING_ERROR,
                                   "layer_add_instance() - could not find specified layer in current room"};
    CRoom* room;
    CLayer* layer = FoundLayer(result, argc, args, 2, -1, "layer_add_instance", miss, &room);
    if (layer == nullptr) return;
    int id = TNGetInt32(args, 1);
    // Only in the current room is the id turned into a live instance, and an unknown id is an
    // error there. For another room the id is stored as given, without a check that such an
    // instance exists.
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
    // An id belongs on one layer of the room at a time, so an earlier entry is taken out before
    // the new one is made. When no layer lists the id, holder is null and nothing needs removing.
    CLayer* holder = Layers_FindLayer(room, Layers_FindInstanceLayerId(room, id));
    if (holder != nullptr) Layers_RemoveInstanceIdFromLayer(room, holder, id);
    // The layer is looked up again by the id saved above. The removal can take an emptied layer
    // away with it, and when holder is this very layer the old pointer must not be used any more.
    layer = Layers_FindLayer(room, layerId);
    if (layer == nullptr) return;
    CLayerInstanceElement* element = Layers_NewInstanceElement();
    element->instanceId = id;
    // The last argument is false because the element belongs to a room that is not the current
    // one; AddNewElement follows the same rule. The result stays -1, as it does on the path for
    // live instances.
    Layers_AddElement(room, layer, element, false);
}

static void F_LayerRemoveInstance(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    static const LayerMiss miss = {MISSING_ERROR,
                                   "layer_remove_instance() - could not find specified layer in current room"};
    CRoom* room;
    CLayer* layer = FoundLayer(result, argc, args, 2, -1, "layer_remove_instance", miss, &room);
    if (layer == nullptr) return;
    // The live instance is looked up whichever room was chosen, unlike in layer_add_instance,
    // which also accepts bare ids for other rooms.
    CInstance* instance = LiveInstance(TNGetInt32(args, 1));
    if (instance == nullptr) {
        Error_Show("layer_remove_instance() - could not find specified instance", 0);
    } else if (!instance->onLayer) {
        // An unknown instance is a runtime error, but an instance that is known and merely sits
        // elsewhere gets a console line. In these cases nothing is changed.
        dbg_csol->Output("layer_remove_instance() - instance not on any layer\n");
    } else if (instance->layerId != layer->id) {
        // The layer named by the script must be the one the instance records. With the instance on
        // layer 4 and a call for layer 7, it stays on layer 4.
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
    // The answers are 1 and the preset -1, not 1 and 0: a missing layer, a missing instance and an
    // instance on another layer all leave -1, so a script has to compare with 1.
    if (instance == nullptr) {
        dbg_csol->Output("layer_has_instance() - could not find specified instance\n");
    } else if (instance->onLayer && instance->layerId == layer->id) {
        // Membership is read from the instance's own record, so the element list is not walked.
        // This is why onLayer and layerId must be kept in step with the list wherever instances
        // are moved.
        RValue_SetReal(result, 1);
    }
}

// ---- Backgrounds and sprites ----

// The first named element whose name matches, when it has the type.
static void FindNamedElement(RValue* result, CLayer* layer, const char* name, int type)
{
    // A layer without a name passes null here through layer_background_get_id or
    // layer_tilemap_get_id. strcasecmp needs two real texts, so null matches nothing.
    if (name == nullptr) return;
    for (CLayerElement* e = layer->elementHead; e != nullptr; e = e->next) {
        // Case does not matter, and the first element with the name ends the search even when its
        // type is wrong. A sprite element "sky" that comes before a background "Sky" hides it, and
        // the result stays as preset.
        if (e->name == nullptr || strcasecmp(e->name, name) != 0) continue;
        if (e->type == type) RValue_SetReal(result, e->id);
        return;
    }
}

// 1 when the first element of the layer with the id has the type.
static void ElementExists(RValue* result, int argc, RValue* args, const char* name, int type,
                          const LayerMiss& miss = SILENT)
{
    // The preset of 0 makes this a plain yes or no: a missing layer, an id that is not on the
    // layer and an element of another type all answer 0.
    CLayer* layer = FoundLayer(result, argc, args, 2, 0, name, miss);
    if (layer == nullptr) return;
    int id = TNGetInt32(args, 1);
    for (CLayerElement* e = layer->elementHead; e != nullptr; e = e->next) {
        // Only this layer's list is walked, so an element that lies on another layer of the same
        // room counts as absent.
        if (e->id != id) continue;
        if (e->type == type) RValue_SetReal(result, 1);
        return;
    }
}

// Adds a new element to the layer, built when its room is the current room.
static void AddNewElement(RValue* result, CRoom* room, CLayer* layer, CLayerElement* element)
{
    // Callers fill in every field they have values for before this call, because the element may
    // be built during it. The room has to be the one that FoundLayer chose together with the
    // layer.
    RValue_SetReal(result, Layers_AddElement(room, layer, element, room == Current_Room));
}

static void RemoveElement(RValue* result, int argc, RValue* args, const char* name)
{
    // The background, sprite, tilemap and tile destroy built-ins share this routine. It goes by
    // the id alone, does not look at the element's type, and answers -1 whether or not something
    // was removed.
    if (!Begin(result, argc, 1, -1, name)) return;
    Layers_RemoveElement(LayerRoom(), TNGetInt32(args, 0), true);
}

static void F_LayerBackgroundGetId(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayer* layer = FoundLayer(result, argc, args, 1, -1, "layer_background_get_id", SILENT);
    // The background is sought under the layer's own name, so the script passes only the layer.
    // The element has to carry the same name as its layer to be found.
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
    // The element is made only after the layer was found, so a failed look-up leaves nothing
    // behind that would have to be released.
    CLayerBackgroundElement* element = Layers_NewBackgroundElement();
    // The record must be hung on the element before it is used, since FoundElement treats a
    // background element without one as not found. The values below are given by position: a
    // change in the field order of CLayerBackground has to be repeated there.
    auto* background = (CLayerBackground*)MEMORY_ALLOC(sizeof(CLayerBackground));
    *background = CLayerBackground{1, 0, TNGetInt32(args, 1), 0, 0, 1, 1, -1, 1, 0, 1};
    element->background = background;
    AddNewElement(result, room, layer, element);
}

static void F_LayerBackgroundDestroy(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RemoveElement(result, argc, args, "layer_background_destroy");
}

// By the time the reader runs, the count, the id, the type and the record have been checked, so
// the field can be written directly. The answer is -1 in every case.
#define BACKGROUND_SETTER(Function, builtin, Read, field)                                                       \
    static void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                       \
    {                                                                                                            \
        CLayerBackground* background = FoundBackground(result, argc, args, 2, -1, builtin);                      \
        if (background != nullptr) background->field = Read(args, 1);                                            \
    }

// The preset is what a script gets for an unknown id and is picked for each field. It does not
// cover a wrong count, which FoundElement answers with -1.
#define BACKGROUND_GETTER(Function, builtin, preset, expression)                                                \
    static void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                       \
    {                                                                                                            \
        CLayerBackground* background = FoundBackground(result, argc, args, 1, preset, builtin);                  \
        if (background != nullptr) RValue_SetReal(result, (double)(expression));                                \
    }

// The script value is stored as converted, with no range check: a sprite index is not compared
// with the sprite table, and an alpha above 1 is kept as it is.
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
    // The name comes from the script as a second argument here, where the background and tilemap
    // versions use the layer's own name. A layer can so hold many sprites that are told apart by
    // name.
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
    // These three fields are all that the script supplies. The others keep what
    // Layers_NewSpriteElement gave them and can be set afterwards through the setters below.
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

// The field belongs to the element itself, so one null test is enough. An id of another kind of
// element changes nothing and gives no message.
#define SPRITE_SETTER(Function, builtin, Read, field)                                                           \
    static void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                       \
    {                                                                                                            \
        CLayerSpriteElement* sprite = FoundSprite(result, argc, args, 2, -1, builtin);                           \
        if (sprite != nullptr) sprite->field = Read(args, 1);                                                    \
    }

// The expression also settles how a field is widened. The blend getter casts to uint32_t first, so
// a stored word with all 32 bits set reads as 4294967295 and not as -1.
#define SPRITE_GETTER(Function, builtin, preset, expression)                                                    \
    static void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                       \
    {                                                                                                            \
        CLayerSpriteElement* sprite = FoundSprite(result, argc, args, 1, preset, builtin);                       \
        if (sprite != nullptr) RValue_SetReal(result, (double)(expression));                                    \
    }

// Sprite indices and blend colours are read as 32-bit integers, the rest as floats. A new index is
// not checked against the sprite table.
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

// ---- Tilemaps and tile cells ----

// A tilemap made at run time holds at most 4096 x 4096 cells (64 MB); a
// larger one is refused with an error rather than asked of the memory.
static const int64_t TILEMAP_MAX_CELLS = 4096 * 4096;

// Sets the preset and checks the count against a full error text.
static bool BeginWithText(RValue* result, int argc, int expected, double preset, const char* text)
{
    // This is for built-ins whose error text differs from the fixed one that Begin puts together,
    // for example by a line break at the end. As with Begin, the result is preset before the count
    // is checked.
    RValue_SetReal(result, preset);
    if (argc == expected) return true;
    Error_Show(text, 0);
    return false;
}

// The target room's tilemap element of the id in the first argument (with
// needLayer, on a layer); else null after the console line, when given.
static CLayerTilemapElement* FindTilemap(RValue* args, const char* missLine, bool needLayer)
{
    CLayerElement* element = Layers_FindElement(LayerRoom(), TNGetInt32(args, 0));
    // needLayer is there for callers that go on to read the layer's position through the element,
    // which an element without a layer cannot give. The type test makes the cast below valid.
    if (element == nullptr || element->type != LAYER_ELEMENT_TILEMAP || (needLayer && element->layer == nullptr)) {
        if (missLine != nullptr) dbg_csol->Output("%s", missLine);
        return nullptr;
    }
    return (CLayerTilemapElement*)element;
}

// Steps shared by the built-ins with a tilemap element id first: preset,
// count (name() - wrong number of arguments), the target room's element,
// which must be a tilemap (and, with needLayer, on a layer); the miss line
// goes to the console when given.
static CLayerTilemapElement* FoundTilemap(RValue* result, int argc, RValue* args, int expected, double preset,
                                          const char* name, const char* missLine, bool needLayer = false)
{
    // The count is settled before FindTilemap reads the first argument, so a call without
    // arguments never touches args.
    if (!Begin(result, argc, expected, preset, name)) return nullptr;
    return FindTilemap(args, missLine, needLayer);
}

// False (after "name() - tilemap element corrupted" and the suffix) without cells.
static bool HasCells(const CLayerTilemapElement* tilemap, const char* name, const char* suffix = "")
{
    // A map created with no cells, for example 0 by 5, is given no cell array by
    // F_LayerTilemapCreate and ends here as well. Every built-in that reads or writes cells has to
    // pass this test first.
    if (tilemap->cells != nullptr) return true;
    char text[160];
    // The suffix is either empty or a line break, so that one routine can give both forms of the
    // message.
    snprintf(text, sizeof text, "%s() - tilemap element corrupted%s", name, suffix);
    Error_Show(text, 0);
    return false;
}

// The tile set, or null after "name() - could not find tileset for this map".
static const CBackground* TilemapTileset(const CLayerTilemapElement* tilemap, const char* name,
                                         const char* suffix = "")
{
    // The map stores only an index, which tilemap_tileset may change to one without a set behind
    // it. The set is therefore looked up anew on each call, and its absence is a runtime error.
    const CBackground* tileset = Background_Get(tilemap->tileset);
    if (tileset != nullptr) return tileset;
    char text[160];
    snprintf(text, sizeof text, "%s() - could not find tileset for this map%s", name, suffix);
    Error_Show(text, 0);
    return nullptr;
}

// Whether the tile data's index is inside the set; else the console line.
static bool IndexInSet(const CBackground* tileset, uint32_t data, const char* name)
{
    // Only the index bits count; flip, mirror and rotate bits are masked away first. With 100
    // tiles, index 99 passes and 100 does not. The comparison is made in signed 64 bits, so a
    // count of zero or less refuses every index.
    if ((int64_t)(data & TILE_INDEX_MASK) < tileset->tileCount) return true;
    dbg_csol->Output("%s() - tile index outside tile set count\n", name);
    return false;
}

// The cell coordinates checked in order, with the console line of the first
// that is outside the map.
static bool CellInMap(const CLayerTilemapElement* tilemap, int cx, int cy, const char* name)
{
    // Only the first problem is named, and x comes before y: cell (-1, -1) gives just the line
    // about x. The upper limits are exclusive, so a map 10 cells wide takes x from 0 to 9.
    const char* problem = cx < 0                  ? "x coordinate smaller than 0"
                          : cx >= tilemap->width  ? "x coordinate larger than tilemap width"
                          : cy < 0                ? "y coordinate smaller than 0"
                          : cy >= tilemap->height ? "y coordinate larger than tilemap height"
                                                  : nullptr;
    if (problem == nullptr) return true;
    dbg_csol->Output("%s() - %s\n", name, problem);
    return false;
}

// The cell under a room position: false outside the map. The cell is always
// inside the map, also where a position rounds onto its far edge.
static bool CellAtPixel(const CLayerTilemapElement* tilemap, const CBackground* tileset, float x, float y, int* cx,
                        int* cy)
{
    // Two things rest on this test: the division by the tile size further down, and the clamps,
    // whose upper bound of width - 1 or height - 1 must not drop below 0.
    if (tileset->tileWidth <= 0 || tileset->tileHeight <= 0 || tilemap->width <= 0 || tilemap->height <= 0) {
        return false;
    }
    // A position in the room is turned into one inside the map by taking off the map's own offset
    // and that of its layer. With the map at 16 on a layer at 8, x = 100 becomes 76, which with
    // 32-pixel tiles is cell 2. The layer must not be null, which needLayer ensures.
    float ox = x - (tilemap->x + tilemap->layer->x), oy = y - (tilemap->y + tilemap->layer->y);
    // The tests are written as "not at least 0" so that a NaN position is refused too. The size is
    // worked out in double, where a large map cannot overflow an int. For 10 tiles of 32 pixels,
    // positions from 0 up to but not including 320 are inside.
    if (!(ox >= 0) || !(oy >= 0) || (double)ox >= (double)tilemap->width * tileset->tileWidth ||
        (double)oy >= (double)tilemap->height * tileset->tileHeight) {
        return false;
    }
    *cx = std::clamp((int)std::floor(ox * (1.0f / (float)tileset->tileWidth)), 0, tilemap->width - 1);
    *cy = std::clamp((int)std::floor(oy * (1.0f / (float)tileset->tileHeight)), 0, tilemap->height - 1);
    return true;
}

// Cells are stored row by row: cell (3, 2) of a map 10 wide is at 3 + 2 * 10 = 23. Nothing is
// checked here, so the coordinates must have passed CellInMap or come from CellAtPixel, and the
// cell array must exist. The reference serves reads and writes alike.
static uint32_t& Cell(CLayerTilemapElement* tilemap, int cx, int cy)
{
    return tilemap->cells[(size_t)cx + (size_t)cy * (size_t)tilemap->width];
}

static void F_LayerTilemapGetId(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    static const LayerMiss miss = {MISSING_CONSOLE, "layer_tilemap_get_id() - specified tilemap not found\n"};
    CLayer* layer = FoundLayer(result, argc, args, 1, -1, "layer_tilemap_get_id", miss);
    // The tilemap is found by the layer's own name, in the same way as the background of a layer,
    // so the script passes only the layer.
    if (layer != nullptr) FindNamedElement(result, layer, layer->name, LAYER_ELEMENT_TILEMAP);
}

static void F_LayerTilemapExists(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    static const LayerMiss miss = {MISSING_CONSOLE, "layer_tilemap_exists() - specified tilemap not found\n"};
    // The console line is for a missing layer only. A layer that does not hold the id answers 0
    // without a message.
    ElementExists(result, argc, args, "layer_tilemap_exists", LAYER_ELEMENT_TILEMAP, miss);
}

static void F_LayerTilemapCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    static const LayerMiss miss = {MISSING_CONSOLE,
                                   "layer_tilemap_create() - could not find specified layer in current room\n"};
    CRoom* room;
    CLayer* layer = FoundLayer(result, argc, args, 6, -1, "layer_tilemap_create", miss, &room);
    if (layer == nullptr) return;
    // The size is read and judged before anything is allocated, so a refused map leaves no element
    // behind.
    int width = TNGetInt32(args, 4), height = TNGetInt32(args, 5);
    // This has to come before the product is formed: -4 by -5 gives 20 cells, which would pass the
    // size limit below.
    if (width < 0 || height < 0) {
        Report("layer_tilemap_create", "width and height must not be negative");
        return;
    }
    // The product is formed in 64 bits. In 32 bits, 65536 by 65536 would wrap round to 0 and slip
    // under the limit.
    int64_t cells = (int64_t)width * (int64_t)height;
    if (cells > TILEMAP_MAX_CELLS) {
        Report("layer_tilemap_create", "tilemap too large");
        return;
    }
    CLayerTilemapElement* element = Layers_NewTilemapElement();
    element->x = TNGetFloat(args, 1);
    element->y = TNGetFloat(args, 2);
    element->tileset = TNGetInt32(args, 3);
    element->width = width;
    element->height = height;
    // The array has exactly as many words as Cell can address and tilemap_clear fills, so width,
    // height and cells have to change together. None of the setters here changes the size of a map
    // afterwards.
    if (cells > 0) element->cells = (uint32_t*)MEMORY_ALLOC((size_t)cells * sizeof(uint32_t));
    AddNewElement(result, room, layer, element);
}

static void F_LayerTilemapDestroy(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RemoveElement(result, argc, args, "layer_tilemap_destroy");
}

// The null in the look-up means that an unknown id writes no console line; the field is just not
// set. The answer is -1 whether or not the map was found.
#define TILEMAP_SETTER(Function, builtin, Read, field)                                                          \
    static void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                       \
    {                                                                                                            \
        CLayerTilemapElement* tilemap = FoundTilemap(result, argc, args, 2, -1, builtin, nullptr);               \
        if (tilemap != nullptr) tilemap->field = Read(args, 1);                                                  \
    }

// Every getter made from this shares the preset -1. For a position that can also be a real value,
// so -1 from tilemap_get_x does not prove that the map is missing.
#define TILEMAP_GETTER(Function, builtin, expression)                                                          \
    static void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                       \
    {                                                                                                            \
        CLayerTilemapElement* tilemap = FoundTilemap(result, argc, args, 1, -1, builtin, nullptr);               \
        if (tilemap != nullptr) RValue_SetReal(result, (double)(expression));                                   \
    }

// A new tile set index is stored unchecked, and the words already in the cells are not compared
// with the new set. A set that does not exist shows up only when a later call needs it.
TILEMAP_SETTER(F_TilemapTileset, "tilemap_tileset", TNGetInt32, tileset)
TILEMAP_SETTER(F_TilemapX, "tilemap_x", TNGetFloat, x)
TILEMAP_SETTER(F_TilemapY, "tilemap_y", TNGetFloat, y)
TILEMAP_GETTER(F_TilemapGetTileset, "tilemap_get_tileset", tilemap->tileset)
TILEMAP_GETTER(F_TilemapGetWidth, "tilemap_get_width", tilemap->width)
TILEMAP_GETTER(F_TilemapGetHeight, "tilemap_get_height", tilemap->height)
TILEMAP_GETTER(F_TilemapGetX, "tilemap_get_x", tilemap->x)
TILEMAP_GETTER(F_TilemapGetY, "tilemap_get_y", tilemap->y)

static void TileSize(RValue* result, int argc, RValue* args, const char* name, bool width)
{
    CLayerTilemapElement* tilemap = FoundTilemap(result, argc, args, 1, -1, name, nullptr);
    // The null is carried through, because TilemapTileset reads the tile set index from the map.
    // An unknown map so ends without a message, while a map without a tile set raises an error.
    const CBackground* tileset = tilemap != nullptr ? TilemapTileset(tilemap, name) : nullptr;
    if (tileset != nullptr) RValue_SetReal(result, width ? tileset->tileWidth : tileset->tileHeight);
}

static void F_TilemapGetTileWidth(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    TileSize(result, argc, args, "tilemap_get_tile_width", true);
}

static void F_TilemapGetTileHeight(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    TileSize(result, argc, args, "tilemap_get_tile_height", false);
}

static void F_TilemapSet(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The count text ends in a line break, which the fixed text in Begin has not, so the count and
    // the element are checked in two steps here.
    if (!BeginWithText(result, argc, 4, -1, "tilemap_set() - wrong number of arguments\n")) return;
    // Cell coordinates do not depend on where the layer lies, so a tilemap without a layer is
    // accepted, unlike in the versions that take a pixel position.
    CLayerTilemapElement* tilemap = FindTilemap(args, "tilemap_set() - couldn't find specified tilemap\n", false);
    if (tilemap == nullptr || !HasCells(tilemap, "tilemap_set", "\n")) return;
    // The whole 32-bit word is kept, flag bits included. A negative number, such as the tile data
    // setters can answer, comes back as the same bits: -1 becomes 0xFFFFFFFF.
    uint32_t data = (uint32_t)TNGetInt32(args, 1);
    int cx = TNGetInt32(args, 2), cy = TNGetInt32(args, 3);
    if (!CellInMap(tilemap, cx, cy, "tilemap_set")) return;
    // A map without a tile set is not an error here, since the set is needed only to check the
    // index; the word is then stored as it is. tilemap_set_at_pixel cannot do that, as it needs
    // the tile size to find the cell.
    const CBackground* tileset = Background_Get(tilemap->tileset);
    if (tileset != nullptr && !IndexInSet(tileset, data, "tilemap_set")) return;
    Cell(tilemap, cx, cy) = data;
}

static void F_TilemapGet(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayerTilemapElement* tilemap =
        FoundTilemap(result, argc, args, 3, -1, "tilemap_get", "tilemap_get() - couldn't find specified tilemap\n");
    if (tilemap == nullptr || !HasCells(tilemap, "tilemap_get")) return;
    int cx = TNGetInt32(args, 1), cy = TNGetInt32(args, 2);
    // Cells are unsigned, so a word whose top bit is set is answered as a positive number,
    // 0x80000000 as 2147483648. The -1 for a failed call can therefore not be mistaken for tile
    // data.
    if (CellInMap(tilemap, cx, cy, "tilemap_get")) RValue_SetReal(result, Cell(tilemap, cx, cy));
}

// The built-ins that find a cell by room position: the element on its layer,
// its cells and tile set, then the cell; false when any is missing.
static bool PixelCell(RValue* result, int argc, RValue* args, int expected, const char* name, const char* suffix,
                      CLayerTilemapElement** found, const CBackground** foundSet, int* cx, int* cy)
{
    // The line is put together before the look-up because FoundTilemap takes a finished text. It
    // is printed only when the map is not found.
    char miss[160];
    snprintf(miss, sizeof miss, "%s() - couldn't find specified tilemap\n", name);
    // The last argument asks for a map that is on a layer, because CellAtPixel reads the layer's
    // offset without testing the pointer.
    CLayerTilemapElement* tilemap = FoundTilemap(result, argc, args, expected, -1, name, miss, true);
    if (tilemap == nullptr || !HasCells(tilemap, name, suffix)) return false;
    const CBackground* tileset = TilemapTileset(tilemap, name, suffix);
    if (tileset == nullptr) return false;
    // The position is always in the last two arguments. With 4 expected they are numbers 2 and 3,
    // after the tile data; with 3 expected they are 1 and 2, right after the map.
    int first = expected - 2;
    float x = TNGetFloat(args, first), y = TNGetFloat(args, first + 1);
    *found = tilemap;
    *foundSet = tileset;
    // A position outside the map returns false without any message, unlike a cell number outside
    // it. The map and the set have been handed out by then, but the cell has not, so callers may
    // use the four values only after true.
    return CellAtPixel(tilemap, tileset, x, y, cx, cy);
}

static void F_TilemapSetAtPixel(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayerTilemapElement* tilemap;
    const CBackground* tileset;
    int cx, cy;
    // The four variables are left unset when this fails, so nothing below may run then. A click
    // beside the map thus changes no cell and answers -1.
    if (!PixelCell(result, argc, args, 4, "tilemap_set_at_pixel", "\n", &tilemap, &tileset, &cx, &cy)) return;
    uint32_t data = (uint32_t)TNGetInt32(args, 1);
    // The tile set is known to exist at this point, so the index is checked on every call. The
    // result stays -1 even when the cell was written.
    if (IndexInSet(tileset, data, "tilemap_set_at_pixel")) Cell(tilemap, cx, cy) = data;
}

static void F_TilemapGetAtPixel(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayerTilemapElement* tilemap;
    const CBackground* tileset;
    int cx, cy;
    // The cell word is unsigned and so never negative, which leaves -1 free to mean that there was
    // no cell at that position.
    if (PixelCell(result, argc, args, 3, "tilemap_get_at_pixel", "", &tilemap, &tileset, &cx, &cy)) {
        RValue_SetReal(result, Cell(tilemap, cx, cy));
    }
}

static void F_TilemapGetCellXAtPixel(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayerTilemapElement* tilemap;
    const CBackground* tileset;
    int cx, cy;
    // Cell numbers start at 0, so -1 clearly says that the position is outside the map or that the
    // map cannot be used.
    if (PixelCell(result, argc, args, 3, "tilemap_get_cell_x_at_pixel", "", &tilemap, &tileset, &cx, &cy)) {
        RValue_SetReal(result, cx);
    }
}

static void F_TilemapGetCellYAtPixel(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayerTilemapElement* tilemap;
    const CBackground* tileset;
    int cx, cy;
    // This runs the same search as the x version and keeps the other coordinate. A script that
    // asks for both makes the full look-up twice.
    if (PixelCell(result, argc, args, 3, "tilemap_get_cell_y_at_pixel", "", &tilemap, &tileset, &cx, &cy)) {
        RValue_SetReal(result, cy);
    }
}

static void F_TilemapClear(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayerTilemapElement* tilemap = FoundTilemap(result, argc, args, 2, -1, "tilemap_clear", nullptr);
    if (tilemap == nullptr || !HasCells(tilemap, "tilemap_clear")) return;
    // The word goes into the cells as given: the index is not compared with the tile set, and a
    // map without a set can be cleared too.
    uint32_t data = (uint32_t)TNGetInt32(args, 1);
    // The end is reckoned from the same width and height that sized the array, in size_t, so the
    // fill covers each cell once and stops at the end of the allocation.
    std::fill(tilemap->cells, tilemap->cells + (size_t)tilemap->width * (size_t)tilemap->height, data);
}

// Does the checks of tilemap_draw and hands the map back for drawing; null means that there is
// nothing to draw and that the message is out. It reads only the first of the three arguments and
// leaves the other two to the caller. The map still belongs to its room.
const CLayerTilemapElement* Layer_TilemapToDraw(RValue* result, int argc, RValue* args)
{
    CLayerTilemapElement* tilemap =
        FoundTilemap(result, argc, args, 3, -1, "tilemap_draw", "tilemap_draw() - couldn't find specified tilemap\n");
    if (tilemap == nullptr || !HasCells(tilemap, "tilemap_draw")) return nullptr;
    return tilemap;
}

// Does the checks of draw_tile: the first argument is the tile set, the second the tile data, and
// the other three are left to the caller. No room or layer is involved, so the target room has no
// effect.
const CBackground* Layer_TileSetToDraw(RValue* result, int argc, RValue* args)
{
    if (!Begin(result, argc, 5, -1, "draw_tile")) return nullptr;
    const CBackground* tileset = Background_Get(TNGetInt32(args, 0));
    if (tileset == nullptr) {
        dbg_csol->Output("draw_tile() - couldn't find specified tilemap\n");
        return nullptr;
    }
    // The index bits alone are checked, so tile data with flip, mirror or rotate set passes as
    // long as its index is in the set.
    if (!IndexInSet(tileset, (uint32_t)TNGetInt32(args, 1), "draw_tile")) return nullptr;
    return tileset;
}

static void F_TilemapSetGlobalMask(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    // This mask is a single value outside any map, so a right argument count is the only
    // condition. It is kept apart from the mask of each map that tilemap_set_mask writes.
    if (Begin(result, argc, 1, -1, "tilemap_set_global_mask")) Tilemap_GlobalMask = TNGetUint32(args, 0);
}

static void F_TilemapGetGlobalMask(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    // The answer is the stored word as it is. Since -1 is given only for a wrong count, it cannot
    // be confused with a mask, which is read as an unsigned number.
    if (Begin(result, argc, 0, -1, "tilemap_get_global_mask")) RValue_SetReal(result, Tilemap_GlobalMask);
}

static void F_TilemapSetMask(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayerTilemapElement* tilemap = FoundTilemap(result, argc, args, 2, -1, "tilemap_set_mask",
                                                 "tilemap_set_mask() - couldn't find specified tilemap\n");
    // Only the mask of this map changes; the cell words stay as they are, so tilemap_get still
    // answers them in full.
    if (tilemap != nullptr) tilemap->mask = TNGetUint32(args, 1);
}

static void F_TilemapGetMask(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayerTilemapElement* tilemap = FoundTilemap(result, argc, args, 1, -1, "tilemap_get_mask",
                                                 "tilemap_get_mask() - couldn't find specified tilemap\n");
    if (tilemap != nullptr) RValue_SetReal(result, tilemap->mask);
}

static void F_TilemapGetFrame(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayerTilemapElement* tilemap = FoundTilemap(result, argc, args, 1, -1, "tilemap_get_frame",
                                                 "tilemap_get_frame() - couldn't find specified tilemap\n");
    // None of the built-ins here writes the frame, so a script can read it but not set it.
    if (tilemap != nullptr) RValue_SetReal(result, tilemap->frame);
}

// Tile data words: the setters answer a signed word, the getters 1 or 0 or
// the index.
#define TILE_DATA_SETTER(Function, builtin, bit)                                                                \
    static void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                       \
    {                                                                                                            \
        if (!Begin(result, argc, 2, -1, builtin)) return;                                                        \
        uint32_t data = (uint32_t)TNGetInt32(args, 0);                                                           \
        data = TNGetFloat(args, 1) > 0.5f ? data | (bit) : data & ~(bit);                                        \
        RValue_SetReal(result, (int32_t)data);                                                                   \
    }

// These getters work on the number in the argument alone and touch no map, so they suit data from
// tilemap_get as well as data a script has put together. countName is used only in the error about
// the count and is not the name under which the function is registered.
#define TILE_DATA_GETTER(Function, countName, expression)                                                      \
    static void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                       \
    {                                                                                                            \
        if (!Begin(result, argc, 1, -1, countName)) return;                                                      \
        uint32_t data = (uint32_t)TNGetInt32(args, 0);                                                           \
        RValue_SetReal(result, (double)(expression));                                                           \
    }

// A second argument above 0.5 sets the bit and anything else clears it: 1 sets, while 0.5, 0 and
// negative numbers clear. The other bits stay. The answer is signed, so a word with its top bit
// set comes out negative, and TNGetInt32 takes it back in that form.
TILE_DATA_SETTER(F_TileSetFlip, "tile_set_flip", TILE_FLIP)
TILE_DATA_SETTER(F_TileSetMirror, "tile_set_mirror", TILE_MIRROR)
TILE_DATA_SETTER(F_TileSetRotate, "tile_set_rotate", TILE_ROTATE)
TILE_DATA_GETTER(F_TileGetEmpty, "tilemap_tile_get_empty", (data & TILE_INDEX_MASK) == 0 ? 1 : 0)
TILE_DATA_GETTER(F_TileGetIndex, "tilemap_tile_get_index", data & TILE_INDEX_MASK)
TILE_DATA_GETTER(F_TileGetFlip, "tilemap_tile_get_flip", (data & TILE_FLIP) != 0 ? 1 : 0)
TILE_DATA_GETTER(F_TileGetMirror, "tilemap_tile_get_mirror", (data & TILE_MIRROR) != 0 ? 1 : 0)
TILE_DATA_GETTER(F_TileGetRotate, "tilemap_tile_get_rotate", (data & TILE_ROTATE) != 0 ? 1 : 0)

static void F_TileSetEmpty(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 1, -1, "tile_set_empty")) return;
    // Index 0 is the empty tile, which is also what tile_get_empty tests for. Only the index bits
    // are cleared, so flip, mirror and rotate stay in the word and still apply when an index is
    // set again.
    RValue_SetReal(result, (int32_t)((uint32_t)TNGetInt32(args, 0) & ~TILE_INDEX_MASK));
}

static void F_TileSetIndex(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!Begin(result, argc, 2, -1, "tile_set_index")) return;
    uint32_t data = (uint32_t)TNGetInt32(args, 0), index = (uint32_t)TNGetInt32(args, 1);
    RValue_SetReal(result, (int32_t)((data & ~TILE_INDEX_MASK) | index));
}

// ---- Target room, enumeration, element moves, forced depth ----

static void F_LayerSetTargetRoom(RValue*, CInstance*, CInstance*, int argc, RValue* args)
{
    // The number is stored without checking that the room exists; LayerRoom does that on every use
    // and falls back to the current room. The target stays in force for all later calls that go
    // through LayerRoom until it is changed or reset.
    if (argc >= 1) Layer_TargetRoom = TNGetInt32(args, 0);
}

static void F_LayerGetTargetRoom(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // This answers the stored number, -1 for none, even when that room does not exist and the
    // built-ins are really working on the current room.
    RValue_SetReal(result, Layer_TargetRoom);
}

// -1 is the value that LayerRoom tests for, so setting the target room to -1 has the same effect
// as this call.
static void F_LayerResetTargetRoom(RValue*, CInstance*, CInstance*, int, RValue*) { Layer_TargetRoom = -1; }

static void F_LayerGetAll(RValue* result, CInstance*, CInstance*, int argc, RValue*)
{
    if (!BeginWithText(result, argc, 0, -1, "layer_get_all() - doesn't take any arguments")) return;
    CRoom* room = LayerRoom();
    // Without a room the answer stays -1 and is not an empty array, so a script can tell the two
    // apart.
    if (room == nullptr) return;
    std::vector<double> ids;
    for (CLayer* layer = room->layerHead; layer != nullptr; layer = layer->next) {
        // Dynamic layers are left out, so the array can be shorter than the room's list of layers.
        // The order is that of the list.
        if (!layer->dynamic) ids.push_back(layer->id);
    }
    // When nothing was listed, the count is 0 and data() may be null, so the pointer has no
    // meaning without the count.
    RValue_SetRealArray(result, (int)ids.size(), ids.data());
}

static void F_LayerGetAllElements(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!BeginWithText(result, argc, 1, -1, "layer_get_all_elements() - takes one argument")) return;
    // FoundLayer is not used because this built-in has its own text for a wrong count. A name or
    // an id is accepted all the same.
    CLayer* layer = LayerArgument(LayerRoom(), args, 0);
    if (layer == nullptr) {
        dbg_csol->Output("layer_get_all_elements() - can't find specified layer\n");
        return;
    }
    std::vector<double> ids;
    // Elements of all kinds are listed in the order of the layer's list. layer_get_element_type
    // tells a script what each id stands for.
    for (CLayerElement* e = layer->elementHead; e != nullptr; e = e->next) ids.push_back(e->id);
    RValue_SetRealArray(result, (int)ids.size(), ids.data());
}

static void F_LayerGetName(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!BeginWithText(result, argc, 1, -1, "layer_get_name() - takes a layer name or ID")) return;
    CLayer* layer = LayerArgument(LayerRoom(), args, 0);
    if (layer == nullptr) {
        dbg_csol->Output("layer_get_name() - can't find specified layer\n");
        return;
    }
    // A layer without a name answers an empty text, while a missing layer leaves the number -1, so
    // the kind of the result tells the two cases apart.
    RValue_SetString(result, layer->name != nullptr ? layer->name : "");
}

static void F_LayerDepth(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!BeginWithText(result, argc, 2, -1, "layer_depth() - wrong number of parameters")) return;
    CRoom* room = LayerRoom();
    CLayer* layer = LayerArgument(room, args, 0);
    if (layer == nullptr) {
        dbg_csol->Output("layer_depth() - can't find specified layer\n");
        return;
    }
    int depth = TNGetInt32(args, 1);
    // With an unchanged depth there is nothing to reorder, and the instances are not put on the
    // change list for nothing.
    if (layer->depth == depth) return;
    // The layer has to be moved in the room it was found in, so the room from the look-up is
    // passed along. The walk that follows then brings the instances to the new depth.
    Layers_SetLayerDepth(room, layer, depth, false);
    for (CLayerElement* e = layer->elementHead; e != nullptr; e = e->next) {
        if (e->type != LAYER_ELEMENT_INSTANCE) continue;
        CInstance* instance = ((CLayerInstanceElement*)e)->instance;
        // An element made by layer_add_instance for another room holds only an id, and its
        // instance pointer can still be null. There is no instance depth to update then.
        if (instance == nullptr) continue;
        // Each instance carries its own depth as a float, which has to follow that of its layer.
        // Elements of other kinds were skipped above.
        instance->depth = (float)depth;
        // Writing the field alone would tell nobody about the change, so the instance is also put
        // on the list of depth changes.
        InstanceChangeList_Add(&DepthChangeList, instance);
    }
}

// The element of the id in the first argument for the element queries, with
// their console lines; null when not found.
static CLayerElement* QueriedElement(RValue* result, int argc, RValue* args, const char* name)
{
    // The text for a wrong count is built from the name, as BeginWithText expects a finished one.
    // It is put together on each call, even when the count is right.
    char text[160];
    snprintf(text, sizeof text, "%s() - takes a single parameter", name);
    if (!BeginWithText(result, argc, 1, -1, text)) return nullptr;
    CRoom* room = LayerRoom();
    // Unlike most built-ins here, the element queries test for a missing room themselves, so that
    // it gets its own console line and is not reported as a missing element.
    if (room == nullptr) {
        dbg_csol->Output("%s() - room is invalid\n", name);
        return nullptr;
    }
    CLayerElement* element = Layers_FindElement(room, TNGetInt32(args, 0));
    if (element == nullptr) dbg_csol->Output("%s() - can't find specified element\n", name);
    // On null a message has been given and the result is still -1, so the callers simply return.
    return element;
}

static void F_LayerGetElementLayer(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayerElement* element = QueriedElement(result, argc, args, "layer_get_element_layer");
    if (element == nullptr) return;
    // An element can be found by id without being linked to a layer, so the link is tested before
    // the layer's id is read through it.
    if (element->layer == nullptr) {
        dbg_csol->Output("layer_get_element_layer() - element is not on a valid layer\n");
        return;
    }
    RValue_SetReal(result, element->layer->id);
}

static void F_LayerGetElementType(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayerElement* element = QueriedElement(result, argc, args, "layer_get_element_type");
    // The answer is the number of the LAYER_ELEMENT_ constant that the other built-ins compare
    // with. Any kind of element is accepted.
    if (element != nullptr) RValue_SetReal(result, element->type);
}

static void F_LayerElementMove(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!BeginWithText(result, argc, 2, -1, "layer_element_move() - takes two parameters")) return;
    CRoom* room = LayerRoom();
    if (room == nullptr) {
        dbg_csol->Output("layer_element_move() - room is invalid\n");
        return;
    }
    // Element and target layer are both looked up in the same room, so an element cannot be moved
    // to a layer of another room by this call.
    CLayerElement* element = Layers_FindElement(room, TNGetInt32(args, 0));
    if (element == nullptr) {
        dbg_csol->Output("layer_element_move() - can't find specified element\n");
        return;
    }
    // The target is taken as an id only; a layer name, which LayerArgument would accept, is not
    // looked up here.
    CLayer* target = Layers_FindLayer(room, TNGetInt32(args, 1));
    if (target == nullptr) {
        dbg_csol->Output("layer_element_move() - can't find target layer\n");
        return;
    }
    // The move comes last, after both ends were found, so a failed call leaves the element where
    // it was. The result is -1 even after a move.
    Layers_MoveElement(element, target);
}

static void F_LayerForceDrawDepth(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc != 2) {
        Report("layer_force_draw_depth", "takes two parameters");
        return;
    }
    // The switch and the depth are always written together. Turning the forcing off with the
    // arguments 0 and 50 still stores 50, which layer_get_forced_depth then answers.
    Layer_ForceDrawDepth = TNGetBool(args, 0) ? 1 : 0;
    Layer_ForcedDepth = TNGetInt32(args, 1);
}

static void F_LayerIsDrawDepthForced(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // The stored flag is brought to exactly 1 or 0 for the script.
    RValue_SetReal(result, Layer_ForceDrawDepth ? 1 : 0);
}

static void F_LayerGetForcedDepth(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // The stored depth is answered even while forcing is off, so a script has to ask
    // layer_is_draw_depth_forced as well to know whether it applies.
    RValue_SetReal(result, Layer_ForcedDepth);
}

// ---- Tile elements ----

static void F_LayerTileExists(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(result, 0);
    // Two forms are accepted, so Begin with its single expected count does not fit: an element id
    // alone, or a layer followed by an element id.
    if (argc < 1 || argc > 2) {
        Report("layer_tile_exists", "takes one or two parameters");
        return;
    }
    CRoom* room = LayerRoom();
    if (argc == 1) {
        if (Layers_FindElement(room, TNGetInt32(args, 0)) != nullptr) RValue_SetReal(result, 1);
        return;
    }
    // In the two-argument form the first argument is a layer name or id, and the element id moves
    // to the second place.
    CLayer* layer = LayerArgument(room, args, 0);
    if (layer == nullptr) return;
    int id = TNGetInt32(args, 1);
    for (CLayerElement* e = layer->elementHead; e != nullptr; e = e->next) {
        if (e->id != id) continue;
        // The first element with the id settles the answer. It has to be a tile, otherwise the 0
        // from the start stays.
        if (e->type == LAYER_ELEMENT_TILE) RValue_SetReal(result, 1);
        return;
    }
}

static void F_LayerTileCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    static const LayerMiss miss = {MISSING_CONSOLE,
                                   "layer_tile_create() - could not find specified layer in current room\n"};
    CRoom* room;
    CLayer* layer = FoundLayer(result, argc, args, 8, -1, "layer_tile_create", miss, &room);
    if (layer == nullptr) return;
    // As with the other create built-ins, the element is made only once the layer is known, so a
    // missing layer leaves nothing to release.
    CLayerTileElement* element = Layers_NewTileElement();
    element->x = TNGetFloat(args, 1);
    element->y = TNGetFloat(args, 2);
    element->spriteIndex = TNGetInt32(args, 3);
    // Arguments 4 to 7 give the region as left, top, width and height. They land in the same
    // fields that layer_tile_region can replace later and are not compared with the size of the
    // sprite.
    element->left = TNGetInt32(args, 4);
    element->top = TNGetInt32(args, 5);
    element->width = TNGetInt32(args, 6);
    element->height = TNGetInt32(args, 7);
    element->visible = 1;
    AddNewElement(result, room, layer, element);
}

static void F_LayerTileDestroy(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    RemoveElement(result, argc, args, "layer_tile_destroy");
}

// The tile element of the id in the first argument: preset, count (the name
// as given, quoted for most), then the element; null when it is not a tile.
static CLayerTileElement* FoundTile(RValue* result, int argc, RValue* args, int expected, double preset,
                                    const char* name)
{
    // The preset also covers a wrong count here, unlike in FoundElement. Without arguments,
    // layer_tile_get_xscale answers 1, where layer_sprite_get_xscale answers -1.
    if (!Begin(result, argc, expected, preset, name)) return nullptr;
    CLayerElement* element = Layers_FindElement(LayerRoom(), TNGetInt32(args, 0));
    return element != nullptr && element->type == LAYER_ELEMENT_TILE ? (CLayerTileElement*)element : nullptr;
}

// A float as a colour word: truncated, wrapping like a 64-bit integer.
static int32_t BlendWord(float value)
{
    // Converting a float that does not fit into 64 bits is undefined in C++, so such values give
    // 0. The limits lie just inside 2 to the power of 63, about 9.22e18. NaN fails both
    // comparisons and gives 0 as well.
    if (!(value > -9.2e18f && value < 9.2e18f)) return 0;
    // The value is cut to a whole number in 64 bits first, and then only its low 32 bits are kept.
    // 4278190080, or 0xFF000000, does not fit a signed 32-bit word and is stored as -16777216 with
    // the same bits.
    return (int32_t)(uint32_t)(int64_t)value;
}

// Anything but zero counts as visible, so 0.2 and -1 both give 1. The field then holds only 0 or
// 1.
static uint8_t VisibleFlag(float value) { return value != 0.0f ? 1 : 0; }

// Read is a whole expression over args here, not the name of a reader as in the other setter
// macros. That lets the blend and visible setters pass the value through BlendWord and VisibleFlag
// on its way in.
#define TILE_ELEMENT_SETTER(Function, builtin, Read, field)                                                     \
    static void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                       \
    {                                                                                                            \
        CLayerTileElement* tile = FoundTile(result, argc, args, 2, -1, builtin);                                 \
        if (tile != nullptr) tile->field = Read;                                                                 \
    }

// The blend getter casts to uint32_t in its expression, which undoes the sign that BlendWord may
// leave: a stored -16777216 is read back as 4278190080.
#define TILE_ELEMENT_GETTER(Function, builtin, preset, expression)                                              \
    static void Function(RValue* result, CInstance*, CInstance*, int argc, RValue* args)                       \
    {                                                                                                            \
        CLayerTileElement* tile = FoundTile(result, argc, args, 1, preset, builtin);                             \
        if (tile != nullptr) RValue_SetReal(result, (double)(expression));                                      \
    }

// The names carry their own quotation marks, which become part of the error text: "layer_tile_x"()
// - wrong number of arguments. They play no part in the registration, which takes its names from
// the table below.
TILE_ELEMENT_SETTER(F_LayerTileChange, "\"layer_tile_change\"", TNGetInt32(args, 1), spriteIndex)
TILE_ELEMENT_SETTER(F_LayerTileXScale, "\"layer_tile_xscale\"", TNGetFloat(args, 1), xscale)
TILE_ELEMENT_SETTER(F_LayerTileYScale, "\"layer_tile_yscale\"", TNGetFloat(args, 1), yscale)
TILE_ELEMENT_SETTER(F_LayerTileBlend, "\"layer_tile_blend\"", BlendWord(TNGetFloat(args, 1)), blend)
TILE_ELEMENT_SETTER(F_LayerTileAlpha, "\"layer_tile_alpha\"", TNGetFloat(args, 1), alpha)
TILE_ELEMENT_SETTER(F_LayerTileX, "\"layer_tile_x\"", TNGetFloat(args, 1), x)
TILE_ELEMENT_SETTER(F_LayerTileY, "\"layer_tile_y\"", TNGetFloat(args, 1), y)
TILE_ELEMENT_SETTER(F_LayerTileVisible, "\"layer_tile_visible\"", VisibleFlag(TNGetFloat(args, 1)), visible)

TILE_ELEMENT_GETTER(F_LayerTileGetSprite, "\"layer_tile_get_sprite\"", -1, tile->spriteIndex)
TILE_ELEMENT_GETTER(F_LayerTileGetXScale, "\"layer_tile_get_xscale\"", 1, tile->xscale)
TILE_ELEMENT_GETTER(F_LayerTileGetYScale, "\"layer_tile_get_yscale\"", 1, tile->yscale)
TILE_ELEMENT_GETTER(F_LayerTileGetBlend, "\"layer_tile_get_blend\"", 0, (uint32_t)tile->blend)
TILE_ELEMENT_GETTER(F_LayerTileGetAlpha, "\"layer_tile_get_alpha\"", 0, tile->alpha)
TILE_ELEMENT_GETTER(F_LayerTileGetX, "\"layer_tile_get_x\"", 0, tile->x)
TILE_ELEMENT_GETTER(F_LayerTileGetY, "\"layer_tile_get_y\"", 0, tile->y)
TILE_ELEMENT_GETTER(F_LayerTileGetVisible, "\"layer_tile_get_visible\"", 0, tile->visible ? 1 : 0)

static void F_LayerTileRegion(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayerTileElement* tile = FoundTile(result, argc, args, 5, -1, "layer_tile_region");
    if (tile == nullptr) return;
    // All four values are replaced together, without a check against the sprite's size. To change
    // one of them, a script has to pass the other three again.
    tile->left = TNGetInt32(args, 1);
    tile->top = TNGetInt32(args, 2);
    tile->width = TNGetInt32(args, 3);
    tile->height = TNGetInt32(args, 4);
}

static void F_LayerTileGetRegion(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    CLayerTileElement* tile = FoundTile(result, argc, args, 1, -1, "layer_tile_get_region");
    if (tile == nullptr) return;
    // The order is that of the arguments of layer_tile_region, so a script can read a region,
    // change one entry and hand the values back. A missing tile leaves the number -1 and gives no
    // array.
    const double region[4] = {(double)tile->left, (double)tile->top, (double)tile->width, (double)tile->height};
    RValue_SetRealArray(result, 4, region);
}

// ---- Registration ----

struct LayerBuiltin {
    // This is the name under which the function is registered for scripts. It may differ from the
    // one the function puts into its error texts.
    const char* name;
    BuiltinFunctionProc function;
    // The functions test the real count themselves. For layer_create and layer_tile_exists, which
    // also accept a single argument, this is the larger count, 2.
    int argumentCount;
};

// A built-in can be called by name only if it has a row here, so a new function made with one of
// the macros above also needs an entry. The count should agree with the one the function checks,
// or calls would be announced with one count and refused for another.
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

    {"layer_tilemap_get_id", F_LayerTilemapGetId, 1},
    {"layer_tilemap_exists", F_LayerTilemapExists, 2},
    {"layer_tilemap_create", F_LayerTilemapCreate, 6},
    {"layer_tilemap_destroy", F_LayerTilemapDestroy, 1},
    {"tilemap_tileset", F_TilemapTileset, 2},
    {"tilemap_x", F_TilemapX, 2},
    {"tilemap_y", F_TilemapY, 2},
    {"tilemap_set", F_TilemapSet, 4},
    {"tilemap_set_at_pixel", F_TilemapSetAtPixel, 4},
    {"tilemap_get_tileset", F_TilemapGetTileset, 1},
    {"tilemap_get_tile_width", F_TilemapGetTileWidth, 1},
    {"tilemap_get_tile_height", F_TilemapGetTileHeight, 1},
    {"tilemap_get_width", F_TilemapGetWidth, 1},
    {"tilemap_get_height", F_TilemapGetHeight, 1},
    {"tilemap_get_x", F_TilemapGetX, 1},
    {"tilemap_get_y", F_TilemapGetY, 1},
    {"tilemap_get", F_TilemapGet, 3},
    {"tilemap_get_at_pixel", F_TilemapGetAtPixel, 3},
    {"tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel, 3},
    {"tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel, 3},
    {"tilemap_clear", F_TilemapClear, 2},
    {"tilemap_draw", F_TilemapDraw, 3},
    {"draw_tile", F_DrawTile, 5},
    {"tilemap_set_global_mask", F_TilemapSetGlobalMask, 1},
    {"tilemap_get_global_mask", F_TilemapGetGlobalMask, 0},
    {"tilemap_set_mask", F_TilemapSetMask, 2},
    {"tilemap_get_mask", F_TilemapGetMask, 1},
    {"tilemap_get_frame", F_TilemapGetFrame, 1},
    {"tile_set_empty", F_TileSetEmpty, 1},
    {"tile_set_index", F_TileSetIndex, 2},
    {"tile_set_flip", F_TileSetFlip, 2},
    {"tile_set_mirror", F_TileSetMirror, 2},
    {"tile_set_rotate", F_TileSetRotate, 2},
    {"tile_get_empty", F_TileGetEmpty, 1},
    {"tile_get_index", F_TileGetIndex, 1},
    {"tile_get_flip", F_TileGetFlip, 1},
    {"tile_get_mirror", F_TileGetMirror, 1},
    {"tile_get_rotate", F_TileGetRotate, 1},

    {"layer_set_target_room", F_LayerSetTargetRoom, 1},
    {"layer_get_target_room", F_LayerGetTargetRoom, 0},
    {"layer_reset_target_room", F_LayerResetTargetRoom, 0},
    {"layer_get_all", F_LayerGetAll, 0},
    {"layer_get_all_elements", F_LayerGetAllElements, 1},
    {"layer_get_name", F_LayerGetName, 1},
    {"layer_depth", F_LayerDepth, 2},
    {"layer_get_element_layer", F_LayerGetElementLayer, 1},
    {"layer_get_element_type", F_LayerGetElementType, 1},
    {"layer_element_move", F_LayerElementMove, 2},
    {"layer_force_draw_depth", F_LayerForceDrawDepth, 2},
    {"layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0},
    {"layer_get_forced_depth", F_LayerGetForcedDepth, 0},
    {"layer_tile_exists", F_LayerTileExists, 2},
    {"layer_tile_create", F_LayerTileCreate, 8},
    {"layer_tile_destroy", F_LayerTileDestroy, 1},
    {"layer_tile_change", F_LayerTileChange, 2},
    {"layer_tile_xscale", F_LayerTileXScale, 2},
    {"layer_tile_yscale", F_LayerTileYScale, 2},
    {"layer_tile_blend", F_LayerTileBlend, 2},
    {"layer_tile_alpha", F_LayerTileAlpha, 2},
    {"layer_tile_x", F_LayerTileX, 2},
    {"layer_tile_y", F_LayerTileY, 2},
    {"layer_tile_region", F_LayerTileRegion, 5},
    {"layer_tile_visible", F_LayerTileVisible, 2},
    {"layer_tile_get_sprite", F_LayerTileGetSprite, 1},
    {"layer_tile_get_xscale", F_LayerTileGetXScale, 1},
    {"layer_tile_get_yscale", F_LayerTileGetYScale, 1},
    {"layer_tile_get_blend", F_LayerTileGetBlend, 1},
    {"layer_tile_get_alpha", F_LayerTileGetAlpha, 1},
    {"layer_tile_get_x", F_LayerTileGetX, 1},
    {"layer_tile_get_y", F_LayerTileGetY, 1},
    {"layer_tile_get_visible", F_LayerTileGetVisible, 1},
    {"layer_tile_get_region", F_LayerTileGetRegion, 1},
};

// Has to run before anything looks these built-ins up by name. It reads only the constant table
// and keeps no record of having run, so a second call would pass every row to Code_Function_Add
// again.
void InitLayerFunctions()
{
    for (const LayerBuiltin& builtin : LAYER_BUILTINS) {
        // The names are string literals and the table is static, so the pointers passed here stay
        // valid for the whole run.
        Code_Function_Add(builtin.name, builtin.function, builtin.argumentCount, 0);
    }
}
