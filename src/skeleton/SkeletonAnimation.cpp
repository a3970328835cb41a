// Animations and animation tracks: keyed timelines with linear, stepped and
// bezier spans, animations that apply them to a skeleton, the mix durations
// between animations, and the per-track state that advances, queues and
// cross-fades animations and reports their events to a listener. Track
// entries are owned by the state; an entry being mixed out hangs off the new
// one as its previous entry.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "skeleton/SkeletonRuntime.h"

// ---- events

spEvent* spEvent_create(spEventData* data)
{
    // The memory is expected to come zeroed from MEMORY_ALLOC, as it is throughout here: fields
    // and pointer arrays that are not set explicitly are later tested for null or zero.
    spEvent* event = (spEvent*)MEMORY_ALLOC(sizeof(spEvent));
    event->data = data;
    event->intValue = data->intValue;
    event->floatValue = data->floatValue;
    // The event holds its own copy of the text, since spEvent_dispose frees it; data itself is
    // only pointed to and must outlive the event.
    event->stringValue = VM_StrDup(data->stringValue);
    return event;
}

void spEvent_dispose(spEvent* event)
{
    if (event == nullptr) return;
    MEMORY_FREE(event->stringValue);
    MEMORY_FREE(event);
}

// ---- timelines

// A bezier span is sampled at 10 segments: its kind, then 9 inner points
// (x, y); the last point is (1, 1).
static const int BEZIER_SEGMENTS = 10;
// One float for the kind plus nine x, y pairs: 19 floats for each span between two keys.
static const int BEZIER_SIZE = BEZIER_SEGMENTS * 2 - 1;

// Floats per key in the frames array. The key's time comes first, then its values: an angle, an x,
// y pair, or r, g, b, a. The remaining types keep only times there and hold their values in a
// parallel array.
static int FrameStride(spTimelineType type)
{
    switch (type) {
    case SP_TIMELINE_ROTATE: return 2;
    case SP_TIMELINE_TRANSLATE:
    case SP_TIMELINE_SCALE: return 3;
    case SP_TIMELINE_COLOR: return 5;
    default: return 1;
    }
}

// Makes a timeline whose keys are still to be filled in. Key times must ascend, because KeyAfter
// finds keys by binary search. Fewer than one key yields null, so the rest of the code may read
// frames[0] and the last key unchecked.
spTimeline* spTimeline_create(spTimelineType type, int framesCount)
{
    if (framesCount < 1) return nullptr;
    spTimeline* self = (spTimeline*)MEMORY_ALLOC(sizeof(spTimeline));
    self->type = type;
    self->framesCount = framesCount;
    self->frameStride = FrameStride(type);
    // Keys have spans only between them, so three keys need 9 floats here if they are translate
    // keys, and two curve records, 38 floats, in curves.
    self->frames = (float*)MEMORY_ALLOC(sizeof(float) * (size_t)framesCount * (size_t)self->frameStride);
    // Zero is the linear kind.
    self->curves = (float*)MEMORY_ALLOC(sizeof(float) * (size_t)(framesCount - 1) * BEZIER_SIZE);
    // Just the array that suits the type is allocated; the others stay null, which is how
    // spTimeline_dispose knows what there is to free.
    switch (type) {
    case SP_TIMELINE_ATTACHMENT:
        self->attachmentNames = (char**)MEMORY_ALLOC(sizeof(char*) * (size_t)framesCount);
        break;
    case SP_TIMELINE_EVENT: self->events = (spEvent**)MEMORY_ALLOC(sizeof(spEvent*) * (size_t)framesCount); break;
    case SP_TIMELINE_DRAWORDER: self->drawOrders = (int**)MEMORY_ALLOC(sizeof(int*) * (size_t)framesCount); break;
    case SP_TIMELINE_FFD:
        self->frameVertices = (float**)MEMORY_ALLOC(sizeof(float*) * (size_t)framesCount);
        break;
    default: break;
    }
    return self;
}

// Frees the timeline with the names, events, draw orders and vertices stored in its keys, so those
// must be separate heap blocks belonging to this timeline alone. The attachment a deform timeline
// points at is left to its owner.
void spTimeline_dispose(spTimeline* self)
{
    if (self == nullptr) return;
    // The contents of the keys go before the arrays that point to them.
    for (int i = 0; i < self->framesCount; i++) {
        if (self->attachmentNames != nullptr) MEMORY_FREE(self->attachmentNames[i]);
        if (self->events != nullptr) spEvent_dispose(self->events[i]);
        if (self->drawOrders != nullptr) MEMORY_FREE(self->drawOrders[i]);
        if (self->frameVertices != nullptr) MEMORY_FREE(self->frameVertices[i]);
    }
    MEMORY_FREE(self->attachmentNames);
    MEMORY_FREE(self->events);
    MEMORY_FREE(self->drawOrders);
    MEMORY_FREE(self->frameVertices);
    MEMORY_FREE(self->frames);
    MEMORY_FREE(self->curves);
    MEMORY_FREE(self);
}

