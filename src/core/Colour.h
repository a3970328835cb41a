// Colour words and their conversions. A colour word holds red in bits 0-7,
// green in 8-15 and blue in 16-23, bits 24-31 zero; an HSV word holds hue,
// saturation and value (each 0-255, hue 255 standing for 360 degrees) in the
// same places. Conversions compute in single-precision floats. Pure functions.
#pragma once

#include <cstdint>

// Each component reduced to its low byte: 256 gives 0, -1 gives 255.
uint32_t Colour_MakeRGB(int red, int green, int blue);
// The same packing with the first argument in the high byte.
uint32_t Colour_MakeBGR(int a, int b, int c);
// Three bytes p0, p1, p2 to p2 | p1 << 8 | p0 << 16.
uint32_t Colour_FromRGB(const uint8_t bytes[3]);

uint32_t Colour_RGBToHSV(uint32_t colour);
// hsv: hue, saturation, value in that order.
uint32_t Colour_HSVToRGB(const uint8_t hsv[3]);

// Per channel (1 - amount) * a + amount * b rounded to nearest (ties to
// even); the amount is not clamped and each channel keeps its low 8 bits.
uint32_t Colour_Merge(uint32_t a, uint32_t b, float amount);
