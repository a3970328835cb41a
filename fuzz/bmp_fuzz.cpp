// A BMP file read into a TBitmap, turned into a CBitmap32 with its background
// keyed out and smoothed, and back into a TBitmap.
#include "core/CStream.h"
#include "fuzz/FuzzTarget.h"
#include "image/CBitmap32.h"
#include "image/TBitmap.h"

LC_FUZZ_TARGET(bmp)
{
    if (size > INT32_MAX) return 0;
    CStream stream;
    stream.WriteBytes(data, (int32_t)size);
    stream.SetPosition(0);
    TBitmap bitmap;
    bitmap.LoadFromStream(&stream);
    CBitmap32 image(&bitmap, true, true);
    IBitmap* back = image.ToIBitmap();
    delete back;
    return 0;
}
