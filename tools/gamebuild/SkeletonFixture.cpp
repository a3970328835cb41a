// Skeleton sprites for tests: see the header.
#include "gamebuild/SkeletonFixture.h"

#include "gamebuild/GameFile.h"
#include "skeleton/SkeletonScramble.h"

namespace gamebuild {

// Red is in the low byte and alpha in the top one, the order PngImage takes.
const uint32_t SKELETON_RED = 0xFF0000FFu, SKELETON_BLUE = 0xFFFF0000u;

SkeletonFiles TestSkeleton()
{
    SkeletonFiles files;
    files.pageName = "skeleton.png";
    files.pageWidth = 32;
    files.pageHeight = 16;
    // The plain, mesh and skinned blocks cover the same rectangle on the arm bone: x 12 with width
    // 16 spans 4 to 20, and height 8 spans -4 to 4. A skinned vertex such as 1, 1, 4, -4, 1 is one
    // bone, bone index 1 (arm), the position and full weight. The box hangs on root, which neither
    // animation turns.
    files.json = R"({"skeleton": {"width": 40, "height": 40},
"bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 20}],
"slots": [{"name": "arm", "bone": "arm", "attachment": "block"},
          {"name": "hitbox", "bone": "root", "attachment": "box"}],
"skins": {
  "default": {
    "arm": {"block": {"x": 12, "width": 16, "height": 8}},
    "hitbox": {"box": {"type": "boundingbox", "vertices": [-10, -10, 10, -10, 10, 10, -10, 10]}}
  },
  "blue": {"arm": {"block": {"name": "blueblock", "path": "blueblock", "x": 12, "width": 16, "height": 8}}},
  "mesh": {"arm": {"block": {"type": "mesh", "name": "block", "path": "block", "width": 16, "height": 8,
                             "uvs": [0, 1, 1, 1, 1, 0, 0, 0], "triangles": [0, 1, 2, 2, 3, 0], "hull": 4,
                             "vertices": [4, -4, 20, -4, 20, 4, 4, 4]}}},
  "skinned": {"arm": {"block": {"type": "skinnedmesh", "name": "block", "path": "block", "width": 16,
                                "height": 8, "uvs": [0, 1, 1, 1, 1, 0, 0, 0], "triangles": [0, 1, 2, 2, 3, 0],
                                "hull": 4, "vertices": [1, 1, 4, -4, 1, 1, 1, 20, -4, 1, 1, 1, 20, 4, 1,
                                                        1, 1, 4, 4, 1]}}}
},
"animations": {
  "turn": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 90},
                                        {"time": 1, "angle": 90}]}}},
  "wave": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 2, "angle": -90}]}}}
}})";
    // The page name and size repeat pageName, pageWidth and pageHeight, so change them together.
    // The two regions split the page into halves at x 16.
    files.atlas = "\nskeleton.png\nsize: 32,16\nformat: RGBA8888\nfilter: Nearest,Nearest\nrepeat: none\n"
                  "block\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n  index: -1\n"
                  "blueblock\n  rotate: false\n  xy: 16, 0\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n"
                  "  index: -1\n";
    std::vector<uint32_t> pixels(32 * 16);
    // i % 32 is the column, so each row is red in columns 0 to 15 and blue from 16, matching the
    // atlas regions. Pixel 40 is column 8 of row 1, hence red.
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = i % 32 < 16 ? SKELETON_RED : SKELETON_BLUE;
    files.png = PngImage(32, 16, 0, pixels);
    return files;
}

static void PutWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    // Low byte first on any host: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; i++) bytes.push_back((uint8_t)(word >> (8 * i)));
}

static void PutScrambled(std::vector<uint8_t>& bytes, const std::string& text)
{
    // Scrambling happens in place, so it works on a copy and the caller's text stays plain for
    // WriteSkeletonFiles.
    std::vector<uint8_t> copy(text.begin(), text.end());
    SkeletonScramble_Apply(copy.data(), copy.size());
    bytes.insert(bytes.end(), copy.begin(), copy.end());
}

std::vector<uint8_t> SkeletonSpriteBody(const SkeletonFiles& files)
{
    std::vector<uint8_t> body;
    // Six words make a 24-byte head. The json starts at 24, with the atlas and then the image
    // straight after, without padding or terminators, so only the three sizes tell where each part
    // ends. The image goes in unscrambled.
    PutWord(body, 0);
    PutWord(body, (uint32_t)files.json.size());
    PutWord(body, (uint32_t)files.atlas.size());
    PutWord(body, (uint32_t)files.png.size());
    PutWord(body, files.pageWidth);
    PutWord(body, files.pageHeight);
    PutScrambled(body, files.json);
    PutScrambled(body, files.atlas);
    body.insert(body.end(), files.png.begin(), files.png.end());
    return body;
}

bool WriteSkeletonFiles(const std::string& directory, const std::string& name, const SkeletonFiles& files)
{
    std::string base = directory + "/" + name;
    // The image is saved under pageName, not name, because the atlas refers to it by that name.
    // Writing stops at the first failure, and files already written stay.
    return WriteFile(base + ".json", std::vector<uint8_t>(files.json.begin(), files.json.end())) &&
           WriteFile(base + ".atlas", std::vector<uint8_t>(files.atlas.begin(), files.atlas.end())) &&
           WriteFile(directory + "/" + files.pageName, files.png);
}

}  // namespace gamebuild
