// Skeleton sprites: the skeleton data of a sprite (from a SPRT block or from
// ".json"/".atlas" files), the skeleton state of one instance, posing it for
// a frame, collision against its bounding polygons, and the back ends of the
// skeleton built-ins. Frames map onto an animation's time through the game
// speed the caller hands in (frames = fps x duration, rounded). Positions are
// room pixels, angles degrees. Drawing is draw/Skeleton_Draw.h's; the
// instance's Animation Update event, which runs between the two halves of
// a pose, is world's. Game thread only.
#pragma once

#include <cstdint>

#include "skeleton/SkeletonRuntime.h"

class CSprite;
struct SpriteRect;

// The skeleton data of one sprite; owned by the sprite.
struct CSkeletonSprite {
    spSkeletonJson* json;
    spSkeletonData* data;
    spAtlas* atlas;

    CSkeletonSprite();
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    // A SPRT skeleton block's data (size bytes from the block's data start):
    // the scrambled JSON and atlas texts, then the page image. False when the
    // lengths do not fit size or the texts do not read.
    bool CreateFromMemory(const uint8_t* bytes, uint64_t size, uint32_t jsonLength, uint32_t atlasLength,
                          uint32_t textureSize, uint32_t textureWidth, uint32_t textureHeight);
    // The ".atlas" and ".json" files beside path, of path's base name.
    bool CreateFromFile(const char* path);
    void Destroy();
    bool IsValid() const;
};

// An instance's skeleton state; owned by the instance.
struct CSkeletonInstance {
    int32_t lastFrame;
    bool drawCollision;
    float rootScaleX, rootScaleY;
    int32_t createdCount;
    spRegionAttachment** created;
    spAtlas** createdAtlases;
    spSkeleton* skeleton;
    spSkeletonBounds* bounds;
    spAnimation* currentAnimation;
    spAnimationState* state;
    spAnimationStateData* stateData;
    spSkeletonData* data;  // the sprite's

    explicit CSkeletonInstance(CSkeletonSprite* sprite);
    explicit CSkeletonInstance(spSkeletonData* data);
    ~CSkeletonInstance();
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    void Assign(const CSkeletonInstance* source, double fps);
    // PoseTracks then PoseWorld.
    void Pose(int frame, double fps, float x, float y, float xscale, float yscale, float angle);
    // Advances the tracks to frame (always forward) and places the skeleton.
    void PoseTracks(int frame, double fps, float x, float y, float xscale, float yscale, float angle);
    // The bones' world transform and the bounding polygons of the pose.
    void PoseWorld();

    // The named animation (the first without a name) on track 0 unless it
    // is there already; the named skin (the default without a name) unless
    // worn.
    void Choose(const char* animation, const char* skin);
    // The frame of track 0's animation at time seconds (0 without one).
    int FrameAt(float time, double fps);

    void SetAnimation(const char* name);
    void SetAnimationExt(const char* name, int track);
    const char* GetAnimation(int track);
    void ClearAnimation(int track);
    void SetMix(const char* from, const char* to, float duration);
    int GetFrameCount(double fps);
    void SetSkin(const char* name);
    const char* GetSkin();
    int SetAttachment(const char* slot, const char* attachment);
    const char* GetAttachment(const char* slot);
    void CreateAttachment(const char* name, CSprite* sprite, int frame, float x, float y, float xscale, float yscale,
                          float rotation);
    // box = left, top, right, bottom; 0 (nothing posed) until a pose has
    // given polygons.
    int GetBoundingBox(int32_t* box, int frame, double fps, float x, float y, float xscale, float yscale,
                       float angle);

    // The collision tests pose at frame first (fps as for Pose).
    bool CollidesPoint(int frame, double fps, float x, float y, float xscale, float yscale, float angle, float px,
                       float py);
    bool CollidesLine(int frame, double fps, float x, float y, float xscale, float yscale, float angle, float x1,
                      float y1, float x2, float y2);
    bool CollidesRectangle(int frame, double fps, float x, float y, float xscale, float yscale, float angle,
                           float x1, float y1, float x2, float y2);
    bool CollidesEllipse(int frame, double fps, const SpriteRect& rect, int x, int y, float xscale, float yscale,
                         float angle);
    bool CollidesSkeleton(int frame, double fps, CSkeletonInstance* other, int otherFrame, float x, float y,
                          float xscale, float yscale, float angle, float otherX, float otherY, float otherXscale,
                          float otherYscale, float otherAngle);
    bool CollidesSprite(int frame, double fps, float x, float y, float xscale, float yscale, float angle,
                        CSprite* sprite, int spriteFrame, const SpriteRect& spriteBox, float spriteX, float spriteY,
                        float spriteXscale, float spriteYscale, float spriteAngle);
};

// The skeleton data of a sprite's skeleton block (size bytes) and its five
// words (JSON, atlas and image lengths, page width and height); null when it
// does not read. The sprite deletes it with Skeleton_DestroySprite.
CSkeletonSprite* Skeleton_CreateFromBlock(const uint8_t* data, uint64_t size, const uint32_t words[5]);
void Skeleton_DestroySprite(CSkeletonSprite* skeleton);
// The skeleton data of the sprite of that index; null for any sprite but a
// skeleton sprite.
CSkeletonSprite* Skeleton_OfSprite(int spriteIndex);
// A new state of the sprite's skeleton; null when its data is invalid.
CSkeletonInstance* Skeleton_NewState(CSkeletonSprite* sprite);
// A new state made like source, posed as source was (fps as for Pose).
CSkeletonInstance* Skeleton_CopyState(const CSkeletonInstance* source, double fps);

// Frames of an animation of that many seconds at fps frames a second.
int Skeleton_FramesOf(float duration, double fps);
float Skeleton_GetAnimationDuration(CSkeletonInstance* state, const char* name);
void Skeleton_CreateAttachment(CSkeletonInstance* state, const char* name, CSprite* sprite, int frame, float x,
                               float y, float xscale, float yscale, float rotation);

// Into the ds_list of that index.
void Skeleton_ListAnimations(CSkeletonSprite* sprite, int list);
void Skeleton_ListSkins(CSkeletonSprite* sprite, int list);
void Skeleton_SlotData(CSkeletonSprite* sprite, int list);
// Through the ds_map of that index; 0 for an unknown bone or map.
int Skeleton_GetBoneData(CSkeletonInstance* state, const char* bone, int map);
int Skeleton_SetBoneData(CSkeletonInstance* state, const char* bone, int map);
int Skeleton_GetBoneState(CSkeletonInstance* state, const char* bone, int map);
int Skeleton_SetBoneState(CSkeletonInstance* state, const char* bone, int map);
