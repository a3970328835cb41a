// Skeleton sprites: the skeleton data of a sprite (from a SPRT block or from
// ".json"/".atlas" files), the skeleton state of one instance, posing it for
// a frame, drawing it into the vertex batch, collision against its bounding
// polygons, and the back ends of the skeleton built-ins. Frames map onto an
// animation's time through the game speed (frames = fps x duration,
// rounded). Positions are room pixels, angles degrees, colours 0xBBGGRR.
// Game thread only.
#pragma once

#include <cstdint>

#include "data/SkeletonRuntime.h"

class CSprite;
struct CInstance;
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

    void Assign(const CSkeletonInstance* source);
    // Advances the tracks to frame (always forward) and places the skeleton;
    // with an instance, its Animation Update event runs before the world
    // transform.
    void Pose(int frame, CInstance* instance, float x, float y, float xscale, float yscale, float angle);
    // Draws the last pose into the batch; colour 0xBBGGRR, alpha 0..1.
    void Draw(uint32_t colour, float alpha);
    void DrawCollision();

    void SetAnimation(const char* name);
    void SetAnimationExt(const char* name, int track);
    const char* GetAnimation(int track);
    void ClearAnimation(int track);
    void SetMix(const char* from, const char* to, float duration);
    int GetFrameCount();
    void SetSkin(const char* name);
    const char* GetSkin();
    int SetAttachment(const char* slot, const char* attachment);
    const char* GetAttachment(const char* slot);
    void CreateAttachment(const char* name, CSprite* sprite, int frame, float x, float y, float xscale, float yscale,
                          float rotation);
    // box = left, top, right, bottom; 0 (nothing posed) until a pose has
    // given polygons.
    int GetBoundingBox(int32_t* box, int frame, float x, float y, float xscale, float yscale, float angle);

    bool CollidesPoint(int frame, float x, float y, float xscale, float yscale, float angle, float px, float py);
    bool CollidesLine(int frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                      float x2, float y2);
    bool CollidesRectangle(int frame, float x, float y, float xscale, float yscale, float angle, float x1, float y1,
                           float x2, float y2);
    bool CollidesEllipse(int frame, const SpriteRect& rect, int x, int y, float xscale, float yscale, float angle);
    bool CollidesSkeleton(int frame, CSkeletonInstance* other, int otherFrame, float x, float y, float xscale,
                          float yscale, float angle, float otherX, float otherY, float otherXscale,
                          float otherYscale, float otherAngle);
    bool CollidesSprite(int frame, float x, float y, float xscale, float yscale, float angle, CSprite* sprite,
                        int spriteFrame, const SpriteRect& spriteBox, float spriteX, float spriteY,
                        float spriteXscale, float spriteYscale, float spriteAngle);
};

// The runtime's page-texture hooks: a page of a block's atlas takes the
// block's embedded image, a page of a file's atlas the image file at path
// (save area, else bundle). Pages keep the texture id plus one (0: none).
void SkeletonAtlas_CreatePageTexture(spAtlasPage* page, const char* path);
void SkeletonAtlas_DisposePageTexture(spAtlasPage* page);

// Frames of an animation of that many seconds at the game's speed.
int Skeleton_FramesOf(float duration);
float Skeleton_GetAnimationDuration(CSkeletonInstance* state, const char* name);
void Skeleton_CreateAttachment(CSkeletonInstance* state, const char* name, CSprite* sprite, int frame, float x,
                               float y, float xscale, float yscale, float rotation);

// The skeleton branch of sprite drawing: instance is the one whose own sprite
// is drawn (Draw_CurrentInstance) or null; its state poses when it has one
// of this sprite.
void Skeleton_DrawSprite(CSkeletonSprite* sprite, int frame, uint32_t colour, float x, float y, float xscale,
                         float yscale, float angle, float alpha, CInstance* instance);
// Names may be null (first animation, default skin).
void Skeleton_Draw(CSkeletonSprite* sprite, const char* animation, const char* skin, int frame, uint32_t colour,
                   CInstance* instance, float x, float y, float xscale, float yscale, float angle, float alpha);
void Skeleton_DrawTime(CSkeletonSprite* sprite, const char* animation, const char* skin, float time, uint32_t colour,
                       float x, float y, float xscale, float yscale, float angle, float alpha);
void Skeleton_DrawCollision(CSkeletonSprite* sprite, const char* animation, int frame, float x, float y,
                            float xscale, float yscale, float angle);

// Into the ds_list of that index.
void Skeleton_ListAnimations(CSkeletonSprite* sprite, int list);
void Skeleton_ListSkins(CSkeletonSprite* sprite, int list);
void Skeleton_SlotData(CSkeletonSprite* sprite, int list);
// Through the ds_map of that index; 0 for an unknown bone or map.
int Skeleton_GetBoneData(CSkeletonInstance* state, const char* bone, int map);
int Skeleton_SetBoneData(CSkeletonInstance* state, const char* bone, int map);
int Skeleton_GetBoneState(CSkeletonInstance* state, const char* bone, int map);
int Skeleton_SetBoneState(CSkeletonInstance* state, const char* bone, int map);
