// CBitmap32. Every constructor starts from an invalid image and becomes
// valid only through Allocate, which checks the size against the i32 block
// length, so the later operations can trust width x height x 4 == length.
#include "image/CBitmap32.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "core/MemoryManager.h"
#include "image/TBitmap.h"

namespace {

// Creates, edits and exports blocks of four-byte colour words. Constructors copy, adopt or draw
// their pixels, and those that can remove a background finish in Prepare. Gradients are drawn into
// a 24-bit TBitmap first and then imported through FromBitmap like any other bitmap. The editing
// methods work in place and take alpha 0 to mean cut out, so background removal has to come before
// edge smoothing. Allocate replaces the block, after which pointers handed out earlier no longer
// hold.
const uint32_t kAlphaMask = 0xFF000000u;
const int kSmoothStep = 32;

uint32_t Alpha(uint32_t pixel) { return pixel >> 24; }
uint32_t WithAlpha(uint32_t pixel, uint32_t alpha) { return (pixel & ~kAlphaMask) | alpha << 24; }

// Per channel lrint(colour2 x t + colour1 x (1 - t)), bytes R, G, B.
void BlendInto(uint8_t* out, uint32_t colour1, uint32_t colour2, double t)
{
    for (int c = 0; c < 3; c++) {
        // A t of 0 gives colour1 and 1 gives colour2. A channel going from 100 to 200 at t 0.25
        // becomes 200 x 0.25 + 100 x 0.75 = 125. The top byte of both colours is ignored.
        double a = (colour1 >> (8 * c)) & 0xFF, b = (colour2 >> (8 * c)) & 0xFF;
        out[c] = (uint8_t)lrint(b * t + a * (1 - t));
    }
}

// The blend of pixel (x, y) for the kinds given by a formula; -1 for none.
double GradientBlend(int kind, int x, int y, int w, int h)
{
    switch (kind) {
    // Stays below 1: a width of 4 gives 0, 0.25, 0.5 and 0.75.
    case GRADIENT_HORIZONTAL: return (double)x / w;
    case GRADIENT_VERTICAL: return (double)y / h;
    // Distance to the nearest side over half the shorter side. In an 8 x 4 picture, pixel (3, 1)
    // has distances 3, 4, 1 and 2, so the blend is 1 / 2 = 0.5.
    case GRADIENT_RECTANGLE: return std::min({x, w - 1 - x, y, h - 1 - y}) / (std::min(w, h) * 0.5);
    case GRADIENT_DOUBLE_HORIZONTAL: return std::min(x, w - 1 - x) / (w * 0.5);
    case GRADIENT_DOUBLE_VERTICAL: return std::min(y, h - 1 - y) / (h * 0.5);
    default: return -1;
    }
}

// Rings from the border inward, each painting the pixels of its ellipse.
void DrawEllipseGradient(uint8_t* pixels, int pitch, int w, int h, uint32_t colour1, uint32_t colour2)
{
    // Fills everything with colour1 first, as the corners lie outside even the largest ellipse.
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) BlendInto(pixels + (size_t)y * pitch + x * 3, colour1, colour2, 0);
    double half = std::min(w, h) * 0.5;
    // Each smaller ellipse paints over the middle of the one before, so the order must run from
    // large to small. Stopping below half keeps rx and ry above 0 for the divisions.
    for (int i = 0; i < half; i++) {
        double rx = (w - 2.0 * i) / 2, ry = (h - 2.0 * i) / 2;
        uint8_t ring[3];
        BlendInto(ring, colour1, colour2, i / half);
        for (int y = i; y < h - i; y++) {
            for (int x = i; x < w - i; x++) {
                double dx = x - w / 2.0, dy = y - h / 2.0;
                if (dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1) memcpy(pixels + (size_t)y * pitch + x * 3, ring, 3);
            }
        }
    }
}

} // namespace

