// The world's soft-body particles in the runner's units: particles and
// groups by number and slot, the pending group definition, particle data
// written to buffers and the particles drawn as sprite quads.
#include <cmath>

#include "core/Builtin.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/SlotHeap.h"
#include "data/Sprite.h"
#include "gpu/Graphics_3D.h"
#include "gpu/Graphics_Texture.h"
#include "gpu/TPageEntry.h"
#include "gpu/VertexBatch.h"
#include "io/IBuffer.h"
#include "physics/CPhysicsWorld.h"
#include "physics/PhysicsLibrary.h"

const float PI = 3.14159265358979f;
// Slots the group table may grow to.
const int32_t GROUP_TABLE_CAP = PARTICLE_COUNT_CAP;

// A script's alpha (0 to 1) as a byte: trunc(alpha × 255), low 8 bits.
static uint8_t AlphaByte(float alpha) { return (uint8_t)(Builtin_RealToInt64((double)alpha * 255.0) & 0xFF); }

// The low byte of the colour is red. 0x00336699 with alpha 0.5 gives r 0x99, g 0x66, b 0x33 and a
// 127. Bits 24 to 31 of the colour are ignored, since alpha comes separately.
static PhysicsParticleColour ColourOf(uint32_t colour, float alpha)
{
    return {(uint8_t)(colour & 0xFF), (uint8_t)((colour >> 8) & 0xFF), (uint8_t)((colour >> 16) & 0xFF),
            AlphaByte(alpha)};
}

// ---- particles ----

int CPhysicsWorld::CreateParticle(uint32_t flags, uint32_t colour, int category, float x, float y, float xVelocity,
                                  float yVelocity, float alpha)
{
    PhysicsParticleDef def;
    def.flags = flags;
    def.position.Set(x * scale, y * scale);
    def.velocity.Set(xVelocity * scale, yVelocity * scale);
    def.colour = ColourOf(colour, alpha);
    // The category travels as the particle's user data; the category filters, the data written to
    // buffers and the drawing all read it back from there as a signed 32-bit number.
    def.userData = category;
    return particles->CreateParticle(def);
}

void CPhysicsWorld::DeleteParticle(int index) { particles->DestroyParticle(index); }

void CPhysicsWorld::DeleteParticlesInCircle(float x, float y, float radius)
{
    b2CircleShape circle;
    circle.m_radius = radius * scale;
    // The circle sits at its own origin and the transform carries it to the given centre, so only
    // the radius and the centre need scaling.
    b2Transform at(b2Vec2(x * scale, y * scale), b2Rot(0));
    particles->DestroyParticlesInShape(circle, at);
}

void CPhysicsWorld::DeleteParticlesInBox(float x, float y, float halfWidth, float halfHeight)
{
    // The box's four corners through the polygon check, which refuses a box
    // of no area.
    float hx = halfWidth * scale, hy = halfHeight * scale;
    // Corners are relative to the box's centre, which the transform below supplies. They go round
    // in order, as in SetParticleGroupBox.
    const b2Vec2 corners[4] = {b2Vec2(-hx, -hy), b2Vec2(hx, -hy), b2Vec2(hx, hy), b2Vec2(-hx, hy)};
    b2PolygonShape box;
    if (!PhysicsLibrary_SetPolygon(&box, corners, 4)) return;
    b2Transform at(b2Vec2(x * scale, y * scale), b2Rot(0));
    particles->DestroyParticlesInShape(box, at);
}

void CPhysicsWorld::DeleteParticlesInPolygon(const b2Vec2* points, int count)
{
    b2Vec2 scaled[b2_maxPolygonVertices];
    // Points past the eighth are dropped before the copy, which keeps the fixed array from
    // overflowing.
    int n = count < b2_maxPolygonVertices ? count : b2_maxPolygonVertices;
    for (int i = 0; i < n; i++) scaled[i] = scale * points[i];
    b2PolygonShape polygon;
    if (!PhysicsLibrary_SetPolygon(&polygon, scaled, n)) return;
    // The points are already room positions, so the shape is used with an identity transform,
    // unlike the circle and the box.
    b2Transform origin;
    origin.SetIdentity();
    particles->DestroyParticlesInShape(polygon, origin);
}

