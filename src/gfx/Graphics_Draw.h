// The draw colour and alpha, and the shapes drawn with them: points, lines,
// triangles, rectangles, circles, ellipses, rounded rectangles, arrows,
// buttons, health bars and the primitive builder of draw_primitive_begin ...
// draw_primitive_end. Every shape goes into the vertex batch at the current
// 2D depth, untextured (on the white texture) unless a primitive names a
// texture. Points, lines and outlines sit 0.01 inside their pixel; filled
// boxes reach one pixel past their right and bottom edge. A colour word is
// 0xAABBGGRR. Main thread only.
#pragma once

#include <cstdint>

#include "gpu/Graphics_Texture.h"
#include "gpu/VertexBatch.h"

const int GR_PRIMITIVE_MAX_VERTICES = 1001;

uint32_t GR_MakeColour(int r, int g, int b);
// colour: a script colour; its top byte is replaced by the draw alpha.
// The draw colour and alpha, the circle precision with its table and the
// primitive being built, held by g_GfxDraw.
struct GfxDrawState {
    uint32_t colour = 0xFF000000u;
    int32_t alpha = 255;
    int32_t precision = 24;
    float cos[65] = {}, sin[65] = {};  // the circle at the precision, made by GR_Draw_Init
    struct Primitive {
        VertexPosColourUV vertices[GR_PRIMITIVE_MAX_VERTICES] = {};
        int count = 0;
        int kind = 0;
        TextureMapping texture = {-1, nullptr, 0.0f, 0.0f};
    } primitive;
};
extern GfxDrawState g_GfxDraw;  // this module's part of the gfx state, reset by Gfx_ResetState

void GR_SetColour(uint32_t colour);
// alpha: 0..1, clamped; truncated to a byte.
void GR_SetAlpha(float alpha);
uint32_t GR_GetColour();
// alpha 0..1 as a colour word's alpha byte: clamped, times 255, truncated.
int32_t GR_AlphaByte(float alpha);
float GR_GetAlpha();

void GR_Draw_Clear(uint32_t colour);
void GR_Draw_ClearAlpha(uint32_t colour, float alpha);

void GR_Draw_Point(float x, float y);
void GR_Draw_PointColour(uint32_t colour, float x, float y);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_LineColour(uint32_t colour1, uint32_t colour2, float x1, float y1, float x2, float y2);
void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void GR_Draw_LineWidthColour(uint32_t colour1, uint32_t colour2, float x1, float y1, float x2, float y2, float width);
void GR_Draw_Triangle(bool outline, float x1, float y1, float x2, float y2, float x3, float y3);
void GR_Draw_TriangleColour(uint32_t colour1, uint32_t colour2, uint32_t colour3, bool outline, float x1, float y1,
                            float x2, float y2, float x3, float y3);
void GR_Draw_Rectangle(bool outline, float x1, float y1, float x2, float y2);
// Corner colours clockwise from (x1, y1).
void GR_Draw_RectangleColour(uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4, bool outline,
                             float x1, float y1, float x2, float y2);

// Segments of circles and ellipses: a multiple of 4 from 4 to 64.
void GR_Draw_SetCirclePrecision(int precision);
int GR_Draw_GetCirclePrecision();
void GR_Draw_Circle(bool outline, float x, float y, float r);
void GR_Draw_CircleColour(uint32_t centre, uint32_t edge, bool outline, float x, float y, float r);
void GR_Draw_Ellipse(bool outline, float x1, float y1, float x2, float y2);
void GR_Draw_EllipseColour(uint32_t centre, uint32_t edge, bool outline, float x1, float y1, float x2, float y2);
void GR_Draw_RoundRect(bool outline, float x1, float y1, float x2, float y2, float cornerWidth, float cornerHeight);
void GR_Draw_RoundRectColour(uint32_t centre, uint32_t edge, bool outline, float x1, float y1, float x2, float y2,
                             float cornerWidth, float cornerHeight);

// texture: a texture value from a script (-1 for none); anything the runner
// did not hand out is "Illegal texture supplied." and draws untextured.
void GR_Draw_PrimitiveBegin(int kind, int64_t texture);
void GR_Draw_Vertex(float x, float y);
void GR_Draw_VertexColour(float x, float y, uint32_t colour, float alpha);
void GR_Draw_VertexTexture(float x, float y, float u, float v);
void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
void GR_Draw_PrimitiveEnd();

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void GR_Draw_Button(bool up, float x1, float y1, float x2, float y2);
// direction: 1 grows from the right, 2 from the top, 3 from the bottom,
// anything else from the left; amount 0..100.
void GR_Draw_Healthbar(uint32_t backColour, uint32_t minColour, uint32_t midColour, uint32_t maxColour, int direction,
                       bool showBack, bool showBorder, float x1, float y1, float x2, float y2, float amount);

// Start-up: precision 24.
void GR_Draw_Init();
// Colour black, alpha 1, precision 24, an empty primitive (tests, start-up).
void GR_Draw_Reset();