// Makes the span that starts at frameIndex hold its first value until the next key. The last key
// starts no span, so its index is ignored like one out of range.
void spTimeline_setStepped(spTimeline* self, int frameIndex)
{
    if (frameIndex < 0 || frameIndex >= self->framesCount - 1) return;
    self->curves[frameIndex * BEZIER_SIZE] = SP_CURVE_STEPPED;
}

// Stores the curve of the span starting at frameIndex as nine precomputed points, so that playback
// needs only a lookup and no cubic solving. The control points are in span units, with 0 the first
// key and 1 the next.
void spTimeline_setCurve(spTimeline* self, int frameIndex, float cx1, float cy1, float cx2, float cy2)
{
    if (frameIndex < 0 || frameIndex >= self->framesCount - 1) return;
    // Forward differences of the cubic through (0,0), (cx1,cy1), (cx2,cy2), (1,1).
    float subdiv1 = 1.0f / BEZIER_SEGMENTS, subdiv2 = subdiv1 * subdiv1, subdiv3 = subdiv2 * subdiv1;
    // These weights turn the cubic's coefficients into its first, second and third differences for
    // steps of a tenth. With them each further point costs additions only.
    float pre1 = 3 * subdiv1, pre2 = 3 * subdiv2, pre4 = 6 * subdiv2, pre5 = 6 * subdiv3;
    float tmp1x = -cx1 * 2 + cx2, tmp1y = -cy1 * 2 + cy2;
    float tmp2x = (cx1 - cx2) * 3 + 1, tmp2y = (cy1 - cy2) * 3 + 1;
    float dfx = cx1 * pre1 + tmp1x * pre2 + tmp2x * subdiv3, dfy = cy1 * pre1 + tmp1y * pre2 + tmp2y * subdiv3;
    float ddfx = tmp1x * pre4 + tmp2x * pre5, ddfy = tmp1y * pre4 + tmp2y * pre5;
    float dddfx = tmp2x * pre5, dddfy = tmp2y * pre5;
    // The first difference is also the first point, as the curve starts at (0, 0). With cx1 = 1/3
    // and cx2 = 2/3 both tmp values for x are about 0, so x runs 0.1, 0.2, up to 0.9.
    float x = dfx, y = dfy;
    float* curve = self->curves + frameIndex * BEZIER_SIZE;
    curve[0] = SP_CURVE_BEZIER;
    for (int i = 1; i < BEZIER_SIZE; i += 2) {
        curve[i] = x;
        curve[i + 1] = y;
        // The order matters: dfx takes the old ddfx before ddfx is advanced, and x takes the dfx
        // just updated. Swapping these would bend the curve away from its control points.
        dfx += ddfx, dfy += ddfy;
        ddfx += dddfx, ddfy += dddfy;
        x += dfx, y += dfy;
    }
}

// Maps linear progress through a span to eased progress. Linear spans return it unchanged, stepped
// ones return 0 so the earlier key's value holds, and bezier spans interpolate between the two
// stored points around it. The eased result may leave 0..1 when control points overshoot in y.
float spTimeline_getCurvePercent(const spTimeline* self, int frameIndex, float percent)
{
    if (frameIndex < 0 || frameIndex >= self->framesCount - 1) return percent;
    const float* curve = self->curves + frameIndex * BEZIER_SIZE;
    int kind = (int)curve[0];
    if (kind == SP_CURVE_LINEAR) return percent;
    if (kind == SP_CURVE_STEPPED) return 0;
    float prevX = 0, prevY = 0;
    for (int i = 1; i < BEZIER_SIZE; i += 2) {
        float x = curve[i], y = curve[i + 1];
        // The first point at or past percent closes the segment, and the previous one, or (0, 0)
        // at the start, opens it. With a first point of (0.1, 0.05), a percent of 0.04 gives 0.05
        // * 0.04 / 0.1 = 0.02.
        if (x >= percent) {
            // Two points with the same x form a vertical step; returning y avoids dividing by
            // zero.
            if (x == prevX) return y;
            return prevY + (y - prevY) * (percent - prevX) / (x - prevX);
        }
        prevX = x, prevY = y;
    }
    // Beyond the ninth point the segment runs to the implied end (1, 1). From (0.9, 0.8), a
    // percent of 0.95 gives 0.8 + 0.2 * 0.05 / 0.1 = 0.9. A last x already at 1 would make that
    // divisor zero, hence the check.
    if (prevX >= 1) return prevY;
    return prevY + (1 - prevY) * (percent - prevX) / (1 - prevX);
}

