// A sprite's skeleton block as the sprite loader hands it over: five words
// (JSON, atlas and image lengths, page width and height), then the scrambled
// texts and the page image. What reads is posed twice and drawn (no GL: the
// batch only collects).
#include <cstring>

#include "core/Platform.h"
#include "draw/Skeleton_Draw.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageInput.h"
#include "skeleton/SkeletonAnimation_Class.h"

static void DropLine(const char*) {}

LC_FUZZ_TARGET(skeleton_block)
{
    if (size < 20) return 0;
    PlatformLogSink previous = Platform_SetLogSink(DropLine);
    FuzzImageLimit limit;
    uint32_t words[5];
    memcpy(words, data, sizeof words);
    CSkeletonSprite sprite;
    if (sprite.CreateFromMemory(data + 20, size - 20, words[0], words[1], words[2], words[3], words[4])) {
        CSkeletonInstance state(&sprite);
        state.Pose(7, 30, 10, 20, -1, 2, 30);
        state.Pose(2, 30, 10, 20, -1, 2, 30);
        Skeleton_DrawState(&state, 0xFFFFFF, 1);
        int32_t box[4];
        state.GetBoundingBox(box, 3, 30, 0, 0, 1, 1, 0);
    }
    sprite.Destroy();
    Platform_SetLogSink(previous);
    return 0;
}