bool CBitmap32::Allocate(int w, int h)
{
    // Multiplied in 64 bits so the product cannot wrap. The limit is 536,870,911 pixels, so 32768
    // x 16384 is refused by one. A zero side passes and gives a valid image with a null block and
    // length 0.
    if (w < 0 || h < 0 || (int64_t)w * h > INT32_MAX / 4) return false;
    size_t bytes = (size_t)w * h * 4;
    uint32_t* pixels = bytes ? (uint32_t*)MemoryManager_Alloc(bytes, __FILE__, __LINE__, true) : nullptr;
    if (bytes && pixels == nullptr) return false;
    // The old block goes only once the new one exists, so a failed call leaves the image as it
    // was.
    MemoryManager_Free(data.pixels);
    data.pixels = pixels;
    data.length = (int32_t)bytes;
    width = w;
    height = h;
    valid = 1;
    return true;
}

CBitmap32::CBitmap32(const CBitmap32& source) : valid(0), width(source.width), height(source.height), data{0, nullptr}
{
    // The size is copied even when the source is invalid or the allocation fails, so test valid
    // and not the width. The length test keeps memcpy away from the null block of an empty image.
    if (source.valid && Allocate(source.width, source.height) && data.length)
        memcpy(data.pixels, source.data.pixels, (size_t)data.length);
}

CBitmap32::CBitmap32(const CBitmap32& source, int x, int y, int w, int h) : valid(0), width(0), height(0), data{0, nullptr}
{
    // The sums are made in 64 bits so that a huge w or h cannot wrap past the test. Negative sides
    // are left for Allocate to refuse.
    if (!source.valid || x < 0 || y < 0 || (int64_t)x + w > source.width || (int64_t)y + h > source.height)
        return;
    if (!Allocate(w, h)) return;
    for (int row = 0; row < h; row++)
        memcpy(data.pixels + (size_t)row * w, source.data.pixels + (size_t)(y + row) * source.width + x, (size_t)w * 4);
}

CBitmap32::CBitmap32(int w, int h, uint32_t colour) : valid(0), width(0), height(0), data{0, nullptr}
{
    if (!Allocate(std::max(w, 1), std::max(h, 1))) return;
    std::fill(data.pixels, data.pixels + (size_t)width * height, colour | kAlphaMask);
}

CBitmap32::CBitmap32(int w, int h, uint32_t colour1, uint32_t colour2, int kind)
    : valid(0), width(0), height(0), data{0, nullptr}
{
    TBitmap picture;
    picture.SetPixelFormat(BITMAP_FORMAT_24);
    picture.SetWidth(std::max(w, 1));
    picture.SetHeight(std::max(h, 1));
    w = picture.width;
    h = picture.height;
    if ((int64_t)w * h > INT32_MAX / 4) return;
    int pitch = 0;
    uint8_t* pixels = picture.Lock(0, nullptr, &pitch);
    if (pixels == nullptr) return;
    // For the formula kinds the blend at pixel (0, 0) is 0, so the test in the other branch only
    // asks whether the kind is known. An unknown kind draws nothing, yet the bitmap is still
    // imported below.
    if (kind == GRADIENT_ELLIPSE) {
        DrawEllipseGradient(pixels, pitch, w, h, colour1, colour2);
    } else if (GradientBlend(kind, 0, 0, w, h) >= 0) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                BlendInto(pixels + (size_t)y * pitch + x * 3, colour1, colour2, GradientBlend(kind, x, y, w, h));
    }
    // Unlocked here because FromBitmap takes its own lock.
    picture.Unlock();
    FromBitmap(&picture, false);
}

CBitmap32::CBitmap32(IBitmap* bitmap, bool removeBack, bool smooth, bool keepAlpha)
    : valid(0), width(0), height(0), data{0, nullptr}
{
    FromBitmap(bitmap, keepAlpha);
    Prepare(removeBack, smooth);
}

