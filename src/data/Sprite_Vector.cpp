// Vector sprite data: the block reader, the run-length masks, gradient
// colours and the freeing of it all. Every read goes through BlockReader,
// which checks it against the block's size; a count is refused before
// anything is allocated for it when the rest of the block cannot hold that
// many of the smallest record.
#include "data/Sprite_Vector.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/LoadSave.h"
#include "core/MemoryManager.h"
#include "data/Sprite.h"
#include "gpu/Graphics_Texture.h"

// Masks may hold at most this many pixels beyond what their runs could
// describe (128 pixels a byte): a few empty masks, never gigabytes.
static const uint64_t MASK_SLACK = 1u << 24;

namespace {

// A cursor over a block it does not own. It keeps at no greater than size, so Left cannot wrap
// around; each method tests the remaining bytes before it moves.
struct BlockReader {
    const uint8_t* data;
    uint32_t size;
    uint32_t at;
    char why[96];

    bool Fail(const char* format, uint64_t value)
    {
        // Only the first failure is kept, as later ones follow from it. The buffer must therefore
        // start out empty, and each format takes exactly one %llu.
        if (why[0] == 0) snprintf(why, sizeof why, format, (unsigned long long)value);
        return false;
    }
    uint32_t Left() const { return size - at; }
    bool U32(uint32_t* out, const char* what)
    {
        if (Left() < 4) return Fail(what, at);
        // Copied bytewise because the position need not be aligned; the word is taken in the
        // machine's own byte order.
        memcpy(out, data + at, 4);
        at += 4;
        return true;
    }
    bool I32(int32_t* out, const char* what) { return U32((uint32_t*)out, what); }
    bool F32(float* out, const char* what)
    {
        uint32_t bits;
        if (!U32(&bits, what)) return false;
        memcpy(out, &bits, 4);
        return true;
    }
    bool Skip(uint64_t bytes, const char* what)
    {
        // The length arrives in 64 bits and is compared before it is narrowed, so an oversized one
        // cannot wrap into a small step.
        if (bytes > Left()) return Fail(what, at);
        at += (uint32_t)bytes;
        return true;
    }
    // Sections start on a multiple of 4; a block may end unpadded.
    void Pad()
    {
        // Position 13 moves to 16, or to 14 when the block is 14 bytes long. The sum is made in 64
        // bits so that it cannot wrap near the top of the range.
        uint64_t aligned = ((uint64_t)at + 3) & ~3ull;
        at = aligned > size ? size : (uint32_t)aligned;
    }
    // A count of records of at least unit bytes each that the rest can hold.
    bool Count(uint32_t* out, uint32_t unit, const char* what)
    {
        if (!U32(out, what)) return false;
        // Ten records of 8 bytes with only 60 bytes left are refused here. The reported position
        // is that of the count itself, hence the 4 taken off.
        if ((uint64_t)*out * unit > Left()) return Fail(what, at - 4);
        return true;
    }
};

// The zero fill matters to failed loads: records not yet reached have null pointers and zero
// counts, so FreeItem and FreeVectorData can walk a half-read tree. A count of 0 yields null.
template <class T>
T* NewArray(uint64_t count)
{
    if (count == 0) return nullptr;
    auto* array = (T*)MEMORY_ALLOC(sizeof(T) * (size_t)count);
    memset((void*)array, 0, sizeof(T) * (size_t)count);
    return array;
}

bool ReadMatrix(BlockReader& in, float* matrix)
{
    float m[6];
    for (float& value : m) {
        if (!in.F32(&value, "a matrix at byte %llu runs past the block")) return false;
    }
    // The block stores the six floats row by row, which is the parameter order of this call.
    VectorMatrix_From2x3(matrix, m[0], m[1], m[2], m[3], m[4], m[5]);
    return true;
}

bool ReadStyle(BlockReader& in, VectorFillStyle* style, const VectorItem* items, int itemsRead)
{
    // Zero would pass for a texture or an item index, so both start at -1, before the type is set
    // that lets FreeStyle release a texture.
    style->texture = -1;
    style->bitmapItem = -1;
    uint32_t type;
    if (!in.U32(&type, "a fill style at byte %llu runs past the block")) return false;
    switch (type) {
    case VECTOR_STYLE_SOLID:
        style->type = VECTOR_STYLE_SOLID;
        return in.U32(&style->colour, "a solid colour at byte %llu runs past the block");
    case VECTOR_STYLE_GRADIENT: {
        style->type = VECTOR_STYLE_GRADIENT;
        uint32_t count;
        if (!in.I32(&style->gradientKind, "a gradient at byte %llu runs past the block") ||
            !ReadMatrix(in, style->matrix) || !in.Skip(12, "a gradient at byte %llu runs past the block") ||
            !in.Count(&count, 8, "gradient entries at byte %llu run past the block")) {
            return false;
        }
        style->entryCount = (int32_t)count;
        style->entries = NewArray<VectorGradientEntry>(count);
        // Count has already proved that all entries fit, at 8 bytes each, so these reads cannot
        // fail and carry no message.
        for (uint32_t i = 0; i < count; i++) {
            in.U32(&style->entries[i].ratio, "");
            in.U32(&style->entries[i].colour, "");
        }
        // Needs the kind and the entries in place, since the texture is computed from them.
        VectorGradient_CreateTexture(style);
        return true;
    }
    case VECTOR_STYLE_BITMAP: {
        style->type = VECTOR_STYLE_BITMAP;
        if (!in.I32(&style->mode, "a bitmap fill at byte %llu runs past the block") ||
            !in.I32(&style->bitmapId, "a bitmap fill at byte %llu runs past the block") ||
            !ReadMatrix(in, style->matrix) || !in.Skip(12, "a bitmap fill at byte %llu runs past the block")) {
            return false;
        }
        // Only items read before the current shape are searched, so a bitmap has to precede the
        // shapes that use it. The first match wins; with none, bitmapItem stays -1.
        for (int i = 0; i < itemsRead; i++) {
            if (items[i].type == VECTOR_ITEM_BITMAP && items[i].id == style->bitmapId) {
                style->bitmapItem = i;
                break;
            }
        }
        return true;
    }
    // An unknown type takes up just its type word, and reading goes on with the next style.
    default: style->type = VECTOR_STYLE_NONE; return true;
    }
}

// Every index of the list below limit.
bool IndicesBelow(const uint16_t* indices, uint64_t count, int32_t limit)
{
    for (uint64_t i = 0; i < count; i++) {
        if (indices[i] >= limit) return false;
    }
    return true;
}

bool ReadMesh(BlockReader& in, VectorMesh* mesh, uint32_t version)
{
    // Version 5 adds the two counts of the fill fringe and later versions the two of the line
    // fringe. Words that are not read stay 0, so older meshes simply have empty fringe arrays.
    const int headerWords = version < 5 ? 8 : (version == 5 ? 10 : 12);
    uint32_t words[12] = {};
    for (int i = 0; i < headerWords; i++) {
        if (!in.U32(&words[i], "a mesh header at byte %llu runs past the block")) return false;
    }
    mesh->fillStyle = (int32_t)words[1];
    mesh->lineColour = (int32_t)words[2];
    // Points and vectors take 8 bytes, each index 4; the arrays in file order.
    const uint64_t P = words[3], Q = words[4], R = words[5], S = words[6], T = words[7], U = words[8], W = words[9],
                   X = words[10], Y = words[11];
    // Summed in 64 bits, so 32-bit counts cannot overflow it. Once the total fits the block, each
    // count is below 2^29, which makes the casts to int32_t and the unchecked reads below sound.
    const uint64_t bytes = 8 * P + 8 * Q + 12 * R + 8 * S + 12 * T + 8 * U + 8 * W + 8 * X + 8 * Y;
    if (bytes > in.Left()) return in.Fail("mesh arrays at byte %llu run past the block", in.at);
    mesh->fillPointCount = (int32_t)P;
    mesh->edgeCount = (int32_t)Q;
    mesh->fillTriangleCount = (int32_t)R;
    mesh->linePointCount = (int32_t)S;
    mesh->lineTriangleCount = (int32_t)T;
    mesh->fillFringeEdgeCount = (int32_t)U;
    mesh->fillFringeVectorCount = (int32_t)W;
    mesh->lineFringeEdgeCount = (int32_t)X;
    mesh->lineFringeVectorCount = (int32_t)Y;
    auto points = [&](uint64_t count) {
        auto* out = NewArray<VectorPoint>(count);
        for (uint64_t i = 0; i < count; i++) {
            in.F32(&out[i].x, "");
            in.F32(&out[i].y, "");
        }
        return out;
    };
    // Indices are words in the block, kept as their low 16 bits.
    auto indices = [&](uint64_t count) {
        auto* out = NewArray<uint16_t>(count);
        for (uint64_t i = 0; i < count; i++) {
            uint32_t word = 0;
            in.U32(&word, "");
            // A word of 65537 is stored as 1; the range checks further down see this shortened
            // value.
            out[i] = (uint16_t)word;
        }
        return out;
    };
    // Each call moves the reader on, so these nine must stay in the order of the block.
    mesh->fillPoints = points(P);
    mesh->edges = indices(2 * Q);
    mesh->fillTriangles = indices(3 * R);
    mesh->linePoints = points(S);
    mesh->lineTriangles = indices(3 * T);
    mesh->fillFringeEdges = indices(2 * U);
    mesh->fillFringeVectors = points(W);
    mesh->lineFringeEdges = indices(2 * X);
    mesh->lineFringeVectors = points(Y);
    // A fringe index is checked against both the point and the vector array, so the smaller count
    // is the limit: 100 points with 96 vectors allow indices up to 95.
    int32_t fillFringeLimit = (int32_t)(P < W ? P : W), lineFringeLimit = (int32_t)(S < Y ? S : Y);
    // An index out of range does not fail the load; it only clears the flag for that half of the
    // mesh, and fill and line are judged apart.
    mesh->fillValid = IndicesBelow(mesh->fillTriangles, 3 * R, (int32_t)P) &&
                      IndicesBelow(mesh->fillFringeEdges, 2 * U, fillFringeLimit);
    mesh->lineValid = IndicesBelow(mesh->lineTriangles, 3 * T, (int32_t)S) &&
                      IndicesBelow(mesh->lineFringeEdges, 2 * X, lineFringeLimit);
    return true;
}

bool ReadShape(BlockReader& in, VectorItem* item, const VectorItem* items, int itemsRead, uint32_t version)
{
    uint32_t count;
    if (!in.Skip(16, "a shape at byte %llu runs past the block") ||
        !in.Count(&count, 12, "sub-shapes at byte %llu run past the block")) {
        return false;
    }
    item->subShapes = NewArray<VectorSubShape>(count);
    // The count is stored before the sub-shapes are read, so that a failure partway still lets
    // FreeItem reach those already filled.
    item->subShapeCount = (int32_t)count;
    for (uint32_t s = 0; s < count; s++) {
        VectorSubShape* shape = &item->subShapes[s];
        uint32_t styles, colours, meshes;
        if (!in.U32(&styles, "a sub-shape at byte %llu runs past the block") ||
            !in.U32(&colours, "a sub-shape at byte %llu runs past the block") ||
            !in.U32(&meshes, "a sub-shape at byte %llu runs past the block")) {
            return false;
        }
        // Each style takes a word at least, each mesh its header.
        uint64_t least = 4 * (uint64_t)styles + 4 * (uint64_t)colours + 32 * (uint64_t)meshes;
        if (least > in.Left()) return in.Fail("a sub-shape's styles at byte %llu run past the block", in.at);
        shape->fillStyles = NewArray<VectorFillStyle>(styles);
        shape->fillStyleCount = (int32_t)styles;
        for (uint32_t i = 0; i < styles; i++) {
            if (!ReadStyle(in, &shape->fillStyles[i], items, itemsRead)) return false;
        }
        // Checked again because styles may take more than their minimum. With 40 bytes left, one
        // style, one colour and one mesh pass the first test, but a solid style uses 8 bytes, and
        // the remaining 32 are short of the 36 needed.
        if ((uint64_t)colours * 4 + 32 * (uint64_t)meshes > in.Left()) {
            return in.Fail("line colours at byte %llu run past the block", in.at);
        }
        shape->lineColours = NewArray<uint32_t>(colours);
        shape->lineColourCount = (int32_t)colours;
        for (uint32_t i = 0; i < colours; i++) in.U32(&shape->lineColours[i], "");
        shape->meshes = NewArray<VectorMesh>(meshes);
        shape->meshCount = (int32_t)meshes;
        for (uint32_t i = 0; i < meshes; i++) {
            if (!ReadMesh(in, &shape->meshes[i], version)) return false;
        }
    }
    return true;
}

bool ReadBitmap(BlockReader& in, VectorItem* item, const uint8_t* jpegTables, uint32_t jpegLength)
{
    item->texture = -1;
    int32_t words[6];
    for (int32_t& word : words) {
        if (!in.I32(&word, "a bitmap at byte %llu runs past the block")) return false;
    }
    VectorBitmapSource source = {};
    source.kind = words[0];
    source.width = words[1];
    source.height = words[2];
    // Negative lengths count as 0, which also leaves the matching pointer null below.
    source.dataLength = words[3] > 0 ? words[3] : 0;
    source.alphaLength = words[4] > 0 ? words[4] : 0;
    source.colourLength = words[5] > 0 ? words[5] : 0;
    uint64_t bytes = (uint64_t)source.dataLength + (uint64_t)source.alphaLength + (uint64_t)source.colourLength;
    if (bytes > in.Left()) return in.Fail("bitmap data at byte %llu runs past the block", in.at);
    // Pixel data, alpha and colours lie back to back in that order. The pointers lead into the
    // block itself, so they are good only as long as the caller keeps it.
    const uint8_t* at = in.data + in.at;
    source.data = source.dataLength > 0 ? at : nullptr;
    source.alpha = source.alphaLength > 0 ? at + source.dataLength : nullptr;
    source.colours = source.colourLength > 0 ? at + source.dataLength + source.alphaLength : nullptr;
    source.jpegTables = jpegLength > 0 ? jpegTables : nullptr;
    source.jpegLength = (int32_t)jpegLength;
    // The reader moves past the data whether or not a hook is set; otherwise the next item would
    // be read from the middle of this one.
    in.at += (uint32_t)bytes;
    in.Pad();
    // Without a hook the item keeps texture -1 and a size of 0, and the load still succeeds.
    if (SpriteHooks.vectorBitmapTexture) {
        item->texture = SpriteHooks.vectorBitmapTexture(&source, &item->width, &item->height);
    }
    return true;
}

bool ReadTimeline(BlockReader& in, VectorTimeline* timeline)
{
    uint32_t unused, frames;
    float bounds[4];
    if (!in.U32(&unused, "the timeline at byte %llu runs past the block") ||
        !in.Count(&frames, 20, "the timeline's frames at byte %llu run past the block")) {
        return false;
    }
    for (float& value : bounds) {
        if (!in.F32(&value, "the timeline at byte %llu runs past the block")) return false;
    }
    uint32_t masks, maskWidth, maskHeight;
    if (!in.U32(&masks, "the timeline at byte %llu runs past the block") ||
        !in.U32(&maskWidth, "the timeline at byte %llu runs past the block") ||
        !in.U32(&maskHeight, "the timeline at byte %llu runs past the block")) {
        return false;
    }
    // Bounds are stored in twentieths of a pixel, so 2000 becomes 100. Their order is left, right,
    // top, bottom, unlike the order of a SpriteRect.
    timeline->minX = bounds[0] * 0.05f;
    timeline->maxX = bounds[1] * 0.05f;
    timeline->minY = bounds[2] * 0.05f;
    timeline->maxY = bounds[3] * 0.05f;
    timeline->maskCount = (int32_t)masks;
    timeline->maskWidth = (int32_t)maskWidth;
    timeline->maskHeight = (int32_t)maskHeight;
    // Larger values would turn negative in the int32_t fields. The position reported is that of
    // the first of the three words, 12 bytes back.
    if (masks > 0x7FFFFFFF || maskWidth > 0x7FFFFFFF || maskHeight > 0x7FFFFFFF) {
        return in.Fail("mask count or size at byte %llu out of range", in.at - 12);
    }
    timeline->frames = NewArray<VectorFrame>(frames);
    timeline->frameCount = (int32_t)frames;
    for (uint32_t f = 0; f < frames; f++) {
        VectorFrame* frame = &timeline->frames[f];
        uint32_t objects;
        // An object is exactly 100 bytes: 12 words, 16 skipped, a matrix of 24 and 12 skipped.
        if (!in.Count(&objects, 100, "a frame's objects at byte %llu run past the block")) return false;
        float frameBounds[4];
        for (float& value : frameBounds) {
            if (!in.F32(&value, "a frame at byte %llu runs past the block")) return false;
        }
        frame->minX = frameBounds[0] * 0.05f;
        frame->maxX = frameBounds[1] * 0.05f;
        frame->minY = frameBounds[2] * 0.05f;
        frame->maxY = frameBounds[3] * 0.05f;
        frame->objects = NewArray<VectorDisplayObject>(objects);
        frame->objectCount = (int32_t)objects;
        for (uint32_t i = 0; i < objects; i++) {
            VectorDisplayObject* object = &frame->objects[i];
            int32_t words[12];
            for (int32_t& word : words) {
                if (!in.I32(&word, "a display object at byte %llu runs past the block")) return false;
            }
            object->visible = words[0];
            object->item = words[1];
            object->depth = words[2];
            object->clipDepth = words[3];
            for (int c = 0; c < 4; c++) {
                object->multiply[c] = words[4 + c];
                object->add[c] = words[8 + c];
                // The fringe uses the same added colour except for component 0, which is held at
                // zero.
                object->fringeAdd[c] = c == 0 ? 0 : words[8 + c];
            }
            if (!in.Skip(16, "a display object at byte %llu runs past the block") || !ReadMatrix(in, object->matrix) ||
                !in.Skip(12, "a display object at byte %llu runs past the block")) {
                return false;
            }
        }
    }
    return true;
}

void FreeStyle(VectorFillStyle* style)
{
    MEMORY_FREE(style->entries);
    // Only gradients own their texture. A bitmap fill refers to an item by index, and FreeItem
    // releases that item's texture.
    if (style->type == VECTOR_STYLE_GRADIENT && style->texture >= 0) GR_Texture_Free(style->texture);
}

void FreeMesh(VectorMesh* mesh)
{
    void* arrays[] = {mesh->fillPoints,      mesh->edges,           mesh->fillTriangles,
                      mesh->linePoints,      mesh->lineTriangles,   mesh->fillFringeEdges,
                      mesh->fillFringeVectors, mesh->lineFringeEdges, mesh->lineFringeVectors};
    for (void* array : arrays) MEMORY_FREE(array);
}

void FreeItem(VectorItem* item)
{
    if (item->type == VECTOR_ITEM_BITMAP && item->texture >= 0) GR_Texture_Free(item->texture);
    // Works from the inside out, since the counts and pointers of the inner arrays live in the
    // arrays freed after them. Items that are not shapes have a count of 0 here from the zero
    // fill.
    for (int s = 0; s < item->subShapeCount; s++) {
        VectorSubShape* shape = &item->subShapes[s];
        for (int i = 0; i < shape->fillStyleCount; i++) FreeStyle(&shape->fillStyles[i]);
        for (int i = 0; i < shape->meshCount; i++) FreeMesh(&shape->meshes[i]);
        MEMORY_FREE(shape->fillStyles);
        MEMORY_FREE(shape->lineColours);
        MEMORY_FREE(shape->meshes);
    }
    MEMORY_FREE(item->subShapes);
}

}  // namespace