// The first key whose time is past time (1 .. framesCount - 1); the caller
// has handled times before the first key and at or after the last.
static int KeyAfter(const spTimeline* self, float time)
{
    // Binary search on the key times. With keys at 0, 1, 2, 3 and time 1.5, middle is 2 and high
    // becomes 2; then middle is 1 and low becomes 2, so key 2 is returned. A time equal to a key's
    // moves past that key.
    int low = 1, high = self->framesCount - 1;
    while (low < high) {
        int middle = (low + high) / 2;
        if (self->frames[middle * self->frameStride] <= time)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Where time lies in the span from key - 1 to key, eased by its curve.
static float SpanPercent(const spTimeline* self, int key, float time)
{
    float previousTime = self->frames[(key - 1) * self->frameStride];
    float keyTime = self->frames[key * self->frameStride];
    // Keys at 2 and 4 with time 3 give 0.5. Two keys at the same time would divide by zero, so
    // such a span counts as finished.
    float percent = keyTime > previousTime ? (time - previousTime) / (keyTime - previousTime) : 1;
    percent = percent < 0 ? 0 : (percent > 1 ? 1 : percent);
    return spTimeline_getCurvePercent(self, key - 1, percent);
}

// An angle difference the shortest way round, in -180..180.
static float ShortestAngle(float amount)
{
    // A difference of 350 stays 350 after fmodf and becomes -10; -340 becomes 20. Values already
    // in range skip the division.
    if (amount > 180 || amount < -180) {
        amount = fmodf(amount, 360);
        if (amount > 180)
            amount -= 360;
        else if (amount < -180)
            amount += 360;
    }
    return amount;
}

// The key whose value holds at time (at or before it); -1 before the first.
static int KeyAtOrBefore(const spTimeline* self, float time)
{
    // The comparisons are negated so that a NaN time counts as before the first key instead of
    // reaching the search.
    if (!(time >= self->frames[0])) return -1;
    if (!(time < self->frames[(self->framesCount - 1) * self->frameStride])) return self->framesCount - 1;
    // Here time lies strictly before the last key, so there are at least two keys and KeyAfter has
    // a valid range.
    return KeyAfter(self, time) - 1;
}

// Finds the keyed angle and turns the bone towards the setup angle plus that key, by the share
// alpha. Both the step between keys and the mix go the short way round.
static void ApplyRotate(const spTimeline* self, spBone* bone, float time, float alpha)
{
    const float* frames = self->frames;
    int last = self->framesCount - 1;
    float angle;
    if (!(time < frames[last * 2])) {
        angle = frames[last * 2 + 1];
    } else {
        int key = KeyAfter(self, time);
        // The index key * 2 - 1 is the angle of the key before, since each key takes two floats.
        float previous = frames[key * 2 - 1];
        angle = previous + ShortestAngle(frames[key * 2 + 1] - previous) * SpanPercent(self, key, time);
    }
    // Keys are relative to the setup pose. A bone at 170 with a target of -170 differs by -340,
    // which shortens to 20, so alpha 0.5 turns it to 180 instead of swinging back through 0.
    bone->rotation += ShortestAngle(bone->data->rotation + angle - bone->rotation) * alpha;
}

// The x, y value of a translate or scale timeline at time.
static void PairAt(const spTimeline* self, float time, float* x, float* y)
{
    const float* frames = self->frames;
    int last = self->framesCount - 1;
    // At or past the last key its values hold. This also covers a timeline of one key, which has
    // no span to search.
    if (!(time < frames[last * 3])) {
        *x = frames[last * 3 + 1];
        *y = frames[last * 3 + 2];
        return;
    }
    int key = KeyAfter(self, time);
    float percent = SpanPercent(self, key, time);
    // The earlier key's x and y sit just before the current key's time: key * 3 - 2 and key * 3 -
    // 1.
    float previousX = frames[key * 3 - 2], previousY = frames[key * 3 - 1];
    *x = previousX + (frames[key * 3 + 1] - previousX) * percent;
    *y = previousY + (frames[key * 3 + 2] - previousY) * percent;
}

// Works out the keyed r, g, b, a and blends the slot's colour towards it. Unlike the bone
// timelines, the keys are absolute colours and are not combined with the setup colour.
static void ApplyColor(const spTimeline* self, spSlot* slot, float time, float alpha)
{
    const float* frames = self->frames;
    int last = self->framesCount - 1;
    float color[4];
    if (!(time < frames[last * 5])) {
        // The four values lie together behind the key's time, so they can be copied as one block.
        memcpy(color, frames + last * 5 + 1, sizeof color);
    } else {
        int key = KeyAfter(self, time);
        float percent = SpanPercent(self, key, time);
        for (int i = 0; i < 4; i++) {
            float previous = frames[(key - 1) * 5 + 1 + i];
            color[i] = previous + (frames[key * 5 + 1 + i] - previous) * percent;
        }
    }
    if (alpha < 1) {
        slot->r += (color[0] - slot->r) * alpha;
        slot->g += (color[1] - slot->g) * alpha;
        slot->b += (color[2] - slot->b) * alpha;
        slot->a += (color[3] - slot->a) * alpha;
    } else {
        // At full alpha the values are assigned, which gives the exact keyed colour without the
        // rounding of adding a difference.
        slot->r = color[0], slot->g = color[1], slot->b = color[2], slot->a = color[3];
    }
}

// The events keyed in (lastTime, time], at most one per key.
static void FireEvents(const spTimeline* self, float lastTime, float time, spEvent** events, int* eventsCount)
{
    const float* frames = self->frames;
    int count = self->framesCount;
    // The limit on fired matches the room ReserveEvents makes, which is one slot for each key, so
    // a wrapped pass that overlaps itself cannot write past the array.
    int fired = 0;
    if (lastTime > time) {
        // Wrapped round a loop: the rest of the last pass, then from the start.
        for (int i = 0; i < count; i++)
            if (frames[i] > lastTime && fired < count) events[(*eventsCount)++] = self->events[i], fired++;
        // Any value below 0 will do here: it lets a key at time 0 fire in the second loop. With a
        // last time of 0.9 and a time of 0.1, the first loop reports keys after 0.9 and the second
        // those from 0 to 0.1.
        lastTime = -1;
    }
    for (int i = 0; i < count; i++)
        if (frames[i] > lastTime && frames[i] <= time && fired < count) events[(*eventsCount)++] = self->events[i], fired++;
}

// Blends the slot's own vertex array towards the keyed vertices. It does nothing unless the slot
// currently shows the very attachment the timeline was made for, since the vertex counts and
// meaning belong to that attachment.
static void ApplyDeform(const spTimeline* self, spSlot* slot, float time, float alpha)
{
    if (slot->attachment != self->attachment) return;
    int count = self->frameVerticesCount;
    if (slot->attachmentVerticesCount != count) alpha = 1;  // nothing there to mix from
    // The new buffer is obtained before the old one is freed, so a failed allocation leaves the
    // slot as it was. The old contents need not be copied: a larger count has already forced alpha
    // to 1, and every vertex is overwritten below.
    if (slot->attachmentVerticesCapacity < count) {
        float* grown = (float*)MEMORY_ALLOC(sizeof(float) * (size_t)count);
        if (grown == nullptr) return;
        MEMORY_FREE(slot->attachmentVertices);
        slot->attachmentVertices = grown;
        slot->attachmentVerticesCapacity = count;
    }
    slot->attachmentVerticesCount = count;
    float* vertices = slot->attachmentVertices;
    int last = self->framesCount - 1;
    const float* previous;
    const float* next;
    float percent;
    if (!(time < self->frames[last])) {
        // Both ends point at the last key, so the interpolation below yields its vertices
        // unchanged.
        previous = next = self->frameVertices[last];
        percent = 0;
    } else {
        int key = KeyAfter(self, time);
        previous = self->frameVertices[key - 1];
        next = self->frameVertices[key];
        percent = SpanPercent(self, key, time);
    }
    for (int i = 0; i < count; i++) {
        float value = previous[i] + (next[i] - previous[i]) * percent;
        vertices[i] = alpha < 1 ? vertices[i] + (value - vertices[i]) * alpha : value;
    }
}

// Applies one timeline at time, dispatching on its type. lastTime matters only to event timelines,
// which report what was passed since then; alpha matters only to those that blend, while
// attachments and draw order switch outright.
void spTimeline_apply(const spTimeline* self, spSkeleton* skeleton, float lastTime, float time, spEvent** events,
                      int* eventsCount, float alpha)
{
    if (self->type == SP_TIMELINE_EVENT) {
        // Callers pass null for events to pose without reporting any, as is done for an animation
        // being mixed out.
        if (events != nullptr && eventsCount != nullptr) FireEvents(self, lastTime, time, events, eventsCount);
        return;
    }
    // Handled before the general check below, because KeyAtOrBefore itself tells a time before the
    // first key.
    if (self->type == SP_TIMELINE_DRAWORDER) {
        int key = KeyAtOrBefore(self, time);
        if (key < 0) return;
        const int* order = self->drawOrders[key];
        // The key's order covers slotsCount slots and the skeleton may have a different number;
        // the smaller count bounds the reads. Remaining positions, and a key with a null order,
        // take the slots in their setup sequence.
        int count = self->slotsCount < skeleton->slotsCount ? self->slotsCount : skeleton->slotsCount;
        for (int i = 0; i < skeleton->slotsCount; i++)
            skeleton->drawOrder[i] = order != nullptr && i < count ? skeleton->slots[order[i]] : skeleton->slots[i];
        return;
    }
    // Before the first key (NaN times included) the pose is left alone; past
    // the first, a key search only runs strictly before the last key.
    if (!(time >= self->frames[0])) return;
    switch (self->type) {
    case SP_TIMELINE_ROTATE: ApplyRotate(self, skeleton->bones[self->index], time, alpha); break;
    case SP_TIMELINE_TRANSLATE: {
        spBone* bone = skeleton->bones[self->index];
        float x, y;
        PairAt(self, time, &x, &y);
        // The target is the setup position plus the key. With setup x 10, key 5 and the bone at
        // 11, alpha 0.5 moves it by 2 to 13.
        bone->x += (bone->data->x + x - bone->x) * alpha;
        bone->y += (bone->data->y + y - bone->y) * alpha;
        break;
    }
    case SP_TIMELINE_SCALE: {
        // Keyed scales add to the setup scale less one (a key of 1 keeps it).
        spBone* bone = skeleton->bones[self->index];
        float x, y;
        PairAt(self, time, &x, &y);
        // A setup scale of 2 with a key of 1.5 aims at 2.5: the key's excess over 1 is added, not
        // multiplied.
        bone->scaleX += (bone->data->scaleX - 1 + x - bone->scaleX) * alpha;
        bone->scaleY += (bone->data->scaleY - 1 + y - bone->scaleY) * alpha;
        break;
    }
    case SP_TIMELINE_COLOR: ApplyColor(self, skeleton->slots[self->index], time, alpha); break;
    case SP_TIMELINE_ATTACHMENT: {
        // The index cannot be -1, as times before the first key have returned above. A null name
        // clears the slot.
        const char* name = self->attachmentNames[KeyAtOrBefore(self, time)];
        spSlot_setAttachment(skeleton->slots[self->index],
                             name != nullptr ? spSkeleton_getAttachmentForSlotIndex(skeleton, self->index, name)
                                             : nullptr);
        break;
    }
    case SP_TIMELINE_FFD: ApplyDeform(self, skeleton->slots[self->index], time, alpha); break;
    default: break;
    }
}

// ---- animations

spAnimation* spAnimation_create(const char* name, int timelinesCount)
{
    spAnimation* self = (spAnimation*)MEMORY_ALLOC(sizeof(spAnimation));
    self->name = VM_StrDup(name != nullptr ? name : "");
    self->timelinesCount = timelinesCount > 0 ? timelinesCount : 0;
    self->timelines = (spTimeline**)MEMORY_ALLOC(sizeof(spTimeline*) * (size_t)self->timelinesCount);
    return self;
}

void spAnimation_dispose(spAnimation* self)
{
    if (self == nullptr) return;
    for (int i = 0; i < self->timelinesCount; i++) spTimeline_dispose(self->timelines[i]);
    MEMORY_FREE(self->timelines);
    MEMORY_FREE(self->name);
    MEMORY_FREE(self);
}

// Applies the timelines in array order, so a later one that drives the same property works on what
// an earlier one left. Times are wrapped here for loops, which is why FireEvents can see a
// lastTime greater than time.
void spAnimation_mix(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                     spEvent** events, int* eventsCount, float alpha)
{
    // Without a positive duration there is nothing to wrap to, and fmodf by zero would give NaN.
    // For a duration of 2, a step from 3.5 to 4.25 becomes 1.5 to 0.25.
    if (loop && self->duration > 0) {
        time = fmodf(time, self->duration);
        lastTime = fmodf(lastTime, self->duration);
    }
    for (int i = 0; i < self->timelinesCount; i++)
        if (self->timelines[i] != nullptr)
            spTimeline_apply(self->timelines[i], skeleton, lastTime, time, events, eventsCount, alpha);
}

void spAnimation_apply(const spAnimation* self, spSkeleton* skeleton, float lastTime, float time, int loop,
                       spEvent** events, int* eventsCount)
{
    spAnimation_mix(self, skeleton, lastTime, time, loop, events, eventsCount, 1);
}

// ---- mix durations

struct MixEntry {
    spAnimation* from;
    spAnimation* to;
    float duration;
};

// A growable list behind the opaque entries pointer of spAnimationStateData. Entries are appended
// and updated but not removed, so an index stays good for the life of the table.
struct MixTable {
    int count;
    int capacity;
    MixEntry* entries;
};

spAnimationStateData* spAnimationStateData_create(spSkeletonData* skeletonData)
{
    spAnimationStateData* self = (spAnimationStateData*)MEMORY_ALLOC(sizeof(spAnimationStateData));
    // The skeleton data is borrowed, for looking up animations by name, and is not freed with this
    // object.
    self->skeletonData = skeletonData;
    self->entries = MEMORY_ALLOC(sizeof(MixTable));
    return self;
}

void spAnimationStateData_dispose(spAnimationStateData* self)
{
    if (self == nullptr) return;
    MixTable* table = (MixTable*)self->entries;
    MEMORY_FREE(table->entries);
    MEMORY_FREE(table);
    MEMORY_FREE(self);
}

// Looks for the ordered pair: a mix from A to B says nothing about B to A. The result points into
// the table, so it must not be kept across an append, which may move the entries.
static MixEntry* FindMix(const spAnimationStateData* self, const spAnimation* from, const spAnimation* to)
{
    const MixTable* table = (const MixTable*)self->entries;
    for (int i = 0; i < table->count; i++)
        if (table->entries[i].from == from && table->entries[i].to == to) return &table->entries[i];
    return nullptr;
}

// Sets the mix duration for a pair, replacing an earlier value. Null animations are ignored, so
// spAnimationStateData_setMixByName does nothing when a name is unknown.
void spAnimationStateData_setMix(spAnimationStateData* self, spAnimation* from, spAnimation* to, float duration)
{
    if (from == nullptr || to == nullptr) return;
    MixEntry* entry = FindMix(self, from, to);
    if (entry != nullptr) {
        entry->duration = duration;
        return;
    }
    MixTable* table = (MixTable*)self->entries;
    if (table->count == table->capacity) {
        // Room grows 8, 16, 32 and so on. The table is changed only once the reallocation has
        // succeeded, so on failure the earlier entries remain usable and just the new one is
        // dropped.
        int capacity = table->capacity > 0 ? table->capacity * 2 : 8;
        MixEntry* grown = (MixEntry*)MEMORY_REALLOC(table->entries, sizeof(MixEntry) * (size_t)capacity);
        if (grown == nullptr) return;
        table->entries = grown;
        table->capacity = capacity;
    }
    table->entries[table->count++] = {from, to, duration};
}

void spAnimationStateData_setMixByName(spAnimationStateData* self, const char* fromName, const char* toName,
                                       float duration)
{
    spAnimation* from = spSkeletonData_findAnimation(self->skeletonData, fromName);
    spAnimation* to = spSkeletonData_findAnimation(self->skeletonData, toName);
    spAnimationStateData_setMix(self, from, to, duration);
}

// A pair without an entry takes defaultMix; an explicit entry of 0 is honoured and means a hard
// cut.
float spAnimationStateData_getMix(spAnimationStateData* self, spAnimation* from, spAnimation* to)
{
    const MixEntry* entry = FindMix(self, from, to);
    return entry != nullptr ? entry->duration : self->defaultMix;
}

int spAnimationStateData_getMixCount(const spAnimationStateData* self) { return ((const MixTable*)self->entries)->count; }

// Lists the pairs by index, for copying them to another state. Out of range yields nulls and 0,
// and each output pointer may be null when it is not wanted.
void spAnimationStateData_getMixAt(const spAnimationStateData* self, int index, spAnimation** from, spAnimation** to,
                                   float* duration)
{
    const MixTable* table = (const MixTable*)self->entries;
    bool inRange = index >= 0 && index < table->count;
    if (from != nullptr) *from = inRange ? table->entries[index].from : nullptr;
    if (to != nullptr) *to = inRange ? table->entries[index].to : nullptr;
    if (duration != nullptr) *duration = inRange ? table->entries[index].duration : 0;
}

// ---- animation tracks

// The state with the room for the events one apply fires.
struct AnimationStateRecord {
    // Must stay the first member: callers hold a pointer to it, and dispose and apply cast that
    // pointer back to the whole record.
    spAnimationState state;
    int eventsCapacity;
    spEvent** events;
};

static spTrackEntry* TrackEntry_Create(spAnimationState* state, spAnimation* animation, int loop)
{
    spTrackEntry* entry = (spTrackEntry*)MEMORY_ALLOC(sizeof(spTrackEntry));
    entry->state = state;
    entry->animation = animation;
    entry->loop = loop;
    entry->timeScale = 1;
    // A start before 0 lets a one-off animation report an event keyed at time 0, since events fire
    // for times strictly greater than lastTime.
    entry->lastTime = -1;
    entry->mix = 1;
    // Copied from the animation, so a caller may shorten or extend this entry without touching the
    // shared animation.
    entry->endTime = animation->duration;
    return entry;
}

// The entry and the entry it was mixing from.
static void TrackEntry_Dispose(spTrackEntry* entry)
{
    // Follows the previous links only. Entries queued behind in next are left alone, so callers
    // must have detached or freed them first.
    while (entry != nullptr) {
        spTrackEntry* previous = entry->previous;
        MEMORY_FREE(entry);
        entry = previous;
    }
}

// The entry, its previous entries and every entry queued after it.
static void TrackEntry_DisposeAll(spTrackEntry* entry)
{
    while (entry != nullptr) {
        spTrackEntry* next = entry->next;
        TrackEntry_Dispose(entry);
        entry = next;
    }
}

// The state borrows the mix data, which must outlive it because every change of animation asks it
// for a duration.
spAnimationState* spAnimationState_create(spAnimationStateData* data)
{
    AnimationStateRecord* record = (AnimationStateRecord*)MEMORY_ALLOC(sizeof(AnimationStateRecord));
    record->state.data = data;
    record->state.timeScale = 1;
    return &record->state;
}

// Frees all entries without telling any listener; use spAnimationState_clearTracks first if end
// events are wanted.
void spAnimationState_dispose(spAnimationState* self)
{
    if (self == nullptr) return;
    for (int i = 0; i < self->tracksCount; i++) TrackEntry_DisposeAll(self->tracks[i]);
    MEMORY_FREE(self->tracks);
    AnimationStateRecord* record = (AnimationStateRecord*)self;
    MEMORY_FREE(record->events);
    MEMORY_FREE(record);
}

// Calls the entry's own listener. The state-wide listener is called separately by the callers,
// because the first call may replace or free the entry and they need to check that in between.
static void Notify(spAnimationState* self, spTrackEntry* entry, int trackIndex, spEventType type, spEvent* event,
                   int loopCount)
{
    if (entry->listener != nullptr) entry->listener(self, trackIndex, type, event, loopCount);
}

// The track's entry, the track made when it is new; null for an index
// outside 0..SP_TRACK_MAX - 1 or when there is no room.
static bool ExpandToIndex(spAnimationState* self, int index)
{
    if (index < 0 || index >= SP_TRACK_MAX) return false;
    if (index < self->tracksCount) return true;
    spTrackEntry** tracks =
        (spTrackEntry**)MEMORY_REALLOC(self->tracks, sizeof(spTrackEntry*) * ((size_t)index + 1));
    if (tracks == nullptr) return false;
    for (int i = self->tracksCount; i <= index; i++) tracks[i] = nullptr;
    self->tracks = tracks;
    self->tracksCount = index + 1;
    return true;
}

// Puts entry on the track, reporting the end of the old one and the start of the new. The old
// entry is either freed at once or kept as the new one's previous while they mix. The old entry's
// queue must already be detached, because it is not passed on.
static void SetCurrent(spAnimationState* self, int index, spTrackEntry* entry)
{
    spTrackEntry* current = self->tracks[index];
    if (current != nullptr) {
        spTrackEntry* previous = current->previous;
        // Detached first so that current and its former previous can be kept or freed
        // independently, and the chain stays at most one entry deep.
        current->previous = nullptr;
        Notify(self, current, index, SP_ANIMATION_END, nullptr, 0);
        if (self->listener != nullptr) self->listener(self, index, SP_ANIMATION_END, nullptr, 0);
        entry->mixDuration = spAnimationStateData_getMix(self->data, current->animation, entry->animation);
        if (entry->mixDuration > 0) {
            entry->mixTime = 0;
            // Mid-mix, fade out whichever of the two shows more.
            if (previous != nullptr && current->mixTime / current->mixDuration < 0.5f) {
                entry->previous = previous;
                previous = current;
            } else {
                entry->previous = current;
            }
        } else {
            TrackEntry_Dispose(current);
        }
        TrackEntry_Dispose(previous);
    }
    self->tracks[index] = entry;
    Notify(self, entry, index, SP_ANIMATION_START, nullptr, 0);
    // The entry's listener may have put something else on the track, and then the start of this
    // entry must not be reported to the state's listener.
    if (self->tracks[index] != entry) return;
    if (self->listener != nullptr) self->listener(self, index, SP_ANIMATION_START, nullptr, 0);
}

void spAnimationState_clearTrack(spAnimationState* self, int trackIndex)
{
    if (trackIndex < 0 || trackIndex >= self->tracksCount) return;
    spTrackEntry* current = self->tracks[trackIndex];
    if (current == nullptr) return;
    Notify(self, current, trackIndex, SP_ANIMATION_END, nullptr, 0);
    if (self->listener != nullptr) self->listener(self, trackIndex, SP_ANIMATION_END, nullptr, 0);
    // A listener may have replaced or cleared the track meanwhile.
    if (self->tracks[trackIndex] != current) return;
    self->tracks[trackIndex] = nullptr;
    // Queued entries go with the current one, so clearing a track also cancels what was to follow.
    TrackEntry_DisposeAll(current);
}

void spAnimationState_clearTracks(spAnimationState* self)
{
    for (int i = 0; i < self->tracksCount; i++) spAnimationState_clearTrack(self, i);
}

// Advances the clocks, starts queued entries that are due and clears finished one-off tracks; the
// skeleton is not touched. It decides by lastTime, which only spAnimationState_apply moves on, so
// update and apply have to be called in turn for tracks to progress.
void spAnimationState_update(spAnimationState* self, float delta)
{
    delta *= self->timeScale;
    for (int i = 0; i < self->tracksCount; i++) {
        spTrackEntry* current = self->tracks[i];
        if (current == nullptr) continue;
        current->time += delta * current->timeScale;
        if (current->previous != nullptr) {
            float previousDelta = delta * current->previous->timeScale;
            current->previous->time += previousDelta;
            // The fade runs on the outgoing entry's time scale, so an outgoing entry with a
            // timeScale of 0 holds the mix where it is.
            current->mixTime += previousDelta;
        }
        if (current->next != nullptr) {
            spTrackEntry* next = current->next;
            // The queued entry starts with the overshoot as its time. With a delay of 1 and a
            // lastTime of 1.02 it begins at 0.02, so no time is lost between animations. A
            // negative result means it is not due yet.
            next->time = current->lastTime - next->delay;
            if (next->time >= 0) {
                // Unlinked before SetCurrent, which may free current and would otherwise leave
                // next hanging from an entry on its way out.
                current->next = nullptr;
                SetCurrent(self, i, next);
            }
        } else if (!current->loop && current->lastTime >= current->endTime) {
            spAnimationState_clearTrack(self, i);
        }
    }
}

// Room for every event the animation keys.
static bool ReserveEvents(AnimationStateRecord* record, const spAnimation* animation)
{
    int needed = 0;
    for (int i = 0; i < animation->timelinesCount; i++) {
        const spTimeline* timeline = animation->timelines[i];
        if (timeline != nullptr && timeline->type == SP_TIMELINE_EVENT) needed += timeline->framesCount;
    }
    if (needed <= record->eventsCapacity) return true;
    spEvent** grown = (spEvent**)MEMORY_REALLOC(record->events, sizeof(spEvent*) * (size_t)needed);
    if (grown == nullptr) return false;
    record->events = grown;
    record->eventsCapacity = needed;
    return true;
}

// Poses the skeleton from the tracks in index order, later tracks over earlier ones, and reports
// events and completions. Listeners may change tracks from inside their calls, so the track is
// compared with current after each call before current is used again.
void spAnimationState_apply(spAnimationState* self, spSkeleton* skeleton)
{
    AnimationStateRecord* record = (AnimationStateRecord*)self;
    for (int i = 0; i < self->tracksCount; i++) {
        spTrackEntry* current = self->tracks[i];
        if (current == nullptr) continue;
        int eventsCount = 0;
        // Without room the animation is still posed and only its events are skipped.
        spEvent** events = ReserveEvents(record, current->animation) ? record->events : nullptr;
        float time = current->time;
        // Just the local time is clamped. The entry's own time runs on, so a queued entry with a
        // delay longer than this animation still comes due.
        if (!current->loop && time > current->endTime) time = current->endTime;
        spTrackEntry* previous = current->previous;
        if (previous == nullptr) {
            spAnimation_mix(current->animation, skeleton, current->lastTime, time, current->loop, events,
                            &eventsCount, current->mix);
        } else {
            // The fraction of the fade that has passed, scaled by the entry's own mix: 0.1 into a
            // 0.4 fade with mix 1 gives 0.25.
            float alpha = current->mixTime / current->mixDuration * current->mix;
            float previousTime = previous->time;
            if (!previous->loop && previousTime > previous->endTime) previousTime = previous->endTime;
            // The outgoing animation is posed in full first and the new one is blended over it by
            // alpha; the other order would erase the new pose. Null events keep the outgoing
            // animation from firing any more.
            spAnimation_apply(previous->animation, skeleton, previousTime, previousTime, previous->loop, nullptr,
                              nullptr);
            if (alpha >= 1) {
                alpha = 1;
                // The fade is over, so from the next apply on the track takes the path without a
                // previous entry.
                TrackEntry_Dispose(current->previous);
                current->previous = nullptr;
            }
            spAnimation_mix(current->animation, skeleton, current->lastTime, time, current->loop, events,
                            &eventsCount, alpha);
        }

        bool changed = false;
        for (int e = 0; e < eventsCount && !changed; e++) {
            Notify(self, current, i, SP_ANIMATION_EVENT, events[e], 0);
            changed = self->tracks[i] != current;
            if (changed) break;
            if (self->listener != nullptr) self->listener(self, i, SP_ANIMATION_EVENT, events[e], 0);
            changed = self->tracks[i] != current;
        }
        if (changed) continue;

        // A loop pass or a one-off animation completed in this step.
        bool complete;
        if (current->endTime <= 0)
            complete = false;
        else if (current->loop)
            complete = fmodf(current->lastTime, current->endTime) > fmodf(time, current->endTime);
        else
            complete = current->lastTime < current->endTime && time >= current->endTime;
        if (complete) {
            double passes = (double)time / current->endTime;
            // Whole passes so far, 1 for a time of 1.05 and an end of 1. The range test keeps the
            // cast to int defined for huge or negative times.
            int count = passes >= 0 && passes < INT32_MAX ? (int)passes : 0;
            Notify(self, current, i, SP_ANIMATION_COMPLETE, nullptr, count);
            if (self->tracks[i] != current) continue;
            if (self->listener != nullptr) self->listener(self, i, SP_ANIMATION_COMPLETE, nullptr, count);
            if (self->tracks[i] != current) continue;
        }
        // Stored last, because the event and completion tests above need the previous value. It is
        // the unclamped time, which update compares with the delay and the end.
        current->lastTime = current->time;
    }
}

// Replaces what the track plays at once and drops its queue. The entry returned belongs to the
// state and is gone once its track moves on, so it is for immediate adjustments such as a listener
// or time scale.
spTrackEntry* spAnimationState_setAnimation(spAnimationState* self, int trackIndex, spAnimation* animation, int loop)
{
    if (animation == nullptr || !ExpandToIndex(self, trackIndex)) return nullptr;
    spTrackEntry* current = self->tracks[trackIndex];
    if (current != nullptr) {
        // The queue has to be freed here, as SetCurrent does not look at next.
        TrackEntry_DisposeAll(current->next);
        current->next = nullptr;
    }
    spTrackEntry* entry = TrackEntry_Create(self, animation, loop);
    SetCurrent(self, trackIndex, entry);
    return entry;
}

spTrackEntry* spAnimationState_setAnimationByName(spAnimationState* self, int trackIndex, const char* animationName,
                                                  int loop)
{
    spAnimation* animation = spSkeletonData_findAnimation(self->data->skeletonData, animationName);
    return animation != nullptr ? spAnimationState_setAnimation(self, trackIndex, animation, loop) : nullptr;
}

// Queues an animation behind the last entry of the track; an empty track takes it directly as the
// current entry. A positive delay counts from the start of the entry before it, while zero or less
// is relative to that entry's end.
spTrackEntry* spAnimationState_addAnimation(spAnimationState* self, int trackIndex, spAnimation* animation, int loop,
                                            float delay)
{
    if (animation == nullptr || !ExpandToIndex(self, trackIndex)) return nullptr;
    spTrackEntry* entry = TrackEntry_Create(self, animation, loop);
    spTrackEntry* last = self->tracks[trackIndex];
    if (last != nullptr) {
        while (last->next != nullptr) last = last->next;
        last->next = entry;
    } else {
        self->tracks[trackIndex] = entry;
    }
    if (delay <= 0) {
        // Start as the one before ends, less the mix into this one.
        delay = last != nullptr ? delay + last->endTime - spAnimationStateData_getMix(self->data, last->animation,
                                                                                      animation)
                                : 0;
    }
    entry->delay = delay;
    return entry;
}

spTrackEntry* spAnimationState_getCurrent(spAnimationState* self, int trackIndex)
{
    if (trackIndex < 0 || trackIndex >= self->tracksCount) return nullptr;
    return self->tracks[trackIndex];
}
