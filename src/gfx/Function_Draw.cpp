// The drawing built-ins: see the header.
#include "gfx/Function_Draw.h"

#include <algorithm>

#include <cmath>

#include "core/Builtin.h"
#include "core/Colour.h"
#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "data/Path.h"
#include "gfx/Graphics_Draw.h"
#include "gfx/Graphics_TextureDraw.h"
#include "gfx/Graphics_Window.h"
#include "gfx/PixelReadBack.h"
#include "gpu/GPUState.h"
#include "gpu/GraphicsDevice.h"
#include "image/PNG_Write.h"
#include "room/Room.h"

namespace {

// The round rectangles without their own radii.
const float CORNER_RADIUS = 10.0f;
// The kind Path_Draw opens its strip with. It goes to the same GR_Draw_PrimitiveBegin as the kind
// a script gives F_DrawPrimitiveBegin, so the two share one numbering.
const int PRIMITIVE_LINE_STRIP = 3;

// Read as a signed number and kept bit for bit, so -1 becomes 0xFFFFFFFF. The top byte is not
// cleared here; callers that care about it mask it or force it.
uint32_t Colour(RValue* args, int index) { return (uint32_t)TNGetInt32(args, index); }

float F(RValue* args, int index) { return TNGetFloat(args, index); }

void Real(RValue* result, double value) { RValue_SetReal(result, value); }

}  // namespace

// ---- Draw state and colours ----

void F_DrawSetColour(RValue*, CInstance*, CInstance*, int, RValue* args) { GR_SetColour(Colour(args, 0)); }

void F_DrawSetAlpha(RValue*, CInstance*, CInstance*, int, RValue* args) { GR_SetAlpha(F(args, 0)); }

void F_DrawGetColour(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    // Only the three colour bytes reach the script: a stored 0xFF0000FF is given back as 255.
    Real(result, GR_GetColour() & 0xFFFFFF);
}

void F_DrawGetAlpha(RValue* result, CInstance*, CInstance*, int, RValue*) { Real(result, GR_GetAlpha()); }

// Signed and unmasked: a component past 255 carries into the next byte.
void F_MakeColourRGB(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    int32_t red = TNGetInt32(args, 0), green = TNGetInt32(args, 1), blue = TNGetInt32(args, 2);
    // Summed unsigned so that large components wrap instead of overflowing a signed int, then
    // turned back to signed. (255, 128, 0) gives 255 + 32768 = 33023; (300, 0, 0) gives 300, which
    // reads back as red 44 and green 1.
    Real(result, (int32_t)((uint32_t)red + (uint32_t)green * 256u + (uint32_t)blue * 65536u));
}

void F_MakeColourHSV(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // Each component keeps its low 8 bits and is not clamped: 256 becomes 0 and -1 becomes 255.
    const uint8_t hsv[3] = {(uint8_t)TNGetInt32(args, 0), (uint8_t)TNGetInt32(args, 1), (uint8_t)TNGetInt32(args, 2)};
    Real(result, Colour_HSVToRGB(hsv));
}

// Quotients and remainders truncate toward zero, so a negative colour gives
// components of 0 or below.
void F_ColourGetRed(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // 33023 gives 255 here, and -1 gives -1 rather than 255.
    Real(result, TNGetInt32(args, 0) % 256);
}

void F_ColourGetGreen(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // For 33023 the quotient is 128 (32768 / 256), and the second remainder drops whatever belongs
    // to blue and above.
    Real(result, (TNGetInt32(args, 0) / 256) % 256);
}

void F_ColourGetBlue(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    // The last remainder matters for colours with a top byte: 0x01020304 / 65536 is 0x0102, which
    // leaves 2.
    Real(result, (TNGetInt32(args, 0) / 65536) % 256);
}

// The three HSV getters differ only in the shift: Colour_RGBToHSV packs hue in the low byte,
// saturation in the next and value in the third. The mask keeps the result within 0..255, even for
// negative colours, unlike the red, green and blue getters.
static void HSVByte(RValue* result, RValue* args, int shift)
{
    Real(result, (Colour_RGBToHSV(Colour(args, 0)) >> shift) & 0xFF);
}

void F_ColourGetHue(RValue* result, CInstance*, CInstance*, int, RValue* args) { HSVByte(result, args, 0); }

void F_ColourGetSaturation(RValue* result, CInstance*, CInstance*, int, RValue* args) { HSVByte(result, args, 8); }

void F_ColourGetValue(RValue* result, CInstance*, CInstance*, int, RValue* args) { HSVByte(result, args, 16); }