// Converting a float that does not fit an int32_t is undefined in C++, so NaN becomes 0 and large
// values stop at the ends of the range before the cast. The cast drops the fraction towards zero:
// -3.7 gives -3.
int32_t Vector_Truncate(float value)
{
    if (!(value == value)) return 0;
    if (value >= 2147483647.0f) return 0x7FFFFFFF;
    if (value <= -2147483648.0f) return (int32_t)0x80000000;
    return (int32_t)value;
}

SpriteRect VectorTimeline_Box(const VectorTimeline* timeline)
{
    return {Vector_Truncate(timeline->minX), Vector_Truncate(timeline->minY), Vector_Truncate(timeline->maxX),
            Vector_Truncate(timeline->maxY)};
}

void VectorMatrix_From2x3(float* out, float a, float c, float tx, float b, float d, float ty)
{
    // The translation sits in the last four elements, and a point maps to x' = a*x + c*y + tx and
    // y' = b*x + d*y + ty.
    const float m[16] = {a, b, 0, 0, c, d, 0, 0, 0, 0, 1, 0, tx, ty, 0, 1};
    memcpy(out, m, sizeof m);
}

uint32_t VectorGradient_ColourAt(const VectorFillStyle* style, int ratio)
{
    int count = style->entryCount;
    if (count < 1) return 0;
    const VectorGradientEntry* entries = style->entries;
    // Ratios outside 0 to 255 are clamped; the radial texture relies on this for its corners.
    uint32_t r = ratio < 0 ? 0 : (ratio > 255 ? 255 : (uint32_t)ratio);
    if (r < entries[0].ratio) return entries[0].colour;
    for (int i = 1; i < count; i++) {
        // Stops at the first later entry at or above r. The entry before it is then at or below r,
        // so r - r0 cannot wrap.
        if (entries[i].ratio < r) continue;
        uint32_t r0 = entries[i - 1].ratio, r1 = entries[i].ratio;
        // The weight runs from 0 to 256, and 256 yields the upper colour exactly. For entries at 0
        // and 255, ratio 64 gives 64 * 256 / 255 = 64, a quarter of the way. Equal ratios would
        // divide by zero, so they take the earlier colour.
        uint32_t t = r1 == r0 ? 0 : ((r - r0) * 256) / (r1 - r0);
        uint32_t c0 = entries[i - 1].colour, c1 = entries[i].colour;
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            uint32_t a = c0 >> shift & 0xFF, b = c1 >> shift & 0xFF;
            // Alpha is blended before its shift, so two opaque ends stay opaque.
            uint32_t value = shift == 8    ? (((b * t) & ~0xFFu) + a * (256 - t)) >> 8
                             : shift == 24 ? (a * (256 - t) + b * t) >> 8
                                           : ((a * (256 - t)) >> 8) + ((b * t) >> 8);
            out |= (value & 0xFF) << shift;
        }
        return out;
    }
    return entries[count - 1].colour;
}