void CPhysicsWorld::SetParticleFlags(int index, uint32_t flags)
{
    // The new value replaces the particle's whole flag word; a caller that wants to add one bit
    // must pass the old bits too.
    if (index >= 0 && index < particles->count) particles->flags[index] = flags;
}

void CPhysicsWorld::SetParticleCategoryFlags(int category, uint32_t flags)
{
    for (int32_t i = 0; i < particles->count; i++) {
        if (category == 0 || (int32_t)particles->userData[i] == category) particles->flags[i] = flags;
    }
}

// ---- groups ----

void CPhysicsWorld::BeginParticleGroup(uint32_t flags, uint32_t groupFlags, uint32_t colour, int category, float x,
                                       float y, float angle, float xVelocity, float yVelocity, float angularVelocity,
                                       float alpha, float strength)
{
    // Only the definition is filled here. The pending shape is left as it is, so the shape calls
    // may come before or after this one, as long as both precede EndParticleGroup.
    pendingGroup.flags = flags;
    pendingGroup.groupFlags = groupFlags;
    pendingGroup.position.Set(x * scale, y * scale);
    // The angle is negated on the way to the library's sense: 90 degrees becomes about -1.5708
    // radians.
    pendingGroup.angle = angle * -PI / 180.0f;
    pendingGroup.linearVelocity.Set(xVelocity * scale, yVelocity * scale);
    pendingGroup.angularVelocity = angularVelocity * PI / 180.0f;
    pendingGroup.colour = ColourOf(colour, alpha);
    pendingGroup.strength = strength;
    // Lets the particle system free the group once its particles are gone; ForgetParticleGroup
    // then empties the slot that still points to it.
    pendingGroup.destroyAutomatically = true;
    pendingGroup.userData = category;
}

void CPhysicsWorld::SetParticleGroupCircle(float radius)
{
    pendingShape.kind = PendingParticleShape::CIRCLE;
    // A negative radius counts as its size: -20 pixels at scale 0.1 gives 2 metres.
    pendingShape.radius = std::fabs(radius * scale);
    pendingShape.pointCount = 0;
}

void CPhysicsWorld::SetParticleGroupBox(float halfWidth, float halfHeight)
{
    // The substitute 1 is in pixels and is applied before scaling, so a box of half width 0 at
    // scale 0.1 gets a half width of 0.1 metres.
    float hx = (halfWidth == 0 ? 1 : halfWidth) * scale, hy = (halfHeight == 0 ? 1 : halfHeight) * scale;
    pendingShape.kind = PendingParticleShape::POLYGON;
    pendingShape.points[0].Set(-hx, -hy);
    pendingShape.points[1].Set(hx, -hy);
    pendingShape.points[2].Set(hx, hy);
    pendingShape.points[3].Set(-hx, hy);
    // The box is stored as an ordinary polygon, so a later AddParticleGroupPoint appends a fifth
    // point to these four corners.
    pendingShape.pointCount = 4;
}

void CPhysicsWorld::SetParticleGroupPolygon()
{
    pendingShape.kind = PendingParticleShape::POLYGON;
    // Drops the points of the previous shape. EndParticleGroup does not clear them, so without
    // this call the points of a new polygon would be added to those of the last one.
    pendingShape.pointCount = 0;
}

void CPhysicsWorld::AddParticleGroupPoint(float x, float y)
{
    // Points are taken only while a polygon is pending, and a ninth one is ignored without a
    // report. They are offsets in the group's frame, not room positions, so the group's position
    // is not subtracted.
    if (pendingShape.kind != PendingParticleShape::POLYGON || pendingShape.pointCount >= b2_maxPolygonVertices) return;
    pendingShape.points[pendingShape.pointCount++].Set(x * scale, y * scale);
}

