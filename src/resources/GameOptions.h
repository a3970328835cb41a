// Stand-in until the game options chunk lands: the option fields that the
// variable maps and the constant table read.
#pragma once

// Reads of missing variables give the marker 12345678.9 and fail.
extern bool MissingVariableMarkerOption;

// The constant names of the options chunk, in order (values are not used).
extern int GameOptions_ConstantCount;
extern const char* const* GameOptions_ConstantNames;