CBitmap32::CBitmap32(uint8_t* pixels, int w, int h, bool removeBack, bool smooth, bool keepAlpha)
    : valid(0), width(0), height(0), data{0, nullptr}
{
    if (pixels == nullptr || w < 1 || h < 1 || (int64_t)w * h > INT32_MAX / 4) {
        // The block is freed on refusal as well, so the caller gives it up whatever the outcome.
        MemoryManager_Free(pixels);
        return;
    }
    data.pixels = (uint32_t*)pixels;
    data.length = (int32_t)((int64_t)w * h * 4);
    width = w;
    height = h;
    valid = 1;
    // Must come before Prepare: made opaque afterwards, the pixels cut out by RemoveBackground
    // would show again.
    if (!keepAlpha) {
        for (size_t i = 0; i < (size_t)w * h; i++) data.pixels[i] |= kAlphaMask;
    }
    Prepare(removeBack, smooth);
}

void CBitmap32::Prepare(bool removeBack, bool smooth)
{
    // Without removeBack, smooth has no effect.
    if (!removeBack) return;
    RemoveBackground();
    if (smooth) SmoothEdges();
}

CBitmap32::~CBitmap32()
{
    MemoryManager_Free(data.pixels);
    data.pixels = nullptr;
    data.length = 0;
    valid = 0;
}

// 24- and 32-bit images only (keeping alpha: 32-bit only); anything else
// stays invalid.
void CBitmap32::FromBitmap(IBitmap* bitmap, bool keepAlpha)
{
    if (bitmap == nullptr) return;
    int format = bitmap->GetPixelFormat();
    if (format != BITMAP_FORMAT_32 && (keepAlpha || format != BITMAP_FORMAT_24)) return;
    int w = bitmap->GetWidth(), h = bitmap->GetHeight();
    int pitch = 0;
    uint8_t* rows = bitmap->Lock(0, nullptr, &pitch);
    // Allocate stands last, so no block is made for a bitmap that gave no rows or whose pitch is
    // too short for one row.
    if (rows == nullptr || pitch < Bitmap_RowBytes(format, w) || !Allocate(w, h)) {
        bitmap->Unlock();
        return;
    }
    int step = format == BITMAP_FORMAT_32 ? 4 : 3;
    for (int y = 0; y < h; y++) {
        const uint8_t* in = rows + (size_t)y * pitch;
        uint32_t* out = data.pixels + (size_t)y * w;
        if (keepAlpha) {
            memcpy(out, in, (size_t)w * 4);
            continue;
        }
        // The first byte lands in the lowest bits: bytes 10, 20, 30 (hex) become 0xFF302010. A
        // fourth source byte is skipped.
        for (int x = 0; x < w; x++, in += step) out[x] = in[0] | in[1] << 8 | in[2] << 16 | kAlphaMask;
    }
    bitmap->Unlock();
}

void CBitmap32::RemoveBackground()
{
    if (!valid || data.length == 0) return;
    // The first pixel of the last row supplies the key. Alpha is masked off on both sides of the
    // comparison, and storing the bare key sets the alpha of a match to 0.
    uint32_t key = data.pixels[(size_t)(height - 1) * width] & ~kAlphaMask;
    for (size_t i = 0; i < (size_t)width * height; i++)
        if ((data.pixels[i] & ~kAlphaMask) == key) data.pixels[i] = key;
    BleedColours();
}

void CBitmap32::BleedColours()
{
    if (!valid) return;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            uint32_t* pixel = data.pixels + (size_t)y * width + x;
            if (Alpha(*pixel) != 0) continue;
            const uint32_t* from = nullptr;
            // Takes the first visible neighbour in the order left, right, above, below, with the
            // border test ahead of each read. A filled pixel keeps alpha 0 and so never serves as
            // a source itself: colour spreads by one pixel per call.
            if (x > 0 && Alpha(pixel[-1])) from = pixel - 1;
            else if (x < width - 1 && Alpha(pixel[1])) from = pixel + 1;
            else if (y > 0 && Alpha(pixel[-width])) from = pixel - width;
            else if (y < height - 1 && Alpha(pixel[width])) from = pixel + width;
            if (from) *pixel = *from & ~kAlphaMask;
        }
    }
}

