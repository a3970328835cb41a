// Room drawing: one frame of the current room. DrawRoom prepares the
// application surface, runs the pre-draw events over the whole window,
// draws the room into the application surface once per visible view (or
// once for the whole room), runs the post-draw events, stretches or
// letterboxes the application surface onto the screen, then runs the GUI
// events and draws the cursor sprite. DrawTheRoom draws one view: the clear
// to the room colour, the draw-begin events, the layers from the deepest
// (rooms with layers) or the legacy backgrounds, the instances and particle
// systems merged by depth and the foregrounds, then the draw-end events.
// Between frames the step scrolls the layers and the legacy backgrounds.
// A greater depth is further back and is drawn first. Game thread only.
#pragma once

#include <cstdint>

struct CRoom;
struct CLayer;
struct CLayerBackgroundElement;
struct CInstance;

// Event subtypes of the draw event type.
enum DrawEventSubtype {
    DRAW_EVENT_DRAW = 0,
    DRAW_EVENT_GUI = 64,
    DRAW_EVENT_BEGIN = 72,
    DRAW_EVENT_END = 73,
    DRAW_EVENT_GUI_BEGIN = 74,
    DRAW_EVENT_GUI_END = 75,
    DRAW_EVENT_PRE = 76,
    DRAW_EVENT_POST = 77,
};

void DrawRoom();
// rect: left, top, right, bottom in room coordinates; it becomes the room
// rectangle.
void DrawTheRoom(const int32_t rect[4]);

// Every drawable instance whose object has the event performs it (on the
// layers from the deepest when the room has layers, each layer's scripts
// and shader around its instances).
void Room_PerformDrawEvent(const int32_t rect[4], int type, int subtype);
// The same; with clear, the target is cleared to the window colour right
// before the first event that runs. True when any event ran.
bool Room_PerformDrawEventWithClear(const int32_t rect[4], int type, int subtype, bool clear);
// A layer's begin or end script (-1: nothing) with self the layer-script
// instance, or the global object in script-object mode.
void Room_RunLayerScript(int layerId, int script, int type, int subtype);

void Room_DrawLayers(const int32_t rect[4]);
void Room_DrawInstancesParticles(const int32_t rect[4]);
// Instances, particle systems and the running legacy tiles (kept in
// descending depth) merged by depth: at equal depth the instance, then the
// particle systems, then the tile.
void Room_DrawInstancesParticlesTiles(const int32_t rect[4]);
void Room_DrawInstances(const int32_t rect[4]);
void Room_DrawBackgroundElement(const int32_t rect[4], const CLayer* layer, const CLayerBackgroundElement* element);
// An instance's own draw event, else its sprite at its place.
void Room_DrawInstance(CInstance* instance);

// The surface stretched into (x, y, w, h), with keepAspect centred at its
// own aspect ratio; with resetStates the GPU states that would change the
// copy are off meanwhile.
void Room_DrawApplicationSurface(int surface, int x, int y, int w, int h, bool keepAspect, bool resetStates);

