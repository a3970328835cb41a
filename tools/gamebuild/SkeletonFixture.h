// Skeleton sprites for tests: a skeleton's JSON and atlas texts with its page
// image, the body of a skeleton SPRT entry made of them (texts scrambled as
// the runner expects), and the same as ".json", ".atlas" and ".png" files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gamebuild {

struct SkeletonFiles {
    std::string json;
    std::string atlas;
    std::string pageName;  // the page image's file name in the atlas
    std::vector<uint8_t> png;
    uint32_t pageWidth = 0, pageHeight = 0;
};

// The test skeleton, page 32 x 16: left half RED, right half BLUE (colour
// words, red in the low byte). Bone "root" at the origin and its child "arm"
// (length 20, no rotation). Slot "arm" on "arm" wears "block": a 16 x 8
// region centred 12 along the arm (bone x 4..20, y -4..4), the red half in
// skin "default", the blue half in skin "blue"; in skins "mesh" and
// "skinned" the same rectangle of the red half as a mesh and as a mesh
// weighted wholly to "arm". Slot "hitbox" on "root"
// wears "box": the bounding box (-10, -10)..(10, 10). Animations: "turn"
// (1 s) turns the arm from 0 to 90 degrees by 0.5 s and holds; "wave" (2 s)
// turns it from 0 to -90 degrees.
SkeletonFiles TestSkeleton();
extern const uint32_t SKELETON_RED, SKELETON_BLUE;

// FileSprite::body of a kind-2 sprite: an unread word, the five words (JSON,
// atlas and image lengths, page width and height), the scrambled JSON and
// atlas, then the image.
std::vector<uint8_t> SkeletonSpriteBody(const SkeletonFiles& files);

// Writes directory/name.json, directory/name.atlas and the page image into
// directory (which must exist); false when a file cannot be written.
bool WriteSkeletonFiles(const std::string& directory, const std::string& name, const SkeletonFiles& files);

}  // namespace gamebuild