void F_MergeColour(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    Real(result, Colour_Merge(Colour(args, 0), Colour(args, 1), F(args, 2)));
}

void F_DrawSetBlendMode(RValue*, CInstance*, CInstance*, int, RValue* args) { GR_SetBlendMode(TNGetInt32(args, 0)); }

void F_DrawSetBlendModeExt(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_SetBlendModeExt(TNGetInt32(args, 0), TNGetInt32(args, 1));
}

void F_DrawSetColourWriteEnable(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_SetColourWriteEnable(TNGetBool(args, 0), TNGetBool(args, 1), TNGetBool(args, 2), TNGetBool(args, 3));
}

void F_DrawSetAlphaTest(RValue*, CInstance*, CInstance*, int, RValue* args) { GR_SetAlphaTest(TNGetBool(args, 0)); }

void F_DrawSetAlphaTestRefValue(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_SetAlphaTestRef(TNGetInt32(args, 0));
}

void F_DrawGetAlphaTest(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    Real(result, GR_GetAlphaTest() ? 1 : 0);
}

void F_DrawGetAlphaTestRefValue(RValue* result, CInstance*, CInstance*, int, RValue*)
{
    Real(result, GR_GetAlphaTestRef());
}

// The top byte is forced to 255, so the alpha of this clear does not depend on what the script
// left there. F_DrawClearAlpha passes its alpha separately instead.
void F_DrawClear(RValue*, CInstance*, CInstance*, int, RValue* args) { GR_Draw_Clear(Colour(args, 0) | 0xFF000000u); }

void F_DrawClearAlpha(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_ClearAlpha(Colour(args, 0), F(args, 1));
}

// ---- Shapes ----

void F_DrawPoint(RValue*, CInstance*, CInstance*, int, RValue* args) { GR_Draw_Point(F(args, 0), F(args, 1)); }

void F_DrawPointColour(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // Scripts give coordinates first and colours after them, while the shape back ends take
    // colours and the outline flag first. The indices are therefore out of order here and in the
    // shapes below; check both sides when changing one.
    GR_Draw_PointColour(Colour(args, 2), F(args, 0), F(args, 1));
}