void VectorGradient_CreateTexture(VectorFillStyle* style)
{
    style->texture = -1;
    // Any other kind is left without a texture, marked by -1.
    if (style->gradientKind != 0 && style->gradientKind != 1) return;
    bool radial = style->gradientKind == 1;
    // A linear gradient needs one texel per ratio, 256 in a row; a radial one is drawn as a 64x64
    // disc.
    int width = radial ? 64 : 256, height = radial ? 64 : 1;
    auto* pixels = (uint32_t*)MEMORY_ALLOC(sizeof(uint32_t) * (size_t)(width * height));
    for (int i = 0; i < height; i++) {
        for (int j = 0; j < width; j++) {
            // The centre is texel (31,31), and a distance of 31 reaches ratio 255. The corner
            // (63,63) comes to 372, which VectorGradient_ColourAt clamps, so the last colour fills
            // the area outside the circle.
            int ratio = radial ? (int)(sqrt((double)((i - 31) * (i - 31) + (j - 31) * (j - 31))) / 31.0 * 255.0) : j;
            pixels[i * width + j] = VectorGradient_ColourAt(style, ratio);
        }
    }
    style->texture = GR_Texture_CreateFromPixels(width, height, (const uint8_t*)pixels, width * height * 4);
    MEMORY_FREE(pixels);
}

