// Sprite drawing: the entry points that pick the frame, cull sprites wholly
// outside the local view bounds and hand the frame to the graphics core's
// page-entry or texture drawers, to the vector drawer (draw/Sprite_VectorDraw.h)
// or to the skeleton glue (plainly, transformed and simply only). Colours are
// 0xBBGGRR, alpha 0..1, angles in degrees. Game thread only.
#pragma once

#include <cstdint>

class CSprite;
struct CInstance;

// The instance whose own sprite is being drawn (draw_self, an instance's
// default draw), null otherwise: a skeleton sprite drawn meanwhile takes
// that instance's skeleton state.
extern CInstance* Draw_CurrentInstance;

void Sprite_Draw(const CSprite* sprite, int frame, uint32_t colour, float x, float y, float xscale, float yscale,
                 float angle, float alpha);
void Sprite_DrawSimple(const CSprite* sprite, int frame, float x, float y);
void Sprite_DrawPos(const CSprite* sprite, int frame, uint32_t colour, float x1, float y1, float x2, float y2, float x3,
                    float y3, float x4, float y4, float alpha);
void Sprite_DrawStretched(const CSprite* sprite, int frame, uint32_t colour, float x, float y, float w, float h,
                          float alpha);
void Sprite_DrawPart(const CSprite* sprite, int frame, uint32_t colour, float left, float top, float width,
                     float height, float x, float y, float xscale, float yscale, float alpha);
void Sprite_DrawGeneral(const CSprite* sprite, int frame, uint32_t colour1, uint32_t colour2, uint32_t colour3,
                        uint32_t colour4, float left, float top, float width, float height, float x, float y,
                        float xscale, float yscale, float angle, float alpha);
void Sprite_DrawTiled(const CSprite* sprite, int frame, bool htiled, bool vtiled, uint32_t colour, float x, float y,
                      float xscale, float yscale, float areaLeft, float areaTop, float areaWidth, float areaHeight,
                      float alpha);