void CBitmap32::SmoothEdges()
{
    if (!valid) return;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            if (Alpha(data.pixels[(size_t)y * width + x]) != 0) continue;
            for (int ny = std::max(y - 1, 0); ny <= std::min(y + 1, height - 1); ny++) {
                for (int nx = std::max(x - 1, 0); nx <= std::min(x + 1, width - 1); nx++) {
                    uint32_t* near = data.pixels + (size_t)ny * width + nx;
                    // Each cut pixel takes 32 from every neighbour that has at least that much.
                    // Beside a straight edge a solid pixel has three cut neighbours and drops from
                    // 255 to 159; seven or more leave it at 31. An alpha that is a multiple of 32
                    // can reach 0, and then counts as cut if the scan has yet to reach it.
                    if (Alpha(*near) >= (uint32_t)kSmoothStep) *near = WithAlpha(*near, Alpha(*near) - kSmoothStep);
                }
            }
        }
    }
}

void CBitmap32::SetAlphaFromBitmap(const CBitmap32* other)
{
    if (!valid || other == nullptr || !other->valid) return;
    // Only the shared top-left area changes; pixels beyond the other image keep their alpha.
    int w = std::min(width, other->width), h = std::min(height, other->height);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) {
            uint32_t* pixel = data.pixels + (size_t)y * width + x;
            uint32_t source = other->data.pixels[(size_t)y * other->width + x];
            // The mean of the three colour bytes caps the alpha and never raises it: 30, 60 and 90
            // give 60, which turns 255 into 60 but leaves 40 alone. The other image's own alpha
            // plays no part.
            uint32_t grey = ((source & 0xFF) + (source >> 8 & 0xFF) + (source >> 16 & 0xFF)) / 3;
            *pixel = WithAlpha(*pixel, std::min(Alpha(*pixel), grey));
        }
    }
}

void CBitmap32::Resize(int w, int h)
{
    if (!valid || (w == width && h == height) || w <= 0 || h <= 0) return;
    // The copy is needed because Allocate frees the block being read from.
    CBitmap32 source(*this);
    if (!source.valid || !Allocate(w, h)) return;
    for (int y = 0; y < h; y++) {
        // Picks the nearest source pixel by integer division, without blending: going from 2
        // columns to 4 reads 0, 0, 1, 1, and from 4 to 2 reads 0 and 2.
        const uint32_t* row = source.data.pixels + (size_t)((int64_t)y * source.height / h) * source.width;
        for (int x = 0; x < w; x++) data.pixels[(size_t)y * w + x] = row[(int64_t)x * source.width / w];
    }
}

const uint32_t* CBitmap32::GetPixels(int* w, int* h) const
{
    if (!valid) return nullptr;
    *w = width;
    *h = height;
    // The image still owns the block, so the pointer holds only until a Resize or the destructor.
    // An empty but valid image returns null with its sizes set.
    return data.pixels;
}

int32_t* CBitmap32::GetOpaqueBounds() const
{
    int32_t* bounds = (int32_t*)MemoryManager_Alloc(4 * sizeof(int32_t), __FILE__, __LINE__, true);
    if (bounds == nullptr || !valid || data.length == 0) return bounds;
    // Starts inside out so that the first visible pixel sets all four sides. With none, an 8 x 6
    // image gives {7, 5, 0, 0}. Right and bottom are inclusive.
    int32_t left = width - 1, top = height - 1, right = 0, bottom = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            if (Alpha(data.pixels[(size_t)y * width + x]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    bounds[0] = left;
    bounds[1] = top;
    bounds[2] = right;
    bounds[3] = bottom;
    return bounds;
}

IBitmap* CBitmap32::ToIBitmap() const
{
    if (!valid) return nullptr;
    TBitmap* bitmap = TBitmap_Create();
    bitmap->SetPixelFormat(BITMAP_FORMAT_32);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    int pitch = 0;
    uint8_t* rows = bitmap->Lock(0, nullptr, &pitch);
    if (rows == nullptr) {
        delete bitmap;
        return nullptr;
    }
    // Copied row by row, since the bitmap's pitch may differ from width x 4.
    for (int y = 0; y < height; y++) memcpy(rows + (size_t)y * pitch, data.pixels + (size_t)y * width, (size_t)width * 4);
    bitmap->Unlock();
    return bitmap;
}