// Also clears up after a load that stopped partway, and resets pointers and counts so that a
// second call finds nothing to free. The masks are separate and stay; FreeMasks handles them.
void CSprite::FreeVectorData()
{
    for (int i = 0; i < vectorItemCount; i++) FreeItem(&vectorItems[i]);
    MEMORY_FREE(vectorItems);
    vectorItems = nullptr;
    vectorItemCount = 0;
    if (vectorTimeline) {
        for (int f = 0; f < vectorTimeline->frameCount; f++) MEMORY_FREE(vectorTimeline->frames[f].objects);
        MEMORY_FREE(vectorTimeline->frames);
        MEMORY_FREE(vectorTimeline);
        vectorTimeline = nullptr;
    }
}

void CSprite::LoadVectorMasks(const uint8_t* const* blocks, const uint32_t* lengths, int count)
{
    FreeMasks();
    // The old masks are already gone here, so a sprite that is not precise ends up with none.
    if (count < 1 || !precise) return;
    uint64_t bytes = (uint64_t)(width > 0 ? width : 0) * (uint64_t)(height > 0 ? height : 0);
    if (bytes > 0x7FFFFFFF) return;
    masks = (SpriteMask*)MEMORY_ALLOC(sizeof(SpriteMask) * (size_t)count);
    maskCount = count;
    for (int m = 0; m < count; m++) {
        masks[m].size = (int32_t)bytes;
        masks[m].pixels = (uint8_t*)MEMORY_ALLOC(bytes > 0 ? (size_t)bytes : 1);
        // Runs may stop before the mask is full; the pixels they do not reach stay empty.
        memset(masks[m].pixels, 0, bytes > 0 ? (size_t)bytes : 1);
        // Runs past the mask's end are dropped.
        uint64_t at = 0;
        for (uint32_t i = 0; i < lengths[m] && at < bytes; i++) {
            uint8_t run = blocks[m][i];
            // The top bit is the pixel value and the low seven bits the length less one: 0x83 is
            // four solid pixels, 0x05 six empty ones. Runs carry on across row ends.
            uint64_t n = (uint64_t)(run & 0x7F) + 1;
            if (n > bytes - at) n = bytes - at;
            memset(masks[m].pixels + at, run >> 7, (size_t)n);
            at += n;
        }
    }
    masksPresent = 1;
}

