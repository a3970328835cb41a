// Stand-in game options.
#include "resources/GameOptions.h"

bool MissingVariableMarkerOption;
// Static storage starts at zero and null: no constants until set.
int GameOptions_ConstantCount;
const char* const* GameOptions_ConstantNames;
int TextureScaleOption = 1;
