// A small skeleton for the skeleton tests of the graphics layer, read from
// its JSON and atlas texts (no page image): bone "arm" under "root" with set
// values; slot "body" on the root holding the bounding box "square" (20 x 20
// about the root), slot "hand" on the arm, empty in the setup pose, whose
// default-skin attachment is the box "fist" and whose "red" skin has
// "glove"; animations "walk" (1 s) and "run" (0.5 s) turning the arm.
#pragma once

#include <cstring>

#include "skeleton/SkeletonAnimation_Class.h"
#include "skeleton/SkeletonRuntime.h"

namespace skeletontest {

inline const char* const SKELETON_JSON = R"({
  "bones": [{"name": "root"},
            {"name": "arm", "parent": "root", "length": 12, "x": 3, "y": 4, "rotation": 30, "scaleX": 2,
             "scaleY": 0.5}],
  "slots": [{"name": "body", "bone": "root", "attachment": "square"}, {"name": "hand", "bone": "arm"}],
  "skins": {
    "default": {
      "body": {"square": {"type": "boundingbox", "vertices": [-10, -10, 10, -10, 10, 10, -10, 10]}},
      "hand": {"fist": {"type": "boundingbox", "vertices": [0, 0, 1, 0, 1, 1, 0, 1]}}
    },
    "red": {"hand": {"glove": {"type": "boundingbox", "vertices": [0, 0, 2, 0, 2, 2, 0, 2]}}}
  },
  "animations": {
    "walk": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}},
    "run": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 45}]}}}
  }
})";

inline const char* const SKELETON_ATLAS = "page.png\nsize: 4,4\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";

// The skeleton data, owned (and freed) as a sprite's.
inline CSkeletonSprite* NewSkeletonSprite()
{
    auto* sprite = new CSkeletonSprite();
    sprite->atlas = spAtlas_create(SKELETON_ATLAS, (int)strlen(SKELETON_ATLAS), "", nullptr);
    sprite->json = spSkeletonJson_create(sprite->atlas);
    sprite->data = spSkeletonJson_readSkeletonData(sprite->json, SKELETON_JSON, (int)strlen(SKELETON_JSON));
    return sprite;
}

}  // namespace skeletontest
