// The writer of vector sprite data blocks: items (shapes of meshes, bitmaps),
// fill styles, the timeline with its frames and display objects, and the
// run-length masks. Coordinates are twentieths of a pixel as the block keeps
// them. Meshes get the header size of the block's version (8 words below 5,
// 10 at 5, 12 from 6); the counts a header has no room for are not written.
// Test tooling.
#pragma once

#include <cstdint>
#include <vector>

namespace gamebuild {

struct VectorXY {
    float x, y;
};

// 2 x 3 matrix by rows: x' = a x + c y + tx, y' = b x + d y + ty.
struct VectorAffine {
    float a = 1, c = 0, tx = 0, b = 0, d = 1, ty = 0;
};

struct VectorStyleData {
    uint32_t type = 1;  // 1 solid, 2 gradient, 3 bitmap; others write the type alone
    uint32_t colour = 0xFFFFFFFFu;
    uint32_t gradientKind = 0;
    std::vector<std::pair<uint32_t, uint32_t>> entries;  // ratio, colour
    uint32_t mode = 0;
    int32_t bitmapId = 0;
    VectorAffine matrix;
};

struct VectorMeshData {
    int32_t fillStyle = -1, lineColour = -1;
    std::vector<VectorXY> fillPoints;
    std::vector<uint32_t> edges;  // pairs
    std::vector<uint32_t> fillTriangles;  // triples
    std::vector<VectorXY> linePoints;
    std::vector<uint32_t> lineTriangles;
    std::vector<uint32_t> fillFringeEdges;
    std::vector<VectorXY> fillFringeVectors;
    std::vector<uint32_t> lineFringeEdges;
    std::vector<VectorXY> lineFringeVectors;
};

struct VectorSubShapeData {
    std::vector<VectorStyleData> styles;
    std::vector<uint32_t> lineColours;
    std::vector<VectorMeshData> meshes;
};

struct VectorItemData {
    uint32_t type = 1;  // 1 shape, 2 bitmap; others write type and id alone
    int32_t id = 0;
    std::vector<VectorSubShapeData> subShapes;  // shape
    // Bitmap: image kind, size and the three parts (empty: length 0).
    uint32_t imageKind = 6;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> data, alpha, colours;
};

struct VectorObjectData {
    int32_t visible = 1, item = 0, depth = 1, clipDepth = 0;
    int32_t multiply[4] = {256, 256, 256, 256};
    int32_t add[4] = {0, 0, 0, 0};
    VectorAffine matrix;
};

struct VectorFrameData {
    float minX = 0, maxX = 0, minY = 0, maxY = 0;  // in pixels; written x 20
    std::vector<VectorObjectData> objects;
};

struct VectorBlock {
    // Header: with versionWord the first word has bit 31 set and the version
    // follows; without it the version is 4 and version is not written.
    bool versionWord = true;
    uint32_t version = 6;
    std::vector<uint8_t> jpegTables;
    std::vector<VectorItemData> items;
    float minX = 0, maxX = 0, minY = 0, maxY = 0;  // in pixels; written x 20
    std::vector<VectorFrameData> frames;
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<std::vector<uint8_t>> masks;  // run-length bytes each

    std::vector<uint8_t> Build() const;
};

// The body of an extended SPRT entry of kind 1: the word that is not read,
// then the block.
std::vector<uint8_t> VectorSpriteBody(const std::vector<uint8_t>& block);
// Run-length bytes of a mask of 0/1 pixels (runs of at most 128).
std::vector<uint8_t> VectorMaskRuns(const std::vector<uint8_t>& pixels);

// A one-shape item of a solid-coloured triangle list over the points.
VectorItemData VectorSolidShape(int32_t id, uint32_t colour, const std::vector<VectorXY>& points,
                                const std::vector<uint32_t>& triangles);
// A rectangle (x, y, w, h in twentieths) as two triangles of one mesh.
VectorMeshData VectorRectangleMesh(float x, float y, float w, float h, int32_t fillStyle);

}  // namespace gamebuild
