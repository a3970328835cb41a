// Vector sprite data: the items (shapes of triangulated meshes, bitmaps),
// fill styles, and the timeline whose frames place items by depth with a
// clip depth, a colour transform and a matrix. Coordinates are twentieths of
// a pixel; bounds are kept in pixels (x 0.05). Matrices are 4 x 4 for row
// vectors. Everything here belongs to the sprite and goes with
// CSprite::FreeVectorData; textures are made through SpriteHooks.
//
// The block reader checks every count, length and offset against the block;
// an index of a triangle or fringe edge past its points (or vectors) leaves
// that part of the mesh undrawn. Item, style and colour indices are checked
// where they are drawn. Game thread only.
#pragma once

#include <cstdint>

#include "data/Sprite.h"

struct VectorPoint {
    float x, y;
};

struct VectorGradientEntry {
    uint32_t ratio;  // 0..255
    uint32_t colour;  // RGBA, red in the low byte
};

enum VectorStyleType : int32_t {
    VECTOR_STYLE_NONE = 0,  // any unknown style type: draws no fill
    VECTOR_STYLE_SOLID = 1,
    VECTOR_STYLE_GRADIENT = 2,
    VECTOR_STYLE_BITMAP = 3,
};

struct VectorFillStyle {
    int32_t type;
    uint32_t colour;  // solid
    // Gradient: kind 0 linear, 1 radial; its entries and texture (-1 none).
    int32_t gradientKind;
    int32_t entryCount;
    VectorGradientEntry* entries;
    int32_t texture;
    // Bitmap: fill mode (0, 2 repeat; 1, 3 clamp), the bitmap item's id and
    // the index of the first earlier item with that id (-1 none).
    int32_t mode;
    int32_t bitmapId;
    int32_t bitmapItem;
    float matrix[16];  // gradient and bitmap
};

struct VectorMesh {
    int32_t fillStyle;   // -1 none
    int32_t lineColour;  // -1 none
    int32_t fillPointCount, edgeCount, fillTriangleCount;
    int32_t linePointCount, lineTriangleCount;
    int32_t fillFringeEdgeCount, fillFringeVectorCount;
    int32_t lineFringeEdgeCount, lineFringeVectorCount;
    VectorPoint* fillPoints;
    uint16_t* edges;  // pairs; not drawn
    uint16_t* fillTriangles;  // triples
    VectorPoint* linePoints;
    uint16_t* lineTriangles;
    uint16_t* fillFringeEdges;  // pairs
    VectorPoint* fillFringeVectors;
    uint16_t* lineFringeEdges;
    VectorPoint* lineFringeVectors;
    // Cleared when an index of that part lies past its arrays.
    uint8_t fillValid, lineValid;
};

struct VectorSubShape {
    int32_t fillStyleCount, lineColourCount, meshCount;
    VectorFillStyle* fillStyles;
    uint32_t* lineColours;  // RGBA, red in the low byte
    VectorMesh* meshes;
};

enum VectorItemType : int32_t {
    VECTOR_ITEM_SHAPE = 1,
    VECTOR_ITEM_BITMAP = 2,
};

struct VectorItem {
    int32_t type;  // any other type draws nothing
    int32_t id;
    // Bitmap: its texture (-1 none) and the texture's size.
    int32_t texture;
    int32_t width, height;
    // Shape.
    int32_t subShapeCount;
    VectorSubShape* subShapes;
};

struct VectorDisplayObject {
    int32_t visible;
    int32_t item;
    int32_t depth;
    int32_t clipDepth;  // above 0: a mask for the objects that follow up to that depth
    int32_t multiply[4];  // r, g, b, a; 256 = 1.0
    int32_t add[4];
    int32_t fringeAdd[4];  // red 0, the rest as add
    float matrix[16];
};

struct VectorFrame {
    float minX, maxX, minY, maxY;
    int32_t objectCount;
    VectorDisplayObject* objects;
};

struct VectorTimeline {
    float minX, maxX, minY, maxY;
    int32_t frameCount;
    VectorFrame* frames;
    int32_t maskCount, maskWidth, maskHeight;
};

// What a bitmap item hands to the texture maker. Absent parts have length 0.
struct VectorBitmapSource {
    int32_t kind;  // 0..9 image kinds; others make nothing
    int32_t width, height;
    const uint8_t* data;
    int32_t dataLength;
    const uint8_t* alpha;
    int32_t alphaLength;
    const uint8_t* colours;
    int32_t colourLength;
    const uint8_t* jpegTables;  // the block's, null when it has none
    int32_t jpegLength;
};

// The gradient's colour at a ratio (clamped to 0..255); 0 without entries.
uint32_t VectorGradient_ColourAt(const VectorFillStyle* style, int ratio);
// The style's texture from its colours: linear 256 x 1, radial 64 x 64;
// other kinds none.
void VectorGradient_CreateTexture(VectorFillStyle* style);
// A bound in pixels toward zero, clamped to the i32 range (NaN 0).
int32_t Vector_Truncate(float value);
// The timeline's bounds as an inclusive box, each edge toward zero.
SpriteRect VectorTimeline_Box(const VectorTimeline* timeline);
// A 2 x 3 matrix (a, c, tx, b, d, ty) as a 4 x 4 for row vectors.
void VectorMatrix_From2x3(float* out, float a, float c, float tx, float b, float d, float ty);