// The free slots of the group table are a min-heap, so a new group takes the
// lowest empty slot without a walk over the table.
static void FreeSlot(CPhysicsWorld* world, int32_t slot)
{
    // A slot must be pushed once per release. Pushed twice, it would be handed to two groups and
    // the heap could outgrow its array, which has one entry per table slot. Callers therefore
    // check first that the slot holds a group.
    world->particleGroups[slot] = nullptr;
    SlotHeap_Push(world->freeGroupSlots, &world->freeGroupSlotCount, slot);
}

static int32_t TakeFreeSlot(CPhysicsWorld* world)
{
    // The heap must not be empty; EndParticleGroup makes sure of that by growing the table first.
    return SlotHeap_Pop(world->freeGroupSlots, &world->freeGroupSlotCount);
}

int CPhysicsWorld::EndParticleGroup()
{
    b2CircleShape circle;
    b2PolygonShape polygon;
    // Works on a copy because the shape pointer set below refers to locals of this call. The
    // pending definition thus never keeps a pointer that dies on return, and it stays ready for
    // the next group.
    PhysicsParticleGroupDef def = pendingGroup;
    if (pendingShape.kind == PendingParticleShape::CIRCLE) {
        circle.m_radius = pendingShape.radius;
        def.shape = &circle;
    } else if (pendingShape.kind == PendingParticleShape::POLYGON) {
        // Too few or unusable points end the call here, before the table or the particle system
        // has been touched.
        if (!PhysicsLibrary_SetPolygon(&polygon, pendingShape.points, pendingShape.pointCount)) return -1;
        def.shape = &polygon;
    }
    // Room is made before the group, so that a group once made is sure of a slot. The table grows
    // by about half: 0, 1, 3, 6, 10, 16. The + 3 gets it off zero.
    if (freeGroupSlotCount == 0) {
        int64_t grown = ((int64_t)particleGroupCount * 3 + 3) / 2;
        if (grown > GROUP_TABLE_CAP || !MEMORY_GROW(particleGroups, (size_t)grown)) return -1;
        // If this second growth fails, particleGroupCount still has its old value, so the longer
        // group table is not read past its filled part and a later call can try again.
        if (!MEMORY_GROW(freeGroupSlots, (size_t)grown)) return -1;
        for (int64_t i = particleGroupCount; i < grown; i++) {
            particleGroups[i] = nullptr;
            // In order, so the heap stays ordered.
            freeGroupSlots[freeGroupSlotCount++] = (int32_t)i;
        }
        particleGroupCount = (int32_t)grown;
    }
    PhysicsParticleGroup* group = particles->CreateParticleGroup(def);
    // The slot is taken only after this check, so a refused group leaves the free heap as it was.
    if (group == nullptr) return -1;
    int slot = TakeFreeSlot(this);
    particleGroups[slot] = group;
    // The group remembers its slot so that ForgetParticleGroup can find the table entry from the
    // group alone.
    group->slot = slot;
    return slot;
}

PhysicsParticleGroup* CPhysicsWorld::ParticleGroup(int slot) const
{
    return slot >= 0 && slot < particleGroupCount ? particleGroups[slot] : nullptr;
}

void CPhysicsWorld::ForgetParticleGroup(void* context, PhysicsParticleGroup* group)
{
    auto* world = (CPhysicsWorld*)context;
    int32_t slot = group->slot;
    // The table entry must still be this very group. After a join or a delete the slot has already
    // been released, and may hold a newer group; without the comparison it would be pushed a
    // second time or taken from its new owner.
    if (slot >= 0 && slot < world->particleGroupCount && world->particleGroups[slot] == group) FreeSlot(world, slot);
}

