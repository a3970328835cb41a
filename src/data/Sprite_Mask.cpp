// Bounding boxes and collision masks of a sprite: the box by its mode, masks
// unpacked from the game image, built from frame bitmaps or by kind.
#include <cmath>
#include <cstring>

#include "core/MemoryManager.h"
#include "data/Sprite.h"
#include "data/Sprite_Vector.h"
#include "image/CBitmap32.h"

void CSprite::ComputeBoundingBox()
{
    // The modes fall through from the simplest to the costliest: manual keeps the stored box, full
    // image takes the frame, and only the last case scans bitmaps.
    ComputeBoundingRadius();
    if (bboxMode == BBOX_MANUAL) return;
    // Edges are inclusive, so a 32 pixel wide frame ends at 31. A sprite that is not transparent
    // takes this path in the automatic mode too, as its whole frame counts.
    if (bboxMode == BBOX_FULL_IMAGE || !transparent) {
        bboxLeft = bboxTop = 0;
        bboxRight = width - 1;
        bboxBottom = height - 1;
        return;
    }
    if (frameCount == 0) {
        bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
        return;
    }
    if (kind == SPRITE_VECTOR) {
        if (vectorTimeline) {
            SpriteRect box = VectorTimeline_Box(vectorTimeline);
            bboxLeft = box.left;
            bboxTop = box.top;
            bboxRight = box.right;
            bboxBottom = box.bottom;
        }
        return;
    }
    // Starts inside out, so the first bounds found replace all four edges. Bounds 3,2,10,12 and
    // 5,1,8,14 in a 16x16 sprite give 3,1,10,14. If no bitmap yields bounds, the box stays inside
    // out.
    bboxLeft = width - 1;
    bboxTop = height - 1;
    bboxRight = bboxBottom = 0;
    for (int i = 0; i < bitmapCount; i++) {
        if (bitmaps[i] == nullptr) continue;
        int32_t* bounds = bitmaps[i]->GetOpaqueBounds();
        if (bounds == nullptr) continue;
        if (bounds[0] < bboxLeft) bboxLeft = bounds[0];
        if (bounds[1] < bboxTop) bboxTop = bounds[1];
        if (bounds[2] > bboxRight) bboxRight = bounds[2];
        if (bounds[3] > bboxBottom) bboxBottom = bounds[3];
        // Each bounds array belongs to this loop once returned and is released before the next
        // frame.
        MEMORY_FREE(bounds);
    }
}

void CSprite::SetBoundingBox(const SpriteRect& rect)
{
    // In the other modes the box is derived, so a given one is ignored.
    if (bboxMode != BBOX_MANUAL) return;
    bboxLeft = rect.left;
    bboxTop = rect.top;
    bboxRight = rect.right;
    bboxBottom = rect.bottom;
}

void CSprite::SetBoundingBoxMode(int mode)
{
    // The unsigned cast turns a negative mode into a huge number, so one comparison refuses both
    // ends of the range.
    if ((uint32_t)mode > 2 || mode == bboxMode) return;
    bboxMode = mode;
    // On a switch to manual this returns before touching the edges, so the last box remains as the
    // starting point.
    ComputeBoundingBox();
}

void CSprite::SetPrecise(bool flag)
{
    if ((precise != 0) == flag) return;
    precise = flag;
    // CreateMasks frees the old masks before it looks at the flag, so clearing precise also drops
    // them.
    if (kind == SPRITE_BITMAP) CreateMasks();
}

void CSprite::FreeMasks()
{
    for (int i = 0; i < maskCount; i++) MEMORY_FREE(masks[i].pixels);
    MEMORY_FREE(masks);
    masks = nullptr;
    maskCount = 0;
    masksPresent = 0;
}

// count cleared masks of width x height bytes; false (nothing made) when a
// mask would not fit an i32 size.
static bool AllocateMasks(CSprite* sprite, int count)
{
    // Negative sizes count as 0, and the product is taken in 64 bits: 46341 x 46341 is 2147488281,
    // just over the limit, and is refused.
    int64_t bytes = (int64_t)(sprite->width > 0 ? sprite->width : 0) * (sprite->height > 0 ? sprite->height : 0);
    if (count < 1 || bytes > 0x7FFFFFFF) return false;
    sprite->masks = (SpriteMask*)MEMORY_ALLOC(sizeof(SpriteMask) * (size_t)count);
    sprite->maskCount = count;
    for (int i = 0; i < count; i++) {
        sprite->masks[i].size = (int32_t)bytes;
        // An empty mask still gets one byte of storage while its size stays 0.
        sprite->masks[i].pixels = (uint8_t*)MEMORY_ALLOC(bytes > 0 ? (size_t)bytes : 1);
    }
    return true;
}

void CSprite::CreateMasks()
{
    FreeMasks();
    if (!precise || !transparent || frameCount == 0 || kind != SPRITE_BITMAP) return;
    if (pageEntries && !ownsPageEntries) return;
    if (!AllocateMasks(this, frameCount)) return;
    // A frame without a bitmap passes null and ends up with an empty mask, so mask and frame
    // numbers stay in step. Tolerance 0 makes any pixel with nonzero alpha solid.
    for (int i = 0; i < maskCount; i++) BuildMask(nullptr, &masks[i], i < bitmapCount ? bitmaps[i] : nullptr,
                                                  MASK_PRECISE, 0);
    masksPresent = 1;
}

