// Shared by the image targets: while one runs, the largest texture is 1024
// pixels a side, so a picture of more than 1024 x 1024 pixels is refused by
// the decoders' own size checks. A few bytes can claim a picture of any size:
// the checks are reached and each run stays small and fast.
#pragma once

#include "gpu/TexturesM.h"

struct FuzzImageLimit {
    int saved = TexturesM_State().display.maxTextureSize;
    FuzzImageLimit() { SetMaxTextureSize(1024); }
    ~FuzzImageLimit() { SetMaxTextureSize(saved); }
    FuzzImageLimit(const FuzzImageLimit&) = delete;
    FuzzImageLimit& operator=(const FuzzImageLimit&) = delete;
};
