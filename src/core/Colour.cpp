// Colour packing, RGB to and from HSV, and the linear blend; see Colour.h.
#include "core/Colour.h"

#include <algorithm>
#include <cmath>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Packs and converts colour words one byte channel at a time. The HSV conversions unpack bytes to
// floats from 0 to 1, work with hue in degrees and return through one helper that rounds and
// limits to a byte. The blend instead works directly on 0-255 values and wraps whatever leaves
// that range.
uint32_t Colour_MakeRGB(int red, int green, int blue)
{
    return uint32_t(red & 255) | uint32_t(green & 255) << 8 | uint32_t(blue & 255) << 16;
}

uint32_t Colour_MakeBGR(int a, int b, int c)
{
    return uint32_t(a & 255) << 16 | uint32_t(b & 255) << 8 | uint32_t(c & 255);
}

uint32_t Colour_FromRGB(const uint8_t bytes[3])
{
    return uint32_t(bytes[2]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[0]) << 16;
}

// trunc(x + 0.5) limited to a byte.
static uint32_t ToByte(float x)
{
    int rounded = static_cast<int>(x + 0.5f);
    return static_cast<uint32_t>(std::clamp(rounded, 0, 255));
}

uint32_t Colour_RGBToHSV(uint32_t colour)
{
    float r = float(colour & 255) / 255.0f;
    float g = float((colour >> 8) & 255) / 255.0f;
    float b = float((colour >> 16) & 255) / 255.0f;
    float max = std::max(r, std::max(g, b));
    float min = std::min(r, std::min(g, b));
    float delta = max - min;
    // Black has a maximum of 0, so the division is skipped.
    float s = max == 0.0f ? 0.0f : delta / max;

    // Red wins ties with green and blue, green wins ties with blue.
    float hue = 0.0f;
    // Greys have a delta of 0 and keep hue 0, which avoids dividing by it.
    if (s != 0.0f) {
        if (r == max) hue = (g - b) * 60.0f / delta;
        else if (g == max) hue = (b - r) * 60.0f / delta + 120.0f;
        else hue = (r - g) * 60.0f / delta + 240.0f;
        // Magenta gives -60 degrees, which becomes 300 and is stored as 213.
        if (hue < 0.0f) hue += 360.0f;
    }
    uint32_t h = ToByte(hue * 255.0f / 360.0f);
    return h | ToByte(s * 255.0f) << 8 | ToByte(max * 255.0f) << 16;
}

uint32_t Colour_HSVToRGB(const uint8_t hsv[3])
{
    float s = float(hsv[1]) / 255.0f;
    float v = float(hsv[2]) / 255.0f;
    float red = v, green = v, blue = v;
    if (s != 0.0f) {
        float h = float(hsv[0]) * 360.0f / 255.0f;
        // Hue byte 255 means 360 degrees and folds to 0, keeping the sector within 0 to 5.
        h = h == 360.0f ? 0.0f : h / 60.0f;
        int sector = static_cast<int>(h);
        float f = h - float(sector);
        float p = v * (1.0f - s);
        float q = v * (1.0f - s * f);
        float t = v * (1.0f - s * (1.0f - f));
        // Hue byte 85 with full saturation is 120 degrees: sector 2, f = 0, p = t = 0, hence pure
        // green.
        switch (sector) {
        case 0: red = v; green = t; blue = p; break;
        case 1: red = q; green = v; blue = p; break;
        case 2: red = p; green = v; blue = t; break;
        case 3: red = p; green = q; blue = v; break;
        case 4: red = t; green = p; blue = v; break;
        default: red = v; green = p; blue = q; break;
        }
    }
    return ToByte(red * 255.0f) | ToByte(green * 255.0f) << 8 | ToByte(blue * 255.0f) << 16;
}

uint32_t Colour_Merge(uint32_t a, uint32_t b, float amount)
{
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        float channelA = float((a >> shift) & 255);
        float channelB = float((b >> shift) & 255);
        float mixed = (1.0f - amount) * channelA + channelB * amount;
#if defined(__x86_64__)
        // lrint's own instruction (nearest, ties to even), without the call:
        // particles blend every step.
        long rounded = (long)_mm_cvtss_si64(_mm_set_ss(mixed));
#else
        long rounded = std::lrint(mixed);
#endif
        // Masking wraps: channels 100 and 200 with amount 2 give 300, stored as 44.
        result |= (static_cast<uint32_t>(rounded) & 255) << shift;
    }
    return result;
}
