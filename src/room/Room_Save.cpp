// A running room's record in saved games: settings, backgrounds, views, the
// running legacy tiles and both instance lists. Layers, cameras, the physics
// world, stored records and the creation code object are not saved. Loading
// fills a fresh room that nothing else sees yet: its instances stay out of
// the object lists and the id map until the caller takes the room up.
#include "room/Room.h"

#include <initializer_list>

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "world/CInstance.h"
#include "world/SavedGameStream.h"

// The smallest record in the stream: one field.
static const int SAVED_FIELD_MIN_BYTES = 4;

// The count goes first because ReadInstances makes exactly that many instances, so it must equal
// the length of the list.
static void WriteInstances(SaveWriter& out, CInstance* head, int count)
{
    out.S32(count);
    for (CInstance* instance = head; instance != nullptr; instance = instance->next) instance->Serialise(out.buffer);
}

// The stream carries no field names or tags: DeSerialise must read the same fields in the same
// order and with the same types, so a change here needs its twin there.
void CRoom::Serialise(IBuffer* buffer)
{
    if (physicsWorld != nullptr) Error_Show("ERROR: game_save unavailable for rooms using physics", 1);
    SaveWriter out{buffer};
    out.Text(caption);
    out.S32(width);
    out.S32(height);
    out.S32(speed);
    out.Flag(persistent);
    out.U32(colour);
    out.Flag(showColour);
    out.Text(creationCodeName);
    // No count is written for backgrounds or views; both sides walk the room's own arrays.
    for (const CRoomBackground* b : backgrounds) {
        out.S32(b->visible);
        out.S32(b->foreground);
        out.S32(b->index);
        out.F32(b->x);
        out.F32(b->y);
        out.S32(b->htiled);
        out.S32(b->vtiled);
        out.F32(b->hspeed);
        out.F32(b->vspeed);
        out.F32(b->xscale);
        out.F32(b->yscale);
        // The cast only reinterprets the bits: 0xFFFFFFFF is written as -1 and cast back to the
        // same value on loading.
        out.S32((int32_t)b->blend);
        out.F32(b->alpha);
    }
    out.Flag(viewsEnabled);
    for (const CRoomView* v : views) {
        out.S32(v->visible);
        // The view rectangle is held as floats but saved whole, with the fraction cut off: 12.75
        // is saved as 12 and loads as 12.0.
        for (float value : {v->xview, v->yview, v->wview, v->hview}) out.S32((int32_t)value);
        for (int32_t value : {v->xport, v->yport, v->wport, v->hport}) out.S32(value);
        out.F32(v->angle);
        for (int32_t value : {v->hborder, v->vborder, v->hspeed, v->vspeed, v->object, v->surfaceId}) out.S32(value);
    }
    out.S32(tileCount);
    for (int i = 0; i < tileCount; i++) {
        const RoomTile& t = tiles[i];
        out.F32(t.x);
        out.F32(t.y);
        for (int32_t value : {t.background, t.left, t.top, t.width, t.height}) out.S32(value);
        out.F32(t.depth);
        out.S32(t.id);
        out.F32(t.xscale);
        out.F32(t.yscale);
        out.S32((int32_t)t.blend);
        out.F32(t.alpha);
        out.Flag(t.visible);
    }
    // Active before inactive, the order in which DeSerialise reads them; nothing in the stream
    // tells the two lists apart.
    WriteInstances(out, activeHead, activeCount);
    WriteInstances(out, inactiveHead, inactiveCount);
}

// count instances, each a new instance filled from its record; active ones
// join the active list by depth, inactive ones the inactive list's tail.
static bool ReadInstances(SaveReader& in, CRoom* room, bool active)
{
    int32_t count = in.Count(SAVED_FIELD_MIN_BYTES);
    if (!in.ok) return false;
    for (int32_t i = 0; i < count; i++) {
        auto* instance = new CInstance(0, 0, 0, 0, false);
        if (!instance->DeSerialise(in.buffer, false)) {
            // This instance is on no list yet, so it has to be deleted here. Those read before it
            // are already on the room's lists and stay there.
            delete instance;
            return false;
        }
        if (active) {
            // Inserted only after its record is read, because its place in the list depends on the
            // depth that the record brings.
            room->InsertActive(instance);
        } else {
            // Appending in stream order keeps the saved order of the inactive list.
            room->AppendInactive(instance);
        }
    }
    return true;
}

// A false return can leave the room partly filled, with its settings and some instances already
// replaced or added, so the caller should not take such a room up.
bool CRoom::DeSerialise(IBuffer* buffer)
{
    SaveReader in{buffer};
    MEMORY_FREE(caption);
    caption = in.Text();
    width = in.S32();
    height = in.S32();
    speed = in.S32();
    persistent = in.Flag();
    colour = in.U32();
    showColour = in.Flag();
    MEMORY_FREE(creationCodeName);
    creationCodeName = in.Text();
    for (CRoomBackground* b : backgrounds) {
        // Flags of backgrounds and views are stored as whole 32-bit fields; any non-zero value
        // loads as 1.
        b->visible = in.S32() != 0;
        b->foreground = in.S32() != 0;
        b->index = in.S32();
        b->x = in.F32();
        b->y = in.F32();
        b->htiled = in.S32() != 0;
        b->vtiled = in.S32() != 0;
        b->hspeed = in.F32();
        b->vspeed = in.F32();
        b->xscale = in.F32();
        b->yscale = in.F32();
        b->blend = (uint32_t)in.S32();
        b->alpha = in.F32();
    }
    viewsEnabled = in.Flag();
    for (CRoomView* v : views) {
        v->visible = in.S32() != 0;
        for (float* value : {&v->xview, &v->yview, &v->wview, &v->hview}) *value = (float)in.S32();
        for (int32_t* value : {&v->xport, &v->yport, &v->wport, &v->hport}) *value = in.S32();
        v->angle = in.F32();
        for (int32_t* value : {&v->hborder, &v->vborder, &v->hspeed, &v->vspeed, &v->object, &v->surfaceId})
            *value = in.S32();
    }
    int32_t count = in.Count(SAVED_FIELD_MIN_BYTES);
    // Checked before the old tiles are freed, so a bad count neither drops them nor sizes an
    // allocation.
    if (!in.ok) return false;
    MEMORY_FREE(tiles);
    tiles = nullptr;
    // With a count of 0 the room is left with no tile array and both numbers at 0.
    tileCount = tileCapacity = 0;
    if (count > 0) {
        tiles = (RoomTile*)MEMORY_ALLOC(sizeof(RoomTile) * (size_t)count);
        tileCapacity = count;
        for (int32_t i = 0; i < count; i++) {
            // tileCount rises with each record, reaching count when the loop ends; the array is
            // allocated at exactly that size.
            RoomTile& t = tiles[tileCount++];
            t.x = in.F32();
            t.y = in.F32();
            for (int32_t* value : {&t.background, &t.left, &t.top, &t.width, &t.height}) *value = in.S32();
            t.depth = in.F32();
            t.id = in.S32();
            t.xscale = in.F32();
            t.yscale = in.F32();
            t.blend = (uint32_t)in.S32();
            t.alpha = in.F32();
            t.visible = in.Flag();
        }
        // Index of the last tile read: 3 tiles give 2. With no tiles the field is left as it was.
        lastTileHit = tileCount - 1;
    }
    // The tile fields are read without a check after each one; this single test covers them before
    // any instance is made.
    if (!in.ok) return false;
    // The && keeps the inactive list from being read after the active one fails, when the stream
    // position no longer means anything.
    return ReadInstances(in, this, true) && ReadInstances(in, this, false);
}
