// Skeleton drawing: a posed skeleton state's attachments into the vertex
// batch, the outlines of its bounding polygons, and the entry points that
// pose a skeleton sprite (an instance's own state, else a state made for the
// call) at the game's speed and draw it. Colours are 0xBBGGRR, alpha 0..1,
// angles in degrees. Game thread only.
#pragma once

#include <cstdint>

struct CInstance;
struct CSkeletonInstance;
struct CSkeletonSprite;

// The state's last pose.
void Skeleton_DrawState(CSkeletonInstance* state, uint32_t colour, float alpha);
// The bounds' box and each polygon's edges, in the draw colour.
void Skeleton_DrawBounds(const CSkeletonInstance* state);

// The skeleton branch of sprite drawing: instance is the one whose own sprite
// is drawn (Draw_CurrentInstance) or null; its state poses, with its
// Animation Update event, when it has one of this sprite.
void Skeleton_DrawSprite(CSkeletonSprite* sprite, int frame, uint32_t colour, float x, float y, float xscale,
                         float yscale, float angle, float alpha, CInstance* instance);
// Names may be null (first animation, default skin).
void Skeleton_Draw(CSkeletonSprite* sprite, const char* animation, const char* skin, int frame, uint32_t colour,
                   CInstance* instance, float x, float y, float xscale, float yscale, float angle, float alpha);
void Skeleton_DrawTime(CSkeletonSprite* sprite, const char* animation, const char* skin, float time, uint32_t colour,
                       float x, float y, float xscale, float yscale, float angle, float alpha);
void Skeleton_DrawCollision(CSkeletonSprite* sprite, const char* animation, int frame, float x, float y,
                            float xscale, float yscale, float angle);