void CSprite::UnpackMasks()
{
    // Runs once: masks that are already present are kept.
    if (masksPresent || storedMaskCount == 0 || storedMasks == nullptr) return;
    // One stored mask for a sprite of four frames makes this false; MaskOf then gives that mask
    // for every frame.
    separateMasks = storedMaskCount == frameCount;
    if (!AllocateMasks(this, storedMaskCount)) return;
    int rowBytes = (width + 7) / 8;
    const uint8_t* stored = storedMasks;
    // A 0-wide or 0-high mask has no pixels: no rows to walk.
    for (int m = 0; m < maskCount && width > 0 && height > 0; m++) {
        uint8_t* pixels = masks[m].pixels;
        for (int y = 0; y < height; y++) {
            const uint8_t* row = stored + (size_t)y * rowBytes;
            // Rows are padded to whole bytes and the highest bit is the leftmost pixel. With width
            // 10 a row takes 2 bytes, and x = 10 - 1 = 9 is bit 6 of the second byte.
            for (int x = 0; x < width; x++) pixels[x + (size_t)y * width] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
        stored += (size_t)rowBytes * height;
    }
    masksPresent = 1;
}

void CSprite::SetCollisionMask(bool separate, int mode, const SpriteRect& rect, int maskKind, uint32_t tolerance)
{
    if (kind != SPRITE_BITMAP) return;
    FreeMasks();
    if (pageEntries && !ownsPageEntries) return;
    // Without frames there are no masks to build, but the box and the flag
    // are still set.
    if (frameCount > 0 && !AllocateMasks(this, frameCount)) return;
    // The box must be settled before the loop below, because BuildMask reads it for the rectangle,
    // ellipse and diamond. Any other mode leaves the box as it was.
    if (mode == 0 || mode == 1) {
        bboxLeft = bboxTop = 0;
        bboxRight = width - 1;
        bboxBottom = height - 1;
    } else if (mode == 2) {
        auto clamp = [](int value, int size) { return value < 0 ? 0 : value >= size ? size - 1 : value; };
        bboxLeft = clamp(rect.left, width);
        bboxRight = clamp(rect.right, width);
        bboxTop = clamp(rect.top, height);
        bboxBottom = clamp(rect.bottom, height);
    }
    for (int i = 0; i < maskCount; i++) {
        const SpriteMask* previous = separate || i == 0 ? nullptr : &masks[0];
        BuildMask(previous, &masks[i], i < bitmapCount ? bitmaps[i] : nullptr, maskKind, tolerance);
    }
    masksPresent = 1;
}

void CSprite::BuildMask(const SpriteMask* previous, SpriteMask* mask, const CBitmap32* bitmap, int maskKind,
                        uint32_t tolerance) const
{
    uint8_t* out = mask->pixels;
    // Clearing first leaves pixels outside a smaller bitmap, outside the box or of an unknown kind
    // empty.
    memset(out, 0, (size_t)mask->size);
    if (maskKind == MASK_PRECISE) {
        int bw = 0, bh = 0;
        const uint32_t* pixels = bitmap ? bitmap->GetPixels(&bw, &bh) : nullptr;
        for (int y = 0; pixels && y < height && y < bh; y++) {
            for (int x = 0; x < width && x < bw; x++) {
                // Alpha is compared in place in the top byte, so tolerance is on that scale:
                // 0x7F000000 lets alpha 0x80 through, and anything below 0x01000000 accepts every
                // nonzero alpha.
                out[x + (size_t)y * width] = (pixels[x + (size_t)y * bw] & 0xFF000000u) > tolerance;
            }
        }
    } else if (maskKind == MASK_RECTANGLE || maskKind == MASK_ELLIPSE || maskKind == MASK_DIAMOND) {
        // The loops are clipped to the mask so that writes stay in its buffer, but centre and
        // radii come from the unclipped box, which keeps the shape's proportions.
        int left = bboxLeft < 0 ? 0 : bboxLeft, top = bboxTop < 0 ? 0 : bboxTop;
        int right = bboxRight >= width ? width - 1 : bboxRight;
        int bottom = bboxBottom >= height ? height - 1 : bboxBottom;
        int64_t cx = ((int64_t)bboxLeft + bboxRight) / 2, cy = ((int64_t)bboxTop + bboxBottom) / 2;
        // The extra half pixel keeps edge pixels inside. For a box from 0 to 10 the centre is 5
        // and the radius 5.5: pixel (8,8) gives 0.6 for the ellipse, solid, and 1.09 for the
        // diamond, empty.
        float rx = (float)(cx - bboxLeft) + 0.5f, ry = (float)(cy - bboxTop) + 0.5f;
        bool round = maskKind != MASK_RECTANGLE;
        if (!round || (bboxLeft <= bboxRight && rx > 0.0f && ry > 0.0f)) {
            for (int y = top; y <= bottom; y++) {
                for (int x = left; x <= right; x++) {
                    bool solid = true;
                    if (round) {
                        float u = ((float)x - (float)cx) / rx, v = ((float)y - (float)cy) / ry;
                        solid = maskKind == MASK_ELLIPSE ? u * u + v * v < 1.0f : fabsf(u) + fabsf(v) < 1.0f;
                    }
                    out[x + (size_t)y * width] = solid;
                }
            }
        }
    }
    if (previous) {
        int32_t bytes = previous->size < mask->size ? previous->size : mask->size;
        for (int32_t i = 0; i < bytes; i++) out[i] |= previous->pixels[i];
    }
}

const SpriteMask* CSprite::MaskOf(int frame) const
{
    if (!masksPresent || maskCount < 1) return nullptr;
    // The remainder keeps the sign of frame, so with 4 masks frame -1 gives -1 and is moved up to
    // 3.
    int m = frame % maskCount;
    return &masks[m < 0 ? m + maskCount : m];
}
