// The drawing built-ins of the Graphic family: the draw colour and alpha,
// colour arithmetic, blend, colour-write and alpha-test states, clears, the
// shapes, free primitives, paths, single pixels read back and the screen
// saved as PNG files. Each reads its arguments by position and calls one back
// end; none keeps state. Colours are script colours (red in the low byte),
// alphas 0..1, angles in degrees. Game thread only, GL context current.
#pragma once

#include "core/Builtin.h"

BUILTIN(F_DrawSetColour);
BUILTIN(F_DrawSetAlpha);
BUILTIN(F_DrawGetColour);
BUILTIN(F_DrawGetAlpha);
BUILTIN(F_MakeColourRGB);
BUILTIN(F_MakeColourHSV);
BUILTIN(F_ColourGetRed);
BUILTIN(F_ColourGetGreen);
BUILTIN(F_ColourGetBlue);
BUILTIN(F_ColourGetHue);
BUILTIN(F_ColourGetSaturation);
BUILTIN(F_ColourGetValue);
BUILTIN(F_MergeColour);
BUILTIN(F_DrawSetBlendMode);
BUILTIN(F_DrawSetBlendModeExt);
BUILTIN(F_DrawSetColourWriteEnable);
BUILTIN(F_DrawSetAlphaTest);
BUILTIN(F_DrawSetAlphaTestRefValue);
BUILTIN(F_DrawGetAlphaTest);
BUILTIN(F_DrawGetAlphaTestRefValue);
BUILTIN(F_DrawClear);
BUILTIN(F_DrawClearAlpha);

BUILTIN(F_DrawPoint);
BUILTIN(F_DrawLine);
BUILTIN(F_DrawLineWidth);
BUILTIN(F_DrawRectangle);
BUILTIN(F_DrawRoundRect);
BUILTIN(F_DrawRoundRectExt);
BUILTIN(F_DrawTriangle);
BUILTIN(F_DrawCircle);
BUILTIN(F_DrawEllipse);
BUILTIN(F_DrawArrow);
BUILTIN(F_DrawButton);
BUILTIN(F_DrawHealthbar);
BUILTIN(F_DrawPath);
BUILTIN(F_DrawPointColour);
BUILTIN(F_DrawLineColour);
BUILTIN(F_DrawLineWidthColour);
BUILTIN(F_DrawRectangleColour);
BUILTIN(F_DrawRoundRectColour);
BUILTIN(F_DrawRoundRectColourExt);
BUILTIN(F_DrawTriangleColour);
BUILTIN(F_DrawCircleColour);
BUILTIN(F_DrawEllipseColour);
BUILTIN(F_DrawSetCirclePrecision);

BUILTIN(F_DrawPrimitiveBegin);
BUILTIN(F_DrawPrimitiveBeginTexture);
BUILTIN(F_DrawPrimitiveEnd);
BUILTIN(F_DrawVertex);
BUILTIN(F_DrawVertexColour);
BUILTIN(F_DrawVertexTexture);
BUILTIN(F_DrawVertexTextureColour);

// The corner-id switch of the quad writers, for game shaders.
BUILTIN(F_ShaderEnableCornerId);

BUILTIN(F_DrawGetPixel);
BUILTIN(F_DrawGetPixelExt);
// The file name resolves inside the save area; the result is 1 when the
// PNG file was written, else 0.
BUILTIN(F_ScreenSave);
BUILTIN(F_ScreenSavePart);

// Saves the rectangle of the render area (clipped to it) as a PNG file with
// every pixel opaque; true when the file was written.
bool Screen_SavePart(const char* name, int x, int y, int width, int height);
