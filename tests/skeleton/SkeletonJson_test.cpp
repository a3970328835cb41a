/*
 * Reads skeletons from JSON text and from a file, checking that good input gives data and that
 * broken input gives null plus a fitting error. The text is assembled from four good parts, bones,
 * slots, skins and animations, and helpers swap one of them for a variant, so a failure can be
 * traced to that part. Attachments find their images in a small test atlas, which has to outlive
 * the reader created on it. One reader serves all the malformed cases in turn, so each failure
 * must also leave it fit for the next read.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "skeleton/SkeletonRuntime.h"
#include "skeleton/SkeletonTestSupport.h"

namespace {

// A skeleton with one of everything; each malformed case below breaks one part.
std::string Skeleton(const std::string& bones, const std::string& slots, const std::string& skins,
                     const std::string& animations)
{
    // The parts are pasted in unchecked, which lets a case supply JSON of the wrong shape. The
    // only event defined is "hit", so a key naming "miss" has nothing to refer to.
    return R"({"bones": )" + bones + R"(, "slots": )" + slots + R"(, "skins": )" + skins +
           R"(, "events": {"hit": {}}, "animations": )" + animations + "}";
}

// Parents must come before their children, because a parent is looked up among the bones already
// read; the "parent after child" case swaps them and fails. Two bones make 0 and 1 the only valid
// bone indices.
const std::string kBones = R"([{"name": "root"}, {"name": "arm", "parent": "root"}])";
// The order here is the setup draw order, "hand" at place 0 and "box" at place 1, which the draw
// order cases count from.
const std::string kSlots = R"([{"name": "hand", "bone": "arm", "attachment": "fist"}, {"name": "box", "bone": "root"}])";
// "fist" has no type and is read as a region, while "mesh" has three vertices, or six floats. The
// deform cases need both: a region cannot be deformed, and offset 4 with three values would reach
// 7 floats, past the mesh's 6.
const std::string kSkins = R"({"default": {"hand": {"fist": {"path": "head"},
    "mesh": {"type": "mesh", "path": "eye", "uvs": [0, 0, 1, 0, 0, 1], "vertices": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 2]}}}})";
// Refers only to bone "arm", so the slots and skins can be replaced without breaking the
// animation.
const std::string kAnimations = R"({"go": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 5}]}}}})";

// Each helper replaces one part and keeps the other three good, so the error expected can only
// come from the part given.
std::string WithBones(const std::string& bones) { return Skeleton(bones, kSlots, kSkins, kAnimations); }
std::string WithSlots(const std::string& slots) { return Skeleton(kBones, slots, kSkins, kAnimations); }
std::string WithSkins(const std::string& skins) { return Skeleton(kBones, kSlots, skins, kAnimations); }
std::string WithAnimations(const std::string& animations) { return Skeleton(kBones, kSlots, kSkins, animations); }
std::string WithAttachment(const std::string& attachment)
{
    // The attachment is always called "a" in slot "hand", which is why the expected errors end in
    // ": a". It replaces the whole default skin, so "fist" and "mesh" are gone in these cases.
    return WithSkins(R"({"default": {"hand": {"a": )" + attachment + "}}}");
}
// Wraps the body of a single animation "go"; to make the animation itself something other than an
// object, a case uses WithAnimations directly.
std::string WithAnimation(const std::string& animation) { return WithAnimations(R"({"go": )" + animation + "}"); }

TEST(SkeletonJsonTest, TheFullFixtureReads)
{
    // Shows that the unbroken parts read well; if they did not, the malformed cases could fail for
    // reasons other than the ones they name.
    LoadedSkeleton loaded(Skeleton(kBones, kSlots, kSkins, kAnimations));
    ASSERT_NE(loaded.data, nullptr) << loaded.Error();
    EXPECT_EQ(loaded.reader->error, nullptr);
    EXPECT_EQ(loaded.data->bonesCount, 2);
    EXPECT_EQ(loaded.data->animationsCount, 1);
    EXPECT_EQ(loaded.data->eventsCount, 1);
}

TEST(SkeletonJsonTest, MalformedInputsGiveNoDataAndAnError)
{
    // Weighted vertices are listed as a bone count, then a bone index, x, y and weight for each
    // bone. So [1, 2, 0, 0, 1] names bone 2 where only 0 and 1 exist, and [2, 0, 0, 0, 1] promises
    // two bones, eight numbers, but only four follow. [1, 0, 0, 0, 1] is one whole vertex, which
    // needs two uv values and allows only triangle index 0. Plain meshes need as many uv values as
    // vertex values, and triangle indices in threes.
    const struct {
        const char* what;
        // In the draw order cases an offset is added to the slot's setup place, and the result
        // must be 0 or 1. "hand" with 2 lands on 2, "box" with -2 on -1, and "box" with 2147483647
        // would overflow an int if simply added. "hand" with 1 and "box" with 0 both land on 1.
        // "box" with -1 and "hand" with 1 would be a valid swap, but is refused because the slots
        // are not listed in setup order.
        std::string json;
        const char* error;  // how the error starts
    } cases[] = {
        {"not JSON", "bones", "Invalid skeleton JSON"},
        {"cut short", Skeleton(kBones, kSlots, kSkins, kAnimations).substr(0, 60), "Invalid skeleton JSON"},
        {"trailing text", Skeleton(kBones, kSlots, kSkins, kAnimations) + " }", "Invalid skeleton JSON"},
        {"not an object", "[1, 2]", "Invalid skeleton JSON"},
        {"no bones", "{}", "Skeleton has no bones"},
        {"bones not an array", WithBones(R"({"root": {}})"), "Not an array: bones"},
        {"bone without name", WithBones(R"([{"x": 1}])"), "Bone has no name"},
        {"unknown parent", WithBones(R"([{"name": "root"}, {"name": "arm", "parent": "leg"}])"), "Parent bone not found: leg"},
        {"parent after child", WithBones(R"([{"name": "arm", "parent": "root"}, {"name": "root"}])"), "Parent bone not found: root"},
        {"own parent", WithBones(R"([{"name": "root", "parent": "root"}])"), "Parent bone not found: root"},
        {"slot on unknown bone", WithSlots(R"([{"name": "hand", "bone": "leg"}])"), "Slot bone not found: leg"},
        {"slot without bone", WithSlots(R"([{"name": "hand"}])"), "Slot bone not found"},
        {"short colour", WithSlots(R"([{"name": "hand", "bone": "arm", "color": "fff"}])"), "Invalid color: fff"},
        {"colour not hex", WithSlots(R"([{"name": "hand", "bone": "arm", "color": "ffggffff"}])"), "Invalid color"},
        {"skin of unknown slot", WithSkins(R"({"default": {"foot": {"a": {}}}})"), "Skin slot not found: foot"},
        {"unknown region", WithAttachment(R"({"path": "tail"})"), "Region not found: tail"},
        {"unknown attachment type", WithAttachment(R"({"type": "clipping"})"), "Unknown attachment type: clipping"},
        {"odd mesh vertices", WithAttachment(R"({"type": "mesh", "path": "eye", "uvs": [0, 0, 1], "vertices": [0, 0, 1]})"),
         "Odd vertex count in mesh: a"},
        {"mesh uvs short", WithAttachment(R"({"type": "mesh", "path": "eye", "uvs": [0, 0], "vertices": [0, 0, 1, 1]})"),
         "Mesh uvs do not match"},
        {"triangle past the vertices",
         WithAttachment(R"({"type": "mesh", "path": "eye", "uvs": [0, 0, 1, 0, 0, 1], "vertices": [0, 0, 1, 0, 0, 1], "triangles": [0, 1, 3]})"),
         "Index out of range in mesh triangles"},
        {"negative triangle index",
         WithAttachment(R"({"type": "mesh", "path": "eye", "uvs": [0, 0, 1, 0, 0, 1], "vertices": [0, 0, 1, 0, 0, 1], "triangles": [0, -1, 2]})"),
         "Index out of range in mesh triangles"},
        {"partial triangle",
         WithAttachment(R"({"type": "mesh", "path": "eye", "uvs": [0, 0, 1, 0, 0, 1], "vertices": [0, 0, 1, 0, 0, 1], "triangles": [0, 1]})"),
         "Partial triangle in mesh: a"},
        {"vertex not a number", WithAttachment(R"({"type": "mesh", "path": "eye", "uvs": [0, 0], "vertices": [0, "x"]})"),
         "Not a number in mesh vertices"},
        {"vertices not an array", WithAttachment(R"({"type": "mesh", "path": "eye", "vertices": 4})"), "Not an array: vertices"},
        {"weighted bone out of range",
         WithAttachment(R"({"type": "skinnedmesh", "path": "eye", "uvs": [0, 0], "vertices": [1, 2, 0, 0, 1]})"),
         "Bad weighted vertices in mesh: a"},
        {"weighted bone count past the end",
         WithAttachment(R"({"type": "skinnedmesh", "path": "eye", "uvs": [0, 0], "vertices": [2, 0, 0, 0, 1]})"),
         "Bad weighted vertices"},
        {"negative weighted bone count",
         WithAttachment(R"({"type": "skinnedmesh", "path": "eye", "uvs": [0, 0], "vertices": [-1, 0, 0, 0, 1]})"),
         "Bad weighted vertices"},
        {"weighted vertices and uvs differ",
         WithAttachment(R"({"type": "skinnedmesh", "path": "eye", "uvs": [0, 0, 1, 1], "vertices": [1, 0, 0, 0, 1]})"),
         "Bad weighted vertices"},
        {"weighted triangle past the vertices",
         WithAttachment(R"({"type": "skinnedmesh", "path": "eye", "uvs": [0, 0], "vertices": [1, 0, 0, 0, 1], "triangles": [0, 0, 1]})"),
         "Index out of range in mesh triangles"},
        {"odd bounding box", WithAttachment(R"({"type": "boundingbox", "vertices": [0, 0, 1]})"), "Odd vertex count in bounding box: a"},
        {"attachment not an object", WithAttachment("3"), "Attachment is not an object: a"},
        {"animation of unknown bone", WithAnimation(R"({"bones": {"leg": {"rotate": [{"time": 0}]}}})"), "Bone not found: leg"},
        {"unknown bone timeline", WithAnimation(R"({"bones": {"arm": {"shear": [{"time": 0}]}}})"),
         "Invalid timeline type for a bone: shear"},
        {"keys not an array", WithAnimation(R"({"bones": {"arm": {"rotate": {"time": 0}}}})"), "Keys are not an array: rotate"},
        {"key not an object", WithAnimation(R"({"bones": {"arm": {"rotate": [1, 2]}}})"), "Bad key in rotate"},
        {"bad curve", WithAnimation(R"({"bones": {"arm": {"rotate": [{"time": 0, "curve": [1, 2]}, {"time": 1}]}}})"),
         "Bad curve in rotate"},
        {"animation of unknown slot", WithAnimation(R"({"slots": {"foot": {"color": []}}})"), "Slot not found: foot"},
        {"unknown slot timeline", WithAnimation(R"({"slots": {"hand": {"flash": [{"time": 0}]}}})"),
         "Invalid timeline type for a slot: flash"},
        {"bad keyed colour", WithAnimation(R"({"slots": {"hand": {"color": [{"time": 0, "color": "12"}]}}})"),
         "Invalid color in timeline of slot: hand"},
        {"unknown event", WithAnimation(R"({"events": [{"time": 0, "name": "miss"}]})"), "Event not found: miss"},
        {"draw order of unknown slot", WithAnimation(R"({"draworder": [{"time": 0, "offsets": [{"slot": "foot", "offset": 1}]}]})"),
         "Bad draw order offsets"},
        {"draw order past the end", WithAnimation(R"({"drawOrder": [{"time": 0, "offsets": [{"slot": "hand", "offset": 2}]}]})"),
         "Bad draw order offsets"},
        {"draw order before the start", WithAnimation(R"({"drawOrder": [{"time": 0, "offsets": [{"slot": "box", "offset": -2}]}]})"),
         "Bad draw order offsets"},
        {"draw order huge offset",
         WithAnimation(R"({"drawOrder": [{"time": 0, "offsets": [{"slot": "box", "offset": 2147483647}]}]})"),
         "Bad draw order offsets"},
        {"draw order slots out of order",
         WithAnimation(R"({"drawOrder": [{"time": 0, "offsets": [{"slot": "box", "offset": -1}, {"slot": "hand", "offset": 1}]}]})"),
         "Bad draw order offsets"},
        {"draw order two slots to one place",
         WithAnimation(R"({"drawOrder": [{"time": 0, "offsets": [{"slot": "hand", "offset": 1}, {"slot": "box", "offset": 0}]}]})"),
         "Bad draw order offsets"},
        {"deform of unknown skin", WithAnimation(R"({"ffd": {"red": {"hand": {"mesh": [{"time": 0}]}}}})"), "Skin not found: red"},
        {"deform of unknown attachment", WithAnimation(R"({"ffd": {"default": {"hand": {"tail": [{"time": 0}]}}}})"),
         "Attachment not found: tail"},
        {"deform of a region", WithAnimation(R"({"ffd": {"default": {"hand": {"fist": [{"time": 0}]}}}})"),
         "Attachment is not a mesh: fist"},
        {"deform past the vertices",
         WithAnimation(R"({"ffd": {"default": {"hand": {"mesh": [{"time": 0, "offset": 4, "vertices": [1, 2, 3]}]}}}})"),
         "Bad deform vertices of mesh: mesh"},
        {"deform at a negative offset",
         WithAnimation(R"({"ffd": {"default": {"hand": {"mesh": [{"time": 0, "offset": -1, "vertices": [1]}]}}}})"),
         "Bad deform vertices of mesh: mesh"},
        {"animation not an object", WithAnimations(R"({"go": []})"), "Animation is not an object: go"},
        {"skins not an object", WithSkins("[]"), "Not an object: skins"},
    };
    // The null callbacks leave the pages without textures; the reader needs only the region names
    // and their coordinates.
    spAtlas* atlas = spAtlas_create(kSkeletonTestAtlas, (int)strlen(kSkeletonTestAtlas), "", nullptr);
    spSkeletonJson* reader = spSkeletonJson_create(atlas);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The error belongs to the reader and stays there after the call, so each case must
        // replace the message of the case before it.
        spSkeletonData* data = spSkeletonJson_readSkeletonData(reader, c.json.data(), (int)c.json.size());
        EXPECT_EQ(data, nullptr);
        spSkeletonData_dispose(data);
        // Stops the test here on null, because building a std::string from a null pointer is
        // undefined.
        ASSERT_NE(reader->error, nullptr);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: "Invalid color" accepts a message that goes on to quote the colour.
        EXPECT_EQ(std::string(reader->error).rfind(c.error, 0), 0u) << reader->error;
    }
    // A good read after a failed one clears the error.
    std::string good = Skeleton(kBones, kSlots, kSkins, kAnimations);
    // The reader still holds the error of the last malformed case, so the null checked below shows
    // that a successful read resets it.
    spSkeletonData* data = spSkeletonJson_readSkeletonData(reader, good.data(), (int)good.size());
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(reader->error, nullptr);
    // The data goes first, then the reader, and the atlas last, since the attachments were made
    // from its regions and the reader was created on it.
    spSkeletonData_dispose(data);
    spSkeletonJson_dispose(reader);
    spAtlas_dispose(atlas);
}

TEST(SkeletonJsonTest, FromFile)
{
    std::string path = ::testing::TempDir() + "skeleton_json_test.json";
    std::string json = Skeleton(kBones, kSlots, kSkins, kAnimations);
    // Binary mode keeps the bytes as they are on every platform, so the file holds exactly the
    // text that reads well from memory.
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(json.data(), 1, json.size(), file);
    fclose(file);
    spAtlas* atlas = spAtlas_create(kSkeletonTestAtlas, (int)strlen(kSkeletonTestAtlas), "", nullptr);
    spSkeletonJson* reader = spSkeletonJson_create(atlas);
    spSkeletonData* data = spSkeletonJson_readSkeletonDataFile(reader, path.c_str());
    EXPECT_NE(data, nullptr);
    spSkeletonData_dispose(data);
    // The same reader has just succeeded, so the error checked next must come from this call. A
    // file that cannot be opened gives null, like malformed text.
    EXPECT_EQ(spSkeletonJson_readSkeletonDataFile(reader, (path + ".missing").c_str()), nullptr);
    ASSERT_NE(reader->error, nullptr);
    // The whole message is compared, not just its start, so the path must appear in it exactly as
    // it was passed.
    EXPECT_EQ(std::string(reader->error), "Unable to read skeleton file: " + path + ".missing");
    spSkeletonJson_dispose(reader);
    spAtlas_dispose(atlas);
    std::filesystem::remove(path);
}

}  // namespace
