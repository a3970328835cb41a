// The vector data block writer; see the header.
#include "gamebuild/VectorBlock.h"

#include <cstring>

namespace gamebuild {

namespace {

// Builds a vector sprite block by appending to one growing byte buffer. Build writes the header,
// items, frames and masks in a fixed order, handing the same Out to the helper writers, which
// append in turn. Nothing goes back to patch earlier bytes, so a count or length has to be written
// before the data it describes, and moving a call changes the format. Words are copied as they lie
// in memory, in the byte order of the machine running the tool. The functions after Build make its
// inputs, such as shapes and mask runs, or wrap its result as a sprite body.
struct Out {
    std::vector<uint8_t> bytes;
    void U32(uint32_t value) { Raw(&value, 4); }
    void F32(float value) { Raw(&value, 4); }
    void Raw(const void* data, size_t size)
    {
        const uint8_t* p = (const uint8_t*)data;
        bytes.insert(bytes.end(), p, p + size);
    }
    // Aligns the whole buffer, not just the last part: 5 bytes get three zeros, 8 bytes get none.
    void Pad()
    {
        while (bytes.size() % 4) bytes.push_back(0);
    }
    void Matrix(const VectorAffine& m)
    {
        for (float value : {m.a, m.c, m.tx, m.b, m.d, m.ty}) F32(value);
    }
    void Points(const std::vector<VectorXY>& points)
    {
        for (const VectorXY& p : points) {
            F32(p.x);
            F32(p.y);
        }
    }
    void Words(const std::vector<uint32_t>& words)
    {
        for (uint32_t word : words) U32(word);
    }
};

// A style carries no length of its own, so its type alone tells where the next one starts. A
// gradient with two entries takes 12 + 2 * 2 = 16 words, a bitmap style 12.
void WriteStyle(Out& out, const VectorStyleData& style)
{
    out.U32(style.type);
    if (style.type == 1) {
        out.U32(style.colour);
    } else if (style.type == 2) {
        out.U32(style.gradientKind);
        out.Matrix(style.matrix);
        for (int i = 0; i < 3; i++) out.U32(0);
        out.U32((uint32_t)style.entries.size());
        for (const auto& entry : style.entries) {
            out.U32(entry.first);
            out.U32(entry.second);
        }
    } else if (style.type == 3) {
        out.U32(style.mode);
        out.U32((uint32_t)style.bitmapId);
        out.Matrix(style.matrix);
        for (int i = 0; i < 3; i++) out.U32(0);
    }
}

void WriteMesh(Out& out, const VectorMeshData& mesh, uint32_t version)
{
    // This one number picks both the counts written and the arrays that follow, which keeps the
    // two in step.
    const size_t words = version < 5 ? 8 : (version == 5 ? 10 : 12);
    // Edges are counted in pairs and triangles in triples, so 6 triangle indices give a count of
    // 2. The lists must hold whole pairs and triples, because every index is written below. A
    // style or colour of -1 goes out as 0xFFFFFFFF.
    const uint32_t header[12] = {0,
                                 (uint32_t)mesh.fillStyle,
                                 (uint32_t)mesh.lineColour,
                                 (uint32_t)mesh.fillPoints.size(),
                                 (uint32_t)(mesh.edges.size() / 2),
                                 (uint32_t)(mesh.fillTriangles.size() / 3),
                                 (uint32_t)mesh.linePoints.size(),
                                 (uint32_t)(mesh.lineTriangles.size() / 3),
                                 (uint32_t)(mesh.fillFringeEdges.size() / 2),
                                 (uint32_t)mesh.fillFringeVectors.size(),
                                 (uint32_t)(mesh.lineFringeEdges.size() / 2),
                                 (uint32_t)mesh.lineFringeVectors.size()};
    for (size_t i = 0; i < words; i++) out.U32(header[i]);
    out.Points(mesh.fillPoints);
    out.Words(mesh.edges);
    out.Words(mesh.fillTriangles);
    out.Points(mesh.linePoints);
    out.Words(mesh.lineTriangles);
    if (words >= 10) {
        out.Words(mesh.fillFringeEdges);
        out.Points(mesh.fillFringeVectors);
    }
    if (words >= 12) {
        out.Words(mesh.lineFringeEdges);
        out.Points(mesh.lineFringeVectors);
    }
}

void WriteItem(Out& out, const VectorItemData& item, uint32_t version)
{
    out.U32(item.type);
    out.U32((uint32_t)item.id);
    if (item.type == 1) {
        for (int i = 0; i < 4; i++) out.F32(0);
        out.U32((uint32_t)item.subShapes.size());
        for (const VectorSubShapeData& shape : item.subShapes) {
            out.U32((uint32_t)shape.styles.size());
            out.U32((uint32_t)shape.lineColours.size());
            out.U32((uint32_t)shape.meshes.size());
            for (const VectorStyleData& style : shape.styles) WriteStyle(out, style);
            out.Words(shape.lineColours);
            for (const VectorMeshData& mesh : shape.meshes) WriteMesh(out, mesh, version);
        }
    } else if (item.type == 2) {
        // The casts give the list a single element type; casting back to unsigned keeps the bits.
        for (int32_t word : {(int32_t)item.imageKind, item.width, item.height, (int32_t)item.data.size(),
                             (int32_t)item.alpha.size(), (int32_t)item.colours.size()}) {
            out.U32((uint32_t)word);
        }
        out.Raw(item.data.data(), item.data.size());
        out.Raw(item.alpha.data(), item.alpha.size());
        out.Raw(item.colours.data(), item.colours.size());
        // The three parts run on without gaps and are padded once at the end: lengths 5, 2 and 0
        // take 7 bytes and one zero.
        out.Pad();
    }
}

void WriteBounds(Out& out, float minX, float maxX, float minY, float maxY)
{
    for (float value : {minX, maxX, minY, maxY}) out.F32(value * 20.0f);
}

}  // namespace

std::vector<uint8_t> VectorBlock::Build() const
{
    Out out;
    // Must stay below 2^31, since bit 31 of the first word is the version flag. With 100 table
    // bytes that word is 0x80000064.
    uint32_t length = (uint32_t)jpegTables.size();
    if (versionWord) {
        out.U32(0x80000000u | length);
        out.U32(version);
    } else {
        out.U32(length);
    }
    // Without a version word the version member is ignored, so its default of 6 cannot enlarge the
    // mesh headers.
    uint32_t meshVersion = versionWord ? version : 4;
    out.Raw(jpegTables.data(), jpegTables.size());
    out.Pad();
    out.U32((uint32_t)items.size());
    for (const VectorItemData& item : items) WriteItem(out, item, meshVersion);
    out.U32(0);
    out.U32((uint32_t)frames.size());
    WriteBounds(out, minX, maxX, minY, maxY);
    // The mask count and size come ahead of the frames, though the mask bytes come after them.
    out.U32((uint32_t)masks.size());
    out.U32((uint32_t)maskWidth);
    out.U32((uint32_t)maskHeight);
    for (const VectorFrameData& frame : frames) {
        out.U32((uint32_t)frame.objects.size());
        WriteBounds(out, frame.minX, frame.maxX, frame.minY, frame.maxY);
        for (const VectorObjectData& object : frame.objects) {
            // Each object takes 25 words (100 bytes), zero filler included.
            for (int32_t word : {object.visible, object.item, object.depth, object.clipDepth}) out.U32((uint32_t)word);
            for (int32_t value : object.multiply) out.U32((uint32_t)value);
            for (int32_t value : object.add) out.U32((uint32_t)value);
            for (int i = 0; i < 4; i++) out.F32(0);
            out.Matrix(object.matrix);
            for (int i = 0; i < 3; i++) out.U32(0);
        }
    }
    for (const std::vector<uint8_t>& mask : masks) {
        // The length leaves out the padding that follows the runs.
        out.U32((uint32_t)mask.size());
        out.Raw(mask.data(), mask.size());
        out.Pad();
    }
    return out.bytes;
}

std::vector<uint8_t> VectorSpriteBody(const std::vector<uint8_t>& block)
{
    std::vector<uint8_t> body(4, 0);
    body.insert(body.end(), block.begin(), block.end());
    return body;
}

// Each byte holds the value in bit 7 and the run length less one below it: 130 set pixels give
// 0xFF, 0x81. Runs take no notice of row ends, and an empty mask gives no bytes.
std::vector<uint8_t> VectorMaskRuns(const std::vector<uint8_t>& pixels)
{
    std::vector<uint8_t> runs;
    size_t i = 0;
    while (i < pixels.size()) {
        uint8_t value = pixels[i] ? 1 : 0;
        size_t n = 1;
        while (n < 128 && i + n < pixels.size() && (pixels[i + n] ? 1 : 0) == value) n++;
        runs.push_back((uint8_t)(value << 7 | (n - 1)));
        i += n;
    }
    return runs;
}

VectorItemData VectorSolidShape(int32_t id, uint32_t colour, const std::vector<VectorXY>& points,
                                const std::vector<uint32_t>& triangles)
{
    VectorItemData item;
    item.type = 1;
    item.id = id;
    VectorSubShapeData shape;
    VectorStyleData style;
    style.type = 1;
    style.colour = colour;
    shape.styles.push_back(style);
    VectorMeshData mesh;
    // Index of the one style pushed above.
    mesh.fillStyle = 0;
    mesh.fillPoints = points;
    mesh.fillTriangles = triangles;
    shape.meshes.push_back(mesh);
    item.subShapes.push_back(shape);
    return item;
}

VectorMeshData VectorRectangleMesh(float x, float y, float w, float h, int32_t fillStyle)
{
    VectorMeshData mesh;
    mesh.fillStyle = fillStyle;
    mesh.fillPoints = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    // Both triangles share the diagonal from corner 0 to corner 2.
    mesh.fillTriangles = {0, 1, 2, 0, 2, 3};
    return mesh;
}

}  // namespace gamebuild
