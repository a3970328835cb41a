// The textures of vector sprites' bitmap items: JPEG (with the block's
// tables or alone, or with zlib-compressed alpha), PNG, GIF, 8-bit palette
// images and raw RGBA, decoded into a texture of their pixels. Main thread
// only.
#pragma once

struct VectorBitmapSource;

// The item's texture id, or -1 when the kind is unknown or nothing decodes;
// width and height get the texture's size (0 without one).
int VectorBitmap_CreateTexture(const VectorBitmapSource* source, int* width, int* height);
