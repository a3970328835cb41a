// Drawing a frame of a vector sprite (the record's vector data,
// data/Sprite_Vector.h) into the vertex batch. Colours are 0xBBGGRR, alpha
// 0..1, angles in degrees. Game thread only.
#pragma once

#include <cstdint>

class CSprite;

void Sprite_DrawVector(const CSprite* sprite, int frame, uint32_t colour, float xorigin, float yorigin, float x,
                       float y, float xscale, float yscale, float angle, float alpha);
// The frame repeated across the area along the tiled axes.
void Sprite_DrawVectorTiled(const CSprite* sprite, int frame, bool htiled, bool vtiled, uint32_t colour, float x,
                            float y, float xscale, float yscale, float areaLeft, float areaTop, float areaWidth,
                            float areaHeight, float alpha);