void CPhysicsWorld::JoinParticleGroups(int first, int second)
{
    PhysicsParticleGroup* a = ParticleGroup(first);
    PhysicsParticleGroup* b = ParticleGroup(second);
    // Joining a group to itself is refused, as it would release the slot of a group that lives on.
    if (a == nullptr || b == nullptr || a == b) return;
    particles->JoinParticleGroups(a, b);
    // The first group keeps its slot and now stands for both; the second number becomes free and
    // may be given to the next group made.
    FreeSlot(this, second);
}

void CPhysicsWorld::DeleteParticleGroup(int slot)
{
    PhysicsParticleGroup* group = ParticleGroup(slot);
    if (group == nullptr) return;
    particles->DestroyParticlesInGroup(group);
    // The slot is released at once, so the number reads as empty from here on. A later
    // ForgetParticleGroup for this group no longer finds it in the table and does nothing.
    FreeSlot(this, slot);
}

void CPhysicsWorld::SetParticleGroupFlags(int slot, uint32_t flags)
{
    if (PhysicsParticleGroup* group = ParticleGroup(slot)) group->groupFlags = flags;
}

// What read gives of the slot's group; 0 for an invalid or empty slot.
template <typename Read>
static auto OfGroup(const CPhysicsWorld* world, int slot, Read read) -> decltype(read(nullptr))
{
    const PhysicsParticleGroup* group = world->ParticleGroup(slot);
    // read runs only with a group present, so the lambdas passed by the getters use their argument
    // without a null check.
    return group ? read(group) : 0;
}

uint32_t CPhysicsWorld::GetParticleGroupFlags(int slot) const
{
    return OfGroup(this, slot, [](const PhysicsParticleGroup* g) { return g->groupFlags; });
}

int CPhysicsWorld::GetParticleGroupCount(int slot) const
{
    // A group's particles are the contiguous range from first up to but not including last, so the
    // difference is their number.
    return OfGroup(this, slot, [](const PhysicsParticleGroup* g) { return g->last - g->first; });
}

float CPhysicsWorld::GetParticleGroupMass(int slot) const
{
    // Mass and inertia are passed on in the library's units; unlike positions and speeds they are
    // not divided by the scale.
    return OfGroup(this, slot, [&](const PhysicsParticleGroup* g) { return particles->GroupMass(g); });
}

float CPhysicsWorld::GetParticleGroupInertia(int slot) const
{
    return OfGroup(this, slot, [&](const PhysicsParticleGroup* g) { return particles->GroupInertia(g); });
}

float CPhysicsWorld::GetParticleGroupCentreX(int slot) const
{
    // The centre is asked of the particle system at each call, whereas GetParticleGroupX and
    // GetParticleGroupY read the position stored in the group.
    return OfGroup(this, slot, [&](const PhysicsParticleGroup* g) { return particles->GroupCentre(g).x / scale; });
}

float CPhysicsWorld::GetParticleGroupCentreY(int slot) const
{
    return OfGroup(this, slot, [&](const PhysicsParticleGroup* g) { return particles->GroupCentre(g).y / scale; });
}

float CPhysicsWorld::GetParticleGroupVelocityX(int slot) const
{
    return OfGroup(this, slot,
                   [&](const PhysicsParticleGroup* g) { return particles->GroupLinearVelocity(g).x / scale; });
}

float CPhysicsWorld::GetParticleGroupVelocityY(int slot) const
{
    return OfGroup(this, slot,
                   [&](const PhysicsParticleGroup* g) { return particles->GroupLinearVelocity(g).y / scale; });
}

float CPhysicsWorld::GetParticleGroupAngularVelocity(int slot) const
{
    // The inverse of the conversion in BeginParticleGroup: 180 degrees a second goes in as π and
    // comes back as 180.
    return OfGroup(this, slot,
                   [&](const PhysicsParticleGroup* g) { return particles->GroupAngularVelocity(g) * 180.0f / PI; });
}

float CPhysicsWorld::GetParticleGroupX(int slot) const
{
    return OfGroup(this, slot, [&](const PhysicsParticleGroup* g) { return g->position.x / scale; });
}

