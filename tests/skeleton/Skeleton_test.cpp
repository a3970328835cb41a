/*
 * Reads small JSON skeletons through LoadedSkeleton and checks the numbers that come out at each
 * stage: parsed data, posed bones, chosen attachments, and vertices with their texture
 * coordinates. Setup data is shared by a skeleton's instances, so tests change the spSkeleton
 * (position, flips, bone rotation, skin) and leave the spSkeletonData alone. World values exist
 * only after spSkeleton_updateWorldTransform, which has to run again after a pose change and
 * before vertices are computed. Texture coordinates are worked out from the pages and packed
 * rectangles in kSkeletonTestAtlas, so editing that text changes the expected values here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "skeleton/SkeletonRuntime.h"
#include "skeleton/SkeletonTestSupport.h"

namespace {

// Guards the one setting that outlives a skeleton: the y direction is set without naming a
// skeleton, so it would carry over from one test into the next.
class SkeletonTest : public ::testing::Test {
protected:
    // Starts from y up, the direction the expected positions below assume unless a case says
    // otherwise.
    void SetUp() override { spBone_setYDown(0); }
    // The last row of the flip table leaves y down at 1; this undoes it even when an assertion
    // ends the test early.
    void TearDown() override { spBone_setYDown(0); }
};

// root at (1, 2); "parent" 10 along it, turned 90 degrees; "child" 5 along the parent.
const char* const kChain = R"({
  "skeleton": {"width": 40, "height": 30},
  "bones": [
    {"name": "root", "x": 1, "y": 2},
    {"name": "parent", "parent": "root", "x": 10, "rotation": 90, "length": 5},
    {"name": "child", "parent": "parent", "x": 5}
  ]
})";

// The child's position adds up along the chain: root (1, 2), plus 10 along x gives the parent at
// (11, 2), plus 5 along the parent's turned x axis gives (11, 7). The table then only changes
// signs on that pair.
TEST_F(SkeletonTest, ChildUnderATurnedParentWithYDownAndFlips)
{
    LoadedSkeleton loaded(kChain);
    // The assertion has to stop the test, since LoadedSkeleton creates the skeleton only when the
    // data was read; otherwise the lines below would go through a null pointer.
    ASSERT_NE(loaded.data, nullptr) << loaded.Error();
    EXPECT_EQ(loaded.data->width, 40);
    EXPECT_EQ(loaded.data->height, 30);
    spSkeleton* skeleton = loaded.skeleton;
    EXPECT_EQ(skeleton->root, skeleton->bones[0]);
    spBone* child = spSkeleton_findBone(skeleton, "child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->parent, spSkeleton_findBone(skeleton, "parent"));
    // Bones keep their JSON order, so "child", listed third, has index 2.
    EXPECT_EQ(spSkeleton_findBoneIndex(skeleton, "child"), 2);
    EXPECT_EQ(spSkeleton_findBone(skeleton, "toe"), nullptr);

    // The parent's x axis points up the skeleton's y: the child is 5 above it.
    const struct {
        int yDown;
        bool flipX, flipY;
        float x, y;
    } cases[] = {
        {0, false, false, 11, 7},
        {1, false, false, 11, -7},  // world y grows downwards
        {0, true, false, -11, 7},
        {0, false, true, 11, -7},
        {1, false, true, 11, 7},  // a vertical flip undoes y down
        {1, true, false, -11, -7},
    };
    // One skeleton serves all rows, so each row sets all three switches and inherits nothing from
    // the row before.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "yDown " << c.yDown << " flipX " << c.flipX << " flipY " << c.flipY);
        spBone_setYDown(c.yDown);
        EXPECT_EQ(spBone_isYDown(), c.yDown);
        skeleton->flipX = c.flipX;
        skeleton->flipY = c.flipY;
        // The switches take effect in this update; without it the child would still hold the
        // previous row's position.
        spSkeleton_updateWorldTransform(skeleton);
        // A tolerance is needed because the cosine of 90 degrees is not exactly 0 in float
        // arithmetic.
        EXPECT_NEAR(child->worldX, c.x, 1e-4);
        EXPECT_NEAR(child->worldY, c.y, 1e-4);
        // The reported rotation is the plain sum 0 + 90 + 0: flips and y down mirror the position
        // but leave this field unchanged.
        EXPECT_FLOAT_EQ(child->worldRotation, 90);
    }
}

// Two children with the same local values hang from a turned, scaled root and differ only in the
// inherit flags, so differences between them come from those flags.
TEST_F(SkeletonTest, BonesMayKeepTheirOwnScaleAndRotation)
{
    LoadedSkeleton loaded(R"({"bones": [
        {"name": "root", "rotation": 90, "scaleX": 2, "scaleY": 3},
        {"name": "inherits", "parent": "root", "x": 1, "rotation": 10, "scaleX": 0.5},
        {"name": "own", "parent": "root", "x": 1, "rotation": 10, "scaleX": 0.5,
         "inheritScale": false, "inheritRotation": false}]})");
    ASSERT_NE(loaded.data, nullptr) << loaded.Error();
    // Index 2 is "own", with both flags off; index 1 is "inherits", which names neither flag and
    // so shows the default, true.
    EXPECT_FALSE(loaded.data->bones[2]->inheritScale);
    EXPECT_TRUE(loaded.data->bones[1]->inheritRotation);
    spSkeleton_updateWorldTransform(loaded.skeleton);
    const spBone* inherits = loaded.skeleton->bones[1];
    const spBone* own = loaded.skeleton->bones[2];
    // Rotations add and scales multiply: 90 + 10 = 100, 2 * 0.5 = 1 and 3 * 1 = 3.
    EXPECT_FLOAT_EQ(inherits->worldRotation, 100);
    EXPECT_FLOAT_EQ(inherits->worldScaleX, 1);
    EXPECT_FLOAT_EQ(inherits->worldScaleY, 3);
    // With the flags off, the bone's local values are its world values: 10 degrees, 0.5 and the
    // default 1.
    EXPECT_FLOAT_EQ(own->worldRotation, 10);
    EXPECT_FLOAT_EQ(own->worldScaleX, 0.5f);
    EXPECT_FLOAT_EQ(own->worldScaleY, 1);
    // Both sit 1 along the root's scaled x axis: 2 up.
    EXPECT_NEAR(own->worldX, 0, 1e-5);
    // The flags cover only rotation and scale. The position still passes through the root: x 1
    // times scale 2, turned 90 degrees, ends at (0, 2).
    EXPECT_NEAR(own->worldY, 2, 1e-5);
    // The matrix must agree with the reported fields: m00 is the x scale times the cosine of the
    // world rotation, so it too has to leave out the root's 90 degrees and factor 2.
    EXPECT_NEAR(own->m00, 0.5f * cosf(10 * 3.1415927f / 180), 1e-6);
}

// The key inside a slot's skin entry is the name used for lookup; "name" replaces the attachment's
// own name and "path" picks the atlas region. In "red", the key "head" therefore yields an
// attachment called "redhead" drawn from "eye".
const char* const kRegions = R"({
  "bones": [{"name": "root"}, {"name": "neck", "parent": "root", "x": 10}],
  "slots": [
    {"name": "head", "bone": "neck", "attachment": "head", "color": "ff800040", "additive": true},
    {"name": "arm", "bone": "root"}
  ],
  "skins": {
    "default": {
      "head": {
        "head": {"x": 3, "y": 4, "width": 12, "height": 8},
        "turned": {"path": "head", "x": 3, "y": 4, "width": 12, "height": 8, "rotation": 90, "color": "00ff00ff"}
      },
      "arm": {"arm": {"width": 8, "height": 16}}
    },
    "red": {"head": {"head": {"name": "redhead", "path": "eye", "width": 8, "height": 8}}}
  }
})";

// Follows the slot data into a live skeleton, then changes skins and attachments. The steps build
// on one another: each expectation depends on the skin and attachments left by the calls before
// it.
TEST_F(SkeletonTest, SlotsSkinsAndSetupAttachments)
{
    LoadedSkeleton loaded(kRegions);
    ASSERT_NE(loaded.data, nullptr) << loaded.Error();
    spSkeletonData* data = loaded.data;
    ASSERT_EQ(data->slotsCount, 2);
    spSlotData* head = data->slots[0];
    EXPECT_STREQ(head->name, "head");
    EXPECT_EQ(head->boneData, data->bones[1]);
    EXPECT_STREQ(head->attachmentName, "head");
    EXPECT_TRUE(head->additiveBlending);
    // The colour text is four hex pairs in the order r, g, b, a: ff800040 gives 255, 128, 0 and
    // 64, each divided by 255.
    EXPECT_FLOAT_EQ(head->r, 1);
    EXPECT_FLOAT_EQ(head->g, 128 / 255.f);
    EXPECT_FLOAT_EQ(head->b, 0);
    EXPECT_FLOAT_EQ(head->a, 64 / 255.f);
    EXPECT_EQ(data->slots[1]->attachmentName, nullptr);
    EXPECT_FLOAT_EQ(data->slots[1]->a, 1);  // white by default
    ASSERT_EQ(data->skinsCount, 2);
    EXPECT_EQ(data->defaultSkin, spSkeletonData_findSkin(data, "default"));

    spSkeleton* skeleton = loaded.skeleton;
    spSlot* headSlot = spSkeleton_findSlot(skeleton, "head");
    ASSERT_NE(headSlot->attachment, nullptr);
    EXPECT_STREQ(headSlot->attachment->name, "head");
    EXPECT_EQ(headSlot->attachment->type, SP_ATTACHMENT_REGION);
    EXPECT_EQ(spSkeleton_findSlot(skeleton, "arm")->attachment, nullptr);

    // A skin swaps the attachments it has for the ones the old skin showed.
    spAttachment* setupHead = headSlot->attachment;
    // An unknown skin name returns 0, and the next call then sets "red" normally.
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton, "blue"), 0);
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton, "red"), 1);
    EXPECT_STREQ(skeleton->skin->name, "red");
    EXPECT_STREQ(headSlot->attachment->name, "redhead");
    // The region attachment's rendererObject is the atlas region itself, so comparing pointers
    // proves that "path" was used for the lookup and not the key or the name.
    EXPECT_EQ(((spRegionAttachment*)headSlot->attachment)->rendererObject, spAtlas_findRegion(loaded.atlas, "eye"));
    // Going back to the setup pose looks up the slot's setup name "head" again through the current
    // skin, so "red" still wins over the default skin.
    spSkeleton_setSlotsToSetupPose(skeleton);
    EXPECT_STREQ(headSlot->attachment->name, "redhead");
    // Names the skin lacks come from the default skin.
    EXPECT_EQ(spSkeleton_setAttachment(skeleton, "arm", "arm"), 1);
    EXPECT_STREQ(spSkeleton_findSlot(skeleton, "arm")->attachment->name, "arm");
    // A lookup that fails returns 0, whether the attachment ("leg") or the slot ("tail") is the
    // unknown name.
    EXPECT_EQ(spSkeleton_setAttachment(skeleton, "arm", "leg"), 0);
    EXPECT_EQ(spSkeleton_setAttachment(skeleton, "tail", "arm"), 0);
    // A null attachment name is a valid request that empties the slot, so it returns 1, unlike an
    // unknown name.
    EXPECT_EQ(spSkeleton_setAttachment(skeleton, "arm", nullptr), 1);
    EXPECT_EQ(spSkeleton_findSlot(skeleton, "arm")->attachment, nullptr);
    EXPECT_EQ(spSkeleton_setSkinByName(skeleton, nullptr), 1);
    EXPECT_EQ(skeleton->skin, nullptr);
    // With no skin set, the setup name "head" resolves in the default skin, which must give back
    // the very attachment the slot began with.
    spSkeleton_setSlotsToSetupPose(skeleton);
    EXPECT_EQ(headSlot->attachment, setupHead);

    // Slot 0 is "head", so the lookup by slot name and the one by slot index in the skin must
    // reach the same attachment.
    EXPECT_EQ(spSkeleton_getAttachmentForSlotName(skeleton, "head", "turned"),
              spSkin_getAttachment(data->defaultSkin, 0, "turned"));
    // Entry names of one slot, then the end.
    const char* first = spSkin_getAttachmentName(data->defaultSkin, 0, 0);
    const char* second = spSkin_getAttachmentName(data->defaultSkin, 0, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Only the difference between the two names is checked, so the test does not depend on the
    // order in which a skin stores its entries.
    EXPECT_NE(std::string(first), std::string(second));
    EXPECT_EQ(spSkin_getAttachmentName(data->defaultSkin, 0, 2), nullptr);
}

// Computes the four corners of a trimmed region in the world and its place on the atlas page, once
// straight and once turned, then the coordinates of a region packed sideways.
TEST_F(SkeletonTest, RegionAttachmentCornersAndTextureCoordinates)
{
    LoadedSkeleton loaded(kRegions);
    ASSERT_NE(loaded.data, nullptr) << loaded.Error();
    spSkeleton* skeleton = loaded.skeleton;
    skeleton->x = 100;
    skeleton->y = 200;
    spSkeleton_updateWorldTransform(skeleton);
    spSlot* slot = spSkeleton_findSlot(skeleton, "head");

    // "head" is 10 x 6 packed from 12 x 8 at offset (1, 2): the packed part of
    // the 12 x 8 box centred on (3, 4) runs from (-2, 2) to (8, 8).
    const struct {
        const char* name;
        float corners[8];  // bottom-left, upper-left, upper-right, bottom-right
        float r, g;
    } cases[] = {
        {"head", {-2, 2, -2, 8, 8, 8, 8, 2}, 1, 1},
        // Turned 90 degrees about the attachment's origin: (x, y) -> (-y, x).
        {"turned", {5, -1, -1, -1, -1, 9, 5, 9}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fetched by name from slot 0, so "turned" can be measured although the slot never shows
        // it; the slot supplies only the bone.
        auto* region = (spRegionAttachment*)spSkeleton_getAttachmentForSlotIndex(skeleton, 0, c.name);
        ASSERT_NE(region, nullptr);
        EXPECT_STREQ(region->path, "head");
        EXPECT_FLOAT_EQ(region->r, c.r);
        EXPECT_FLOAT_EQ(region->g, c.g);
        float world[8];
        // The skeleton's position is passed in and added to the bone's, which does not contain it.
        // The neck is at x 10, hence the offsets 100 + 10 = 110 and 200 below.
        spRegionAttachment_computeWorldVertices(region, skeleton->x, skeleton->y, slot->bone, world);
        for (int i = 0; i < 8; i += 2) {
            EXPECT_NEAR(world[i], c.corners[i] + 110, 1e-4) << "corner " << i / 2;
            EXPECT_NEAR(world[i + 1], c.corners[i + 1] + 200, 1e-4) << "corner " << i / 2;
        }
        // The region covers x 2 to 12 and y 4 to 10 on a 64 x 32 page. Page y runs downwards, so
        // the bottom corners take the larger v, 10 / 32. Both cases name the path "head" and share
        // these values: turning the attachment does not change its texture.
        const float uvs[8] = {2 / 64.f, 10 / 32.f, 2 / 64.f, 4 / 32.f, 12 / 64.f, 4 / 32.f, 12 / 64.f, 10 / 32.f};
        for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(region->uvs[i], uvs[i]) << i;
    }

    // A rotated region's corners turn with it.
    auto* arm = (spRegionAttachment*)spSkeleton_getAttachmentForSlotIndex(skeleton, 1, "arm");
    ASSERT_NE(arm, nullptr);
    // "arm" is 8 x 16 but lies sideways from (20, 0), covering 16 across and 8 down: u from 20 to
    // 36, v from 0 to 8. Its bottom-left corner is thus at (36, 8) on the page.
    const float armUVs[8] = {36 / 64.f, 8 / 32.f, 20 / 64.f, 8 / 32.f, 20 / 64.f, 0, 36 / 64.f, 0};
    for (int i = 0; i < 8; i++) EXPECT_FLOAT_EQ(arm->uvs[i], armUVs[i]) << i;
}

// The reader's scale multiplies lengths while the JSON is read: bone x 10 becomes 20 and width 12
// becomes 24. Scale factors such as scaleX stay as they are, or the size would be doubled twice.
TEST_F(SkeletonTest, ScaleAppliesToPositionsAndSizes)
{
    LoadedSkeleton loaded(kRegions, kSkeletonTestAtlas, 2);
    ASSERT_NE(loaded.data, nullptr) << loaded.Error();
    EXPECT_FLOAT_EQ(loaded.data->bones[1]->x, 20);
    auto* head = (spRegionAttachment*)spSkin_getAttachment(loaded.data->defaultSkin, 0, "head");
    EXPECT_FLOAT_EQ(head->x, 6);
    EXPECT_FLOAT_EQ(head->width, 24);
    EXPECT_FLOAT_EQ(head->scaleX, 1);
    // The packed part doubles too: (-2, 2) .. (8, 8) about a doubled origin.
    EXPECT_FLOAT_EQ(head->offset[SP_VERTEX_X1], -4);
    EXPECT_FLOAT_EQ(head->offset[SP_VERTEX_Y3], 16);
}

// Compares a mesh whose vertices are blended from several bones with one that simply follows its
// slot's bone, including where each lands on its atlas region.
TEST_F(SkeletonTest, MeshesWeightedByBones)
{
    // b1 at (10, 0), b2 at (0, 10). Vertex 0 is half on each bone.
    LoadedSkeleton loaded(R"({
      "bones": [{"name": "root"}, {"name": "b1", "parent": "root", "x": 10}, {"name": "b2", "parent": "root", "y": 10}],
      "slots": [{"name": "skin", "bone": "root", "attachment": "weighted"},
                {"name": "plain", "bone": "b1", "attachment": "mesh"}],
      "skins": {"default": {
        "skin": {"weighted": {"type": "skinnedmesh", "path": "eye", "hull": 3,
          "uvs": [0, 0, 1, 0, 0, 1],
          "vertices": [2, 1, 1, 0, 0.5, 2, 0, 1, 0.5,  1, 1, 0, 0, 1,  1, 2, 3, 0, 1],
          "triangles": [0, 1, 2], "edges": [0, 2, 2, 4]}},
        "plain": {"mesh": {"type": "mesh", "path": "arm", "color": "ffffff80",
          "uvs": [0, 0, 1, 0, 0, 1], "vertices": [0, 0, 4, 0, 0, 2], "triangles": [2, 1, 0]}}
      }}
    })");
    ASSERT_NE(loaded.data, nullptr) << loaded.Error();
    spSkeleton* skeleton = loaded.skeleton;
    skeleton->x = 1;
    skeleton->y = 2;
    spSkeleton_updateWorldTransform(skeleton);

    spSlot* skinSlot = skeleton->slots[0];
    ASSERT_NE(skinSlot->attachment, nullptr);
    ASSERT_EQ(skinSlot->attachment->type, SP_ATTACHMENT_SKINNED_MESH);
    auto* weighted = (spSkinnedMeshAttachment*)skinSlot->attachment;
    // Each weighted vertex is written as a bone count, then bone index, x, y and weight per bone.
    // Counts and indices go into one list (3 counts + 4 indices = 7), the x, y, weight triples
    // into another (4 * 3 = 12).
    EXPECT_EQ(weighted->bonesCount, 7);
    EXPECT_EQ(weighted->weightsCount, 12);
    EXPECT_EQ(weighted->hullLength, 3);
    EXPECT_EQ(weighted->trianglesCount, 3);
    float world[6];
    spSkinnedMeshAttachment_computeWorldVertices(weighted, skeleton->x, skeleton->y, skinSlot, world);
    // Vertex 0 averages b1's (11, 0) and b2's (0, 11) to (5.5, 5.5), then the skeleton's (1, 2) is
    // added. Vertices 1 and 2 have one bone each at full weight.
    const float expected[6] = {0.5f * 11 + 0.5f * 0 + 1, 0.5f * 0 + 0.5f * 11 + 2, 10 + 1, 0 + 2, 3 + 1, 10 + 2};
    for (int i = 0; i < 6; i++) EXPECT_NEAR(world[i], expected[i], 1e-5) << i;
    // uvs over "eye" (u 0..0.5, v 0.5..1).
    const float uvs[6] = {0, 0.5f, 0.5f, 0.5f, 0, 1};
    for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(weighted->uvs[i], uvs[i]) << i;

    // Turning b1 moves its share of vertex 0: b1's local (1, 0) goes to (0, 1).
    skeleton->bones[1]->rotation = 90;
    spSkeleton_updateWorldTransform(skeleton);
    // Passing 0, 0 leaves the skeleton's own position out, so the expected numbers are those of
    // the bones alone.
    spSkinnedMeshAttachment_computeWorldVertices(weighted, 0, 0, skinSlot, world);
    EXPECT_NEAR(world[0], 0.5f * 10 + 0.5f * 0, 1e-5);
    EXPECT_NEAR(world[1], 0.5f * 1 + 0.5f * 11, 1e-5);

    spSlot* plainSlot = skeleton->slots[1];
    ASSERT_EQ(plainSlot->attachment->type, SP_ATTACHMENT_MESH);
    auto* mesh = (spMeshAttachment*)plainSlot->attachment;
    EXPECT_FLOAT_EQ(mesh->a, 128 / 255.f);
    spMeshAttachment_computeWorldVertices(mesh, 0, 0, plainSlot, world);
    // On b1 turned 90 degrees at (10, 0): (4, 0) -> (10, 4), (0, 2) -> (8, 0).
    const float meshWorld[6] = {10, 0, 10, 4, 8, 0};
    for (int i = 0; i < 6; i++) EXPECT_NEAR(world[i], meshWorld[i], 1e-5) << i;
    // "arm" is rotated on its page: a mesh's u follows the region's v.
    const float meshUVs[6] = {20 / 64.f, 8 / 32.f, 20 / 64.f, 0, 36 / 64.f, 8 / 32.f};
    for (int i = 0; i < 6; i++) EXPECT_FLOAT_EQ(mesh->uvs[i], meshUVs[i]) << i;
}

}  // namespace
