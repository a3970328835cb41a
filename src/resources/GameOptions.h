// Stand-in until the game options chunk lands: the option fields that the
// variable maps, the constant table and the PNG decoder read.
#pragma once

// Reads of missing variables give the marker 12345678.9 and fail.
extern bool MissingVariableMarkerOption;

// The constant names of the options chunk, in order (values are not used).
extern int GameOptions_ConstantCount;
extern const char* const* GameOptions_ConstantNames;

// Texture scale factor: 1, or 2 for half-size textures on the device (the
// options file asks for it); decoded PNGs are halved by it when allowed.
extern int TextureScaleOption;