float CPhysicsWorld::GetParticleGroupY(int slot) const
{
    return OfGroup(this, slot, [&](const PhysicsParticleGroup* g) { return g->position.y / scale; });
}

float CPhysicsWorld::GetParticleGroupAngle(int slot) const
{
    return OfGroup(this, slot, [](const PhysicsParticleGroup* g) { return g->angle * 180.0f / PI; });
}

// ---- data ----

static void WriteNumber(IBuffer* buffer, int type, double value)
{
    RValue number;
    RValue_SetReal(&number, value);
    buffer->Write(type, &number);
}

void CPhysicsWorld::WriteParticleData(IBuffer* buffer, uint32_t dataFlags, int first, int end) const
{
    int32_t count = particles->count;
    // The whole range must be valid or nothing is written; it is not clipped. With no particles
    // any first is refused, while an empty range (end equal to first) passes and writes nothing.
    if (first < 0 || first >= count || end < first || end > count) return;
    int start = buffer->position;
    for (int i = first; i < end; i++) {
        // The order of the fields is fixed, whatever the caller combines: flags, position,
        // velocity, colour, category. Data flags 10 (position and colour) give x, y and colour for
        // each particle, one particle after the other.
        if (dataFlags & PARTICLE_DATA_FLAGS) WriteNumber(buffer, eBuffer_U32, particles->flags[i]);
        if (dataFlags & PARTICLE_DATA_POSITION) {
            WriteNumber(buffer, eBuffer_F32, particles->position[i].x / scale);
            WriteNumber(buffer, eBuffer_F32, particles->position[i].y / scale);
        }
        if (dataFlags & PARTICLE_DATA_VELOCITY) {
            WriteNumber(buffer, eBuffer_F32, particles->velocity[i].x / scale);
            WriteNumber(buffer, eBuffer_F32, particles->velocity[i].y / scale);
        }
        if (dataFlags & PARTICLE_DATA_COLOUR) {
            const PhysicsParticleColour& c = particles->colour[i];
            // The buffer gets alpha, red, green, blue from the top byte down, so red and blue
            // change places against script colours: r 0x99, g 0x66, b 0x33, a 0xFF is written as
            // 0xFF996633. A double holds every 32-bit value exactly.
            WriteNumber(buffer, eBuffer_U32, (double)((uint32_t)c.a << 24 | (uint32_t)c.r << 16 | (uint32_t)c.g << 8 | c.b));
        }
        if (dataFlags & PARTICLE_DATA_CATEGORY) WriteNumber(buffer, eBuffer_S32, (int32_t)particles->userData[i]);
    }
    // Puts the position back to where the data begins, so the caller can read it straight away; a
    // second write without moving on would overwrite it.
    buffer->Seek(eBuffer_SeekStart, start);
}

void CPhysicsWorld::GetParticleData(IBuffer* buffer, uint32_t dataFlags) const
{
    WriteParticleData(buffer, dataFlags, 0, particles->count);
}

void CPhysicsWorld::GetOneParticleData(int index, IBuffer* buffer, uint32_t dataFlags) const
{
    // Checked before index + 1 is formed, which would overflow for the largest int.
    if (index < 0 || index >= particles->count) return;
    WriteParticleData(buffer, dataFlags, index, index + 1);
}

void CPhysicsWorld::GetParticleGroupData(int slot, IBuffer* buffer, uint32_t dataFlags) const
{
    const PhysicsParticleGroup* group = ParticleGroup(slot);
    if (group) WriteParticleData(buffer, dataFlags, group->first, group->last);
}

// ---- drawing ----

static bool Matches(const PhysicsParticleSystem* system, int32_t i, uint32_t mask, int category)
{
    uint32_t flags = system->flags[i];
    // Dead particles can still lie below count, so they are skipped here. With mask 6, flags 2
    // match, flags 8 do not and flags 0 do.
    return !system->dead[i] && (flags == 0 || (flags & mask) != 0) &&
           (category == 0 || (int32_t)system->userData[i] == category);
}