void F_DrawLine(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_Line(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

void F_DrawLineWidth(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_LineWidth(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}

void F_DrawLineColour(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_LineColour(Colour(args, 4), Colour(args, 5), F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

void F_DrawLineWidthColour(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // The width takes argument 4, which moves the colours to 5 and 6; in F_DrawLineColour they are
    // 4 and 5.
    GR_Draw_LineWidthColour(Colour(args, 5), Colour(args, 6), F(args, 0), F(args, 1), F(args, 2), F(args, 3),
                            F(args, 4));
}

void F_DrawRectangle(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_Rectangle(TNGetBool(args, 4), F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

void F_DrawRectangleColour(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_RectangleColour(Colour(args, 4), Colour(args, 5), Colour(args, 6), Colour(args, 7), TNGetBool(args, 8),
                            F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

void F_DrawRoundRect(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // The same constant serves as horizontal and vertical radius, so the corners are quarter
    // circles.
    GR_Draw_RoundRect(TNGetBool(args, 4), F(args, 0), F(args, 1), F(args, 2), F(args, 3), CORNER_RADIUS,
                      CORNER_RADIUS);
}

// The outline is read as a number: any value above 0 draws the edges.
void F_DrawRoundRectExt(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // 0.2 selects the outline; 0, a negative number and NaN do not.
    GR_Draw_RoundRect(F(args, 6) > 0.0f, F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5));
}

void F_DrawRoundRectColour(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_RoundRectColour(Colour(args, 4), Colour(args, 5), TNGetBool(args, 6), F(args, 0), F(args, 1), F(args, 2),
                            F(args, 3), CORNER_RADIUS, CORNER_RADIUS);
}

void F_DrawRoundRectColourExt(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // The radii at 4 and 5 push the colours to 6 and 7 and the outline to 8. The outline goes
    // through TNGetBool here, not through the comparison F_DrawRoundRectExt makes, so a change to
    // one test does not reach the other.
    GR_Draw_RoundRectColour(Colour(args, 6), Colour(args, 7), TNGetBool(args, 8), F(args, 0), F(args, 1), F(args, 2),
                            F(args, 3), F(args, 4), F(args, 5));
}

// The outline is read as a number: any value above 0 draws the edges.
void F_DrawTriangle(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_Triangle(F(args, 6) > 0.0f, F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5));
}

void F_DrawTriangleColour(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_TriangleColour(Colour(args, 6), Colour(args, 7), Colour(args, 8), TNGetBool(args, 9), F(args, 0),
                           F(args, 1), F(args, 2), F(args, 3), F(args, 4), F(args, 5));
}

void F_DrawCircle(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_Circle(TNGetBool(args, 3), F(args, 0), F(args, 1), F(args, 2));
}

void F_DrawCircleColour(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_CircleColour(Colour(args, 3), Colour(args, 4), TNGetBool(args, 5), F(args, 0), F(args, 1), F(args, 2));
}

void F_DrawEllipse(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_Ellipse(TNGetBool(args, 4), F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

void F_DrawEllipseColour(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_EllipseColour(Colour(args, 4), Colour(args, 5), TNGetBool(args, 6), F(args, 0), F(args, 1), F(args, 2),
                          F(args, 3));
}

void F_DrawSetCirclePrecision(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_SetCirclePrecision(TNGetInt32(args, 0));
}

void F_DrawArrow(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_Arrow(F(args, 0), F(args, 1), F(args, 2), F(args, 3), F(args, 4));
}

void F_DrawButton(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_Button(TNGetBool(args, 4), F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

void F_DrawHealthbar(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    float x1 = F(args, 0), y1 = F(args, 1), x2 = F(args, 2), y2 = F(args, 3), amount = F(args, 4);
    uint32_t back = Colour(args, 5), low = Colour(args, 6), high = Colour(args, 7);
    int direction = TNGetInt32(args, 8);
    bool showBack = TNGetBool(args, 9), showBorder = TNGetBool(args, 10);
    // The back end takes three bar colours but the script gives two, so the middle one is blended
    // here, halfway between low and high. The amount is handed on as given.
    GR_Draw_Healthbar(back, low, Colour_Merge(low, high, 0.5f), high, direction, showBack, showBorder, x1, y1, x2, y2,
                      amount);
}

// A line strip through length / 4 even steps of the path; unless absolute,
// moved so that it starts at (x, y).
static void Path_Draw(const CPath* path, bool absolute, float x, float y)
{
    float startX, startY, speed;
    path->GetPosition(0.0f, &startX, &startY, &speed);
    // With x = 100 and a path starting at 30, a relative draw shifts every point by 70, which puts
    // the first vertex on 100. An absolute draw adds x and y as they are, so F_DrawPath passes
    // zeros to keep the path's own coordinates.
    float dx = absolute ? x : x - startX, dy = absolute ? y : y - startY;
    // About one step per 4 units of length: a length of 100 gives 25 steps and 26 vertices. With
    // the default rounding, ties go to even, so a length of 2 (0.5) gives 0 steps.
    long steps = lrintf(path->GetLength() * 0.25f);
    // Leaving before the primitive is opened keeps begin and end paired, and keeps a zero out of
    // the division in the loop. A path this short draws nothing.
    if (steps <= 0) return;
    // -1 stands for no texture, as in F_DrawPrimitiveBegin.
    GR_Draw_PrimitiveBegin(PRIMITIVE_LINE_STRIP, -1);
    // The upper bound is included so that the last fraction is exactly 1 and the strip reaches the
    // end of the path.
    for (long i = 0; i <= steps; i++) {
        float px, py;
        path->GetPosition((float)i / (float)steps, &px, &py, &speed);
        GR_Draw_Vertex(px + dx, py + dy);
    }
    GR_Draw_PrimitiveEnd();
}

void F_DrawPath(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    int index = TNGetInt32(args, 0);
    // Read in both modes, though an absolute draw does not use them.
    float x = F(args, 1), y = F(args, 2);
    bool absolute = TNGetBool(args, 3);
    // Tested before Path_Get, because Path_Draw uses the path without a null test. A missing path
    // is reported and nothing is drawn.
    if (!Path_Exists(index)) {
        Error_Report("Trying to drawn non-existing path.", 0);
        return;
    }
    if (absolute) Path_Draw(Path_Get(index), true, 0.0f, 0.0f);
    else Path_Draw(Path_Get(index), false, x, y);
}

// ---- Free primitives ----

void F_DrawPrimitiveBegin(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_PrimitiveBegin(TNGetInt32(args, 0), -1);
}

void F_DrawPrimitiveBeginTexture(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // Read into a local so that argument 0 is converted before argument 1; C++ fixes no order
    // among the arguments of a single call.
    int kind = TNGetInt32(args, 0);
    GR_Draw_PrimitiveBegin(kind, TNGetPtrOrInt(args, 1));
}

// A script primitive spans several built-ins: begin, one call for each vertex, then this. What is
// gathered in between is held by the back end, the same one Path_Draw uses for its own strip.
void F_DrawPrimitiveEnd(RValue*, CInstance*, CInstance*, int, RValue*) { GR_Draw_PrimitiveEnd(); }

void F_DrawVertex(RValue*, CInstance*, CInstance*, int, RValue* args) { GR_Draw_Vertex(F(args, 0), F(args, 1)); }

void F_DrawVertexColour(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_VertexColour(F(args, 0), F(args, 1), Colour(args, 2), F(args, 3));
}

void F_DrawVertexTexture(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    GR_Draw_VertexTexture(F(args, 0), F(args, 1), F(args, 2), F(args, 3));
}

void F_DrawVertexTextureColour(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // Position, texture coordinates, colour, alpha: the vertex calls keep the script's order,
    // unlike the coloured shapes.
    GR_Draw_VertexTextureColour(F(args, 0), F(args, 1), F(args, 2), F(args, 3), Colour(args, 4), F(args, 5));
}

void F_ShaderEnableCornerId(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    // Written straight into the texture-drawing state, so it holds for later draws and not just
    // for the next one.
    g_GfxTextureDraw.cornerIdEnabled = TNGetBool(args, 0);
}

// ---- Pixels and the screen ----

// The pixel under a room position through the view being drawn; 0 when it
// cannot be read.
static uint32_t PixelAt(RValue* args)
{
    float x = F(args, 0), y = F(args, 1);
    int portX, portY;
    // Scripts give room coordinates but the read needs pixels of the port, so the answer depends
    // on which view is current at the time of the call.
    GR_Window_RoomToPort(View_Current, &portX, &portY, x, y);
    return GR_GetPixel(portX, portY);
}

void F_DrawGetPixel(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    Real(result, PixelAt(args) & 0xFFFFFF);
}

// Keeps the top byte that F_DrawGetPixel masks off. The value is unsigned, so 0xFF0000FF arrives
// as 4278190335 and not as a negative number; a double holds it exactly.
void F_DrawGetPixelExt(RValue* result, CInstance*, CInstance*, int, RValue* args) { Real(result, PixelAt(args)); }

bool Screen_SavePart(const char* name, int x, int y, int width, int height)
{
    int renderWidth = GR_Window_GetRenderWidth(), renderHeight = GR_Window_GetRenderHeight();
    // Clipped in 64 bits: any int corner and size may come from a script.
    int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    // The far sides come from the corner as given, before x and y are overwritten below. With x =
    // -10 and width = 50, left is 0 and right is 40, so 40 columns are saved and the part off the
    // screen is cut, not shifted in.
    int64_t right = std::min<int64_t>((int64_t)x + width, renderWidth);
    int64_t bottom = std::min<int64_t>((int64_t)y + height, renderHeight);
    // Catches zero and negative sizes as well as rectangles wholly outside the render area.
    if (right - left < 1 || bottom - top < 1) return false;
    // The casts lose nothing: past the test above, both corners lie between 0 and the render size.
    x = (int)left;
    y = (int)top;
    width = (int)(right - left);
    height = (int)(bottom - top);
    int columns = 0, rows = 0;
    // The reader reports the size it delivered in columns and rows. The loop and the PNG writer go
    // by those, not by the size asked for.
    uint8_t* pixels = GR_ReadScreenPixels(renderWidth, renderHeight, x, y, width, height, &columns, &rows);
    if (pixels == nullptr) return false;
    // Four bytes a pixel with alpha last. Alpha left over from blending would otherwise show as
    // transparency in the file. The size_t cast keeps the product from overflowing an int.
    for (size_t i = 0; i < (size_t)columns * rows; i++) pixels[i * 4 + 3] = 0xFF;
    // The outcome is kept in a local so that the buffer, which this function must free, is
    // released whether or not the write worked.
    bool written = write_png_file(name, pixels, columns, rows);
    MEMORY_FREE(pixels);
    return written;
}

void F_ScreenSave(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = TNGetString(args, 0);
    // The full render rectangle, which the clipping leaves unchanged.
    Real(result, Screen_SavePart(name, 0, 0, GR_Window_GetRenderWidth(), GR_Window_GetRenderHeight()) ? 1 : 0);
}

void F_ScreenSavePart(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    const char* name = TNGetString(args, 0);
    int x = TNGetInt32(args, 1), y = TNGetInt32(args, 2), width = TNGetInt32(args, 3), height = TNGetInt32(args, 4);
    Real(result, Screen_SavePart(name, x, y, width, height) ? 1 : 0);
}