bool CSprite::LoadVectorData(const uint8_t* block, uint32_t size, int xorigin, int yorigin, const char** why)
{
    // The reason is handed out as a pointer to this buffer, so it holds only until the next failed
    // load overwrites it.
    static char failure[96];
    // The old vector data goes first, so a failed load leaves the sprite with none, though its
    // size, box and masks are unchanged.
    FreeVectorData();
    if (block == nullptr) {
        if (why) *why = "no vector data";
        return false;
    }
    BlockReader in = {block, size, 0, {}};
    uint32_t header, version = 4, jpegLength, itemCount = 0;
    const uint8_t* jpegTables = nullptr;
    bool read = in.U32(&header, "the header at byte %llu runs past the block");
    // The header's top bit announces a version word, and its other 31 bits give the length of the
    // JPEG tables. 0x80000010 means a version follows and then 16 bytes of tables; without the bit
    // the version is 4.
    if (read && (header & 0x80000000u)) read = in.U32(&version, "the version at byte %llu runs past the block");
    jpegLength = header & 0x7FFFFFFFu;
    if (read) {
        jpegTables = block + in.at;
        read = in.Skip(jpegLength, "JPEG tables at byte %llu run past the block");
        in.Pad();
    }
    if (read) read = in.Count(&itemCount, 8, "items at byte %llu run past the block");
    if (read) {
        vectorItems = NewArray<VectorItem>(itemCount);
        // Stored at once, so that the cleanup after a failure covers the items read so far.
        vectorItemCount = (int32_t)itemCount;
    }
    for (uint32_t i = 0; read && i < itemCount; i++) {
        VectorItem* item = &vectorItems[i];
        // Set before the type, because FreeItem would take the zero from the fresh array for a
        // texture of a bitmap item.
        item->texture = -1;
        uint32_t type;
        read = in.U32(&type, "an item at byte %llu runs past the block") &&
               in.I32(&item->id, "an item at byte %llu runs past the block");
        if (!read) break;
        item->type = (int32_t)type;
        if (type == VECTOR_ITEM_SHAPE) {
            // Passing i limits the lookup of bitmap fills to items that are already complete.
            read = ReadShape(in, item, vectorItems, (int)i, version);
        } else if (type == VECTOR_ITEM_BITMAP) {
            read = ReadBitmap(in, item, jpegTables, jpegLength);
        }
    }
    VectorTimeline* timeline = nullptr;
    if (read) {
        // Stored in the sprite before it is read, so FreeVectorData releases it if reading fails.
        timeline = vectorTimeline = NewArray<VectorTimeline>(1);
        read = ReadTimeline(in, timeline);
    }
    // The masks' run-length blocks, checked before any mask is made.
    const uint8_t** runs = nullptr;
    uint32_t* runLengths = nullptr;
    // This local hides the member of the same name, which still describes the old masks until
    // LoadVectorMasks replaces them.
    int maskCount = 0;
    if (read && timeline->maskCount > 0) {
        maskCount = timeline->maskCount;
        uint64_t pixels = (uint64_t)timeline->maskWidth * (uint64_t)timeline->maskHeight;
        // Each mask has at least its length word. The test also holds the count to 2^30, so the
        // product with the pixel count below stays within 64 bits.
        if ((uint64_t)maskCount * 4 > in.Left()) {
            read = in.Fail("masks at byte %llu run past the block", in.at);
        } else if (pixels > 0x7FFFFFFF || pixels * (uint64_t)maskCount > 128 * (uint64_t)size + MASK_SLACK) {
            read = in.Fail("masks of %llu pixels each are more than the block describes", pixels);
        } else {
            runs = NewArray<const uint8_t*>((uint64_t)maskCount);
            runLengths = NewArray<uint32_t>((uint64_t)maskCount);
        }
        for (int m = 0; read && m < maskCount; m++) {
            read = in.U32(&runLengths[m], "a mask at byte %llu runs past the block");
            // The run pointers lead into the caller's block and are used only when every length
            // has passed its check.
            runs[m] = block + in.at;
            if (read) read = in.Skip(runLengths[m], "a mask at byte %llu runs past the block");
            in.Pad();
        }
    }
    if (!read) {
        snprintf(failure, sizeof failure, "%s", in.why);
        if (why) *why = failure;
        MEMORY_FREE(runs);
        MEMORY_FREE(runLengths);
        // Items, textures and a partly read timeline are all released here.
        FreeVectorData();
        return false;
    }

    if (maskCount >= 1) {
        // Size and precise must be set before LoadVectorMasks, which takes its mask size from the
        // first and returns without masks when the second is 0.
        width = timeline->maskWidth;
        height = timeline->maskHeight;
        if (!vectorFromChunk) precise = 1;
        LoadVectorMasks(runs, runLengths, maskCount);
    } else {
        // Without masks the size is the right and lower edge of the bounds, not their extent:
        // bounds from 10 to 50 give 50.
        width = Vector_Truncate(timeline->maxX);
        height = Vector_Truncate(timeline->maxY);
        if (!vectorFromChunk) precise = 0;
        FreeMasks();
    }
    MEMORY_FREE(runs);
    MEMORY_FREE(runLengths);
    if (!vectorFromChunk) {
        bboxMode = BBOX_AUTOMATIC;
        preload = 1;
    }
    // A chunk sprite that is not precise keeps its box and origin, and the origin arguments are
    // then ignored.
    if (!vectorFromChunk || precise) {
        SpriteRect box = VectorTimeline_Box(timeline);
        bboxLeft = box.left;
        bboxTop = box.top;
        bboxRight = box.right;
        bboxBottom = box.bottom;
        xOrigin = xorigin;
        yOrigin = yorigin;
    }
    frameCount = timeline->frameCount;
    transparent = 1;
    // The radius is the distance from the origin to the farthest corner of the box: origin 0,0 and
    // a box to 30,40 give 50. Doubles keep the squares from overflowing, and the result is capped
    // before it is cast.
    double largest = 0;
    for (int32_t cx : {bboxLeft, bboxRight}) {
        for (int32_t cy : {bboxTop, bboxBottom}) {
            double dx = (double)cx - xOrigin, dy = (double)cy - yOrigin;
            double distance = sqrt(dx * dx + dy * dy);
            if (distance > largest) largest = distance;
        }
    }
    boundingRadius = largest >= 2147483647.0 ? 0x7FFFFFFF : (int32_t)largest;
    return true;
}

bool CSprite::LoadVectorFile(const char* path, int xorigin, int yorigin)
{
    int length = 0;
    auto* data = (uint8_t*)LoadSave_ReadSaveOrBundleFile(path, &length);
    if (data == nullptr) return false;
    // Has to precede the load, which reads this flag to decide whether precise, box mode and
    // preload are overwritten.
    vectorFromChunk = 0;
    bool loaded = LoadVectorData(data, (uint32_t)(length > 0 ? length : 0), xorigin, yorigin, nullptr);
    // The buffer can go now, since the items, frames and masks kept in the sprite are copies and
    // do not point into it.
    MEMORY_FREE(data);
    // The kind changes only on success, so a failed load leaves it as it was.
    if (loaded) kind = SPRITE_VECTOR;
    return loaded;
}