namespace {
struct ParticleFrame {
    const CSprite* sprite;
    TPageEntry* entry;
    GLTexture* texture;
    float left, top, right, bottom;  // texture coordinates
};
}  // namespace

// The frame's page entry and texture; false when there is nothing to draw.
static bool FrameOf(int spriteIndex, int subimage, ParticleFrame* frame)
{
    const CSprite* sprite = Sprite_Get(spriteIndex);
    // The subimage is not wrapped round: a number outside the sprite's frames draws nothing.
    if (sprite == nullptr || sprite->frameCount < 1 || subimage < 0 || subimage >= sprite->frameCount) return false;
    TPageEntry* entry = sprite->GetPageEntry(subimage);
    if (entry == nullptr || !GR_Texture_Exists(entry->texture)) return false;
    const TextureEntry* texture = GR_Texture_GetEntry(entry->texture);
    if (texture == nullptr) return false;
    frame->sprite = sprite;
    frame->entry = entry;
    frame->texture = texture->texture;
    // Page pixels become texture coordinates: with an inverse width of 1/1024, x 64 and w 32 give
    // left 0.0625 and right 0.09375.
    frame->left = entry->x * texture->inverseWidth;
    frame->top = entry->y * texture->inverseHeight;
    frame->right = (entry->x + entry->w) * texture->inverseWidth;
    frame->bottom = (entry->y + entry->h) * texture->inverseHeight;
    return true;
}

// The particles to draw; with some, a frame of no target size gets 1.
static int32_t CountMatching(const PhysicsParticleSystem* system, uint32_t mask, int category, TPageEntry* entry)
{
    int32_t n = 0;
    for (int32_t i = 0; i < system->count; i++) n += Matches(system, i, mask, category) ? 1 : 0;
    // This writes to the page entry itself, not to a copy, so the size of 1 remains after the
    // draw. Both draw methods read the crop size after this call for that reason.
    if (n > 0 && entry->cropWidth == 0) entry->cropWidth = 1;
    if (n > 0 && entry->cropHeight == 0) entry->cropHeight = 1;
    return n;
}

// Draws one quad per matching particle, in particle order; corner(i, out)
// gives the four corners (top-left, top-right, bottom-right, bottom-left)
// and the colour of particle i. The batch takes the quads in runs it can hold.
template <typename Corners>
static void DrawQuads(const PhysicsParticleSystem* system, uint32_t mask, int category, const ParticleFrame& frame,
                      int32_t left, Corners corners)
{
    // Six vertices make a quad, so this is the number of whole quads one request may hold.
    const int32_t run = VERTEX_BATCH_MAX_REQUEST / 6;
    float z = GR_3D_GetDepth();
    VertexPosColourUV* v = nullptr;
    int32_t room = 0;
    for (int32_t i = 0; i < system->count && left > 0; i++) {
        if (!Matches(system, i, mask, category)) continue;
        if (room == 0) {
            // left must be the exact number of matches, since each request is filled completely.
            // With a run of 1000 and 2500 matches the requests are for 1000, 1000 and 500 quads.
            room = left < run ? left : run;
            v = (VertexPosColourUV*)VertexBatch_Alloc(PR_TRIANGLELIST, frame.texture, 24, room * 6);
            // Quads of earlier runs stay in the batch; the remaining particles are not drawn.
            if (v == nullptr) return;
        }
        float x[4], y[4];
        uint32_t colour = corners(i, x, y);
        const float u[4] = {frame.left, frame.right, frame.right, frame.left};
        const float w[4] = {frame.top, frame.top, frame.bottom, frame.bottom};
        // Two triangles that share the diagonal from top-left to bottom-right.
        static const int CORNER[6] = {0, 1, 2, 2, 3, 0};
        for (int k = 0; k < 6; k++) {
            int c = CORNER[k];
            *v++ = {x[c], y[c], z, colour, u[c], w[c]};
        }
        room--;
        left--;
    }
}

