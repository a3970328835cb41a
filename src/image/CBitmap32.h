// CBitmap32: the working image of sprites and backgrounds, one block of
// width x height colour words (bytes R, G, B, A; rows top first, no
// padding) that it owns. Impossible requests (rectangles outside the
// source, unsupported formats, null sources, sizes whose block would not
// fit an i32 length) give an invalid image, on which every operation does
// nothing or returns null.
#pragma once

#include <cstdint>

class IBitmap;

enum GradientKind {
    GRADIENT_HORIZONTAL = 0,
    GRADIENT_VERTICAL = 1,
    GRADIENT_RECTANGLE = 2,
    GRADIENT_ELLIPSE = 3,
    GRADIENT_DOUBLE_HORIZONTAL = 4,
    GRADIENT_DOUBLE_VERTICAL = 5,
};

struct CBitmap32Data {
    int32_t length;  // bytes: width x height x 4
    uint32_t* pixels;
};

class CBitmap32 {
public:
    uint8_t valid;
    int32_t width;
    int32_t height;
    CBitmap32Data data;

    CBitmap32(const CBitmap32& source);
    // The w x h rectangle at (x, y) of the source.
    CBitmap32(const CBitmap32& source, int x, int y, int w, int h);
    // Solid colour (alpha made 255); sides below 1 become 1.
    CBitmap32(int w, int h, uint32_t colour);
    CBitmap32(int w, int h, uint32_t colour1, uint32_t colour2, int kind);
    // From a 24- or 32-bit image: opaque (alpha 255), or with keepAlpha a
    // 32-bit image as it is. removeBack keys out the bottom-left pixel's
    // colour; with it, smooth softens the cut edges.
    CBitmap32(IBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha = false);
    // Takes pixels, a memory-manager block of w x h colour words, as its own
    // (no copy; freed here when the size is impossible) and treats them as
    // the constructor above treats a 32-bit image.
    CBitmap32(uint8_t* pixels, int w, int h, bool removeBack, bool smooth, bool keepAlpha);
    virtual ~CBitmap32();
    CBitmap32& operator=(const CBitmap32&) = delete;

    void SetAlphaFromBitmap(const CBitmap32* other);
    void Resize(int w, int h);
    // New memory-manager block {left, top, right, bottom} of the pixels whose
    // alpha is not 0 (left > right when there are none); the caller frees it.
    int32_t* GetOpaqueBounds() const;
    // New 32-bit TBitmap with the same pixels, or null when invalid.
    IBitmap* ToIBitmap() const;
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    const CBitmap32Data* GetData() const { return &data; }
    // The pixels (alpha in the top byte) and their size; null, the sizes
    // untouched, when invalid.
    const uint32_t* GetPixels(int* w, int* h) const;

    void RemoveBackground();
    void BleedColours();
    void SmoothEdges();

private:
    bool Allocate(int w, int h);
    void Prepare(bool removeBack, bool smooth);
    void FromBitmap(IBitmap* bitmap, bool keepAlpha);
};
