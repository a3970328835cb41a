// The drawing built-ins of the Graphic family: the draw colour and alpha,
// colour arithmetic, blend, colour-write and alpha-test states, clears, the
// shapes, free primitives, paths, single pixels read back and the screen
// saved as PNG files. Each reads its arguments by position and calls one back
// end; none keeps state. Colours are script colours (red in the low byte),
// alphas 0..1, angles in degrees. Game thread only, GL context current.
#pragma once

struct RValue;
struct CInstance;

#define DRAW_BUILTIN(name) void name(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)

DRAW_BUILTIN(F_DrawSetColour);
DRAW_BUILTIN(F_DrawSetAlpha);
DRAW_BUILTIN(F_DrawGetColour);
DRAW_BUILTIN(F_DrawGetAlpha);
DRAW_BUILTIN(F_MakeColourRGB);
DRAW_BUILTIN(F_MakeColourHSV);
DRAW_BUILTIN(F_ColourGetRed);
DRAW_BUILTIN(F_ColourGetGreen);
DRAW_BUILTIN(F_ColourGetBlue);
DRAW_BUILTIN(F_ColourGetHue);
DRAW_BUILTIN(F_ColourGetSaturation);
DRAW_BUILTIN(F_ColourGetValue);
DRAW_BUILTIN(F_MergeColour);
DRAW_BUILTIN(F_DrawSetBlendMode);
DRAW_BUILTIN(F_DrawSetBlendModeExt);
DRAW_BUILTIN(F_DrawSetColourWriteEnable);
DRAW_BUILTIN(F_DrawSetAlphaTest);
DRAW_BUILTIN(F_DrawSetAlphaTestRefValue);
DRAW_BUILTIN(F_DrawGetAlphaTest);
DRAW_BUILTIN(F_DrawGetAlphaTestRefValue);
DRAW_BUILTIN(F_DrawClear);
DRAW_BUILTIN(F_DrawClearAlpha);

DRAW_BUILTIN(F_DrawPoint);
DRAW_BUILTIN(F_DrawLine);
DRAW_BUILTIN(F_DrawLineWidth);
DRAW_BUILTIN(F_DrawRectangle);
DRAW_BUILTIN(F_DrawRoundRect);
DRAW_BUILTIN(F_DrawRoundRectExt);
DRAW_BUILTIN(F_DrawTriangle);
DRAW_BUILTIN(F_DrawCircle);
DRAW_BUILTIN(F_DrawEllipse);
DRAW_BUILTIN(F_DrawArrow);
DRAW_BUILTIN(F_DrawButton);
DRAW_BUILTIN(F_DrawHealthbar);
DRAW_BUILTIN(F_DrawPath);
DRAW_BUILTIN(F_DrawPointColour);
DRAW_BUILTIN(F_DrawLineColour);
DRAW_BUILTIN(F_DrawLineWidthColour);
DRAW_BUILTIN(F_DrawRectangleColour);
DRAW_BUILTIN(F_DrawRoundRectColour);
DRAW_BUILTIN(F_DrawRoundRectColourExt);
DRAW_BUILTIN(F_DrawTriangleColour);
DRAW_BUILTIN(F_DrawCircleColour);
DRAW_BUILTIN(F_DrawEllipseColour);
DRAW_BUILTIN(F_DrawSetCirclePrecision);

DRAW_BUILTIN(F_DrawPrimitiveBegin);
DRAW_BUILTIN(F_DrawPrimitiveBeginTexture);
DRAW_BUILTIN(F_DrawPrimitiveEnd);
DRAW_BUILTIN(F_DrawVertex);
DRAW_BUILTIN(F_DrawVertexColour);
DRAW_BUILTIN(F_DrawVertexTexture);
DRAW_BUILTIN(F_DrawVertexTextureColour);

// The corner-id switch of the quad writers, for game shaders.
DRAW_BUILTIN(F_ShaderEnableCornerId);

DRAW_BUILTIN(F_DrawGetPixel);
DRAW_BUILTIN(F_DrawGetPixelExt);
// The file name resolves inside the save area; the result is 1 when the
// PNG file was written, else 0.
DRAW_BUILTIN(F_ScreenSave);
DRAW_BUILTIN(F_ScreenSavePart);

#undef DRAW_BUILTIN

// Saves the rectangle of the render area (clipped to it) as a PNG file with
// every pixel opaque; true when the file was written.
bool Screen_SavePart(const char* name, int x, int y, int width, int height);