void CPhysicsWorld::DrawParticleSprites(uint32_t mask, int category, int sprite, int subimage) const
{
    ParticleFrame frame;
    if (!FrameOf(sprite, subimage, &frame)) return;
    const PhysicsParticleSystem* system = particles;
    int32_t n = CountMatching(system, mask, category, frame.entry);
    if (n == 0) return;
    float s = scale;
    // Offset from the particle to the quad's left edge, so that the sprite's origin falls on the
    // particle. With a frame offset of 2 and an origin of 16 it is -14, and a particle at pixel
    // 100 gets its left edge at 86.
    float x0 = (float)(frame.entry->xOffset - frame.sprite->xOrigin);
    float y0 = (float)(frame.entry->yOffset - frame.sprite->yOrigin);
    float width = frame.entry->cropWidth, height = frame.entry->cropHeight;
    DrawQuads(system, mask, category, frame, n, [&](int32_t i, float* x, float* y) {
        const PhysicsParticleColour& c = system->colour[i];
        float left = x0 + system->position[i].x / s, top = y0 + system->position[i].y / s;
        x[0] = x[3] = left;
        x[1] = x[2] = left + width;
        y[0] = y[1] = top;
        y[2] = y[3] = top + height;
        // Red is the low byte here, the order of script colours, not that of WriteParticleData.
        return (uint32_t)c.r | (uint32_t)c.g << 8 | (uint32_t)c.b << 16 | (uint32_t)c.a << 24;
    });
}

void CPhysicsWorld::DrawParticleSpritesExt(uint32_t mask, int category, int sprite, int subimage, uint32_t colour,
                                           float xscale, float yscale, float angle, float alpha) const
{
    ParticleFrame frame;
    if (!FrameOf(sprite, subimage, &frame)) return;
    const PhysicsParticleSystem* system = particles;
    int32_t n = CountMatching(system, mask, category, frame.entry);
    if (n == 0) return;
    int64_t a = Builtin_RealToInt64((double)alpha * 255.0);
    // Alpha is clamped here, whereas AlphaByte wraps: 1.5 gives 255 here but 126 there. One colour
    // serves all the quads, and the particles' own colours are not used.
    uint32_t packed = (uint32_t)(a < 0 ? 0 : a > 255 ? 255 : a) << 24 | (colour & 0xFFFFFF);
    // v and w are the scaled distances from the frame's left and top edges to the origin. With
    // origin 16, offset 2, crop width 28 and xscale 2, v is 28 and c is 56 - 28 = 28, so the quad
    // runs from -28 to 28 about the particle.
    float v = (frame.sprite->xOrigin - frame.entry->xOffset) * xscale;
    float w = (frame.sprite->yOrigin - frame.entry->yOffset) * yscale;
    float c = frame.entry->cropWidth * xscale - v, d = frame.entry->cropHeight * yscale - w;
    float cx[4] = {-v, c, c, -v}, cy[4] = {-w, -w, d, d};
    // The corners are the same for every particle, so they are turned once here and only shifted
    // per particle below. An angle under 0.001 radians counts as none.
    if (std::fabs(angle) >= 0.001f) {
        float cosine = std::cos(angle), sine = std::sin(angle);
        for (int k = 0; k < 4; k++) {
            float x = cx[k], y = cy[k];
            // With y growing downwards this turns anticlockwise on screen for a positive angle: at
            // π/2 the corner (10, 0) goes to (0, -10). Both lines need the old x and y, hence the
            // copies.
            cx[k] = x * cosine + y * sine;
            cy[k] = y * cosine - x * sine;
        }
    }
    float s = scale;
    DrawQuads(system, mask, category, frame, n, [&](int32_t i, float* x, float* y) {
        float px = system->position[i].x / s, py = system->position[i].y / s;
        for (int k = 0; k < 4; k++) {
            x[k] = px + cx[k];
            y[k] = py + cy[k];
        }
        return packed;
    });
}
