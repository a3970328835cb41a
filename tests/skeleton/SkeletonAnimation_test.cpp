/*
 * Runs the skeleton runtime on small JSON skeletons, first applying single animations straight to
 * a skeleton, then playing them through an animation state with tracks, mixes, a queue and a
 * listener. An apply writes only what its animation has keys for at that time, so tests that apply
 * repeatedly go back to the setup pose where leftovers would blur the result. In the state tests,
 * Step moves the track times on and then applies them to the skeleton, and tracks are looked up
 * afterwards to see which entry is current.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "skeleton/SkeletonRuntime.h"
#include "skeleton/SkeletonTestSupport.h"

namespace {

// Bone "arm" (setup rotation 0, x 1); slot "hand" with attachments "open"
// and "fist". "move" keys the arm over one second: rotation linear 0 -> 90,
// translation stepped (0, 0) -> (10, 20), scale on an ease-in-out bezier
// 1 -> 3. "blink" keys the hand's colour and attachment and fires "hit".
const char* const kAnimated = R"({
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 1}],
  "slots": [{"name": "hand", "bone": "arm", "attachment": "open"},
            {"name": "back", "bone": "root"}, {"name": "front", "bone": "root"}],
  "skins": {"default": {"hand": {"open": {"path": "eye"}, "fist": {"path": "eye"}}}},
  "events": {"hit": {"int": 3, "float": 0.5, "string": "bam"}, "step": {}},
  "animations": {
    "move": {"bones": {"arm": {
      "rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}],
      "translate": [{"time": 0, "x": 0, "y": 0, "curve": "stepped"}, {"time": 1, "x": 10, "y": 20}],
      "scale": [{"time": 0, "x": 1, "y": 1, "curve": [0.25, 0, 0.75, 1]}, {"time": 1, "x": 3, "y": 3}]
    }}},
    "wrap": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 350}, {"time": 1, "angle": 10}]}}},
    "blink": {
      "slots": {"hand": {
        "color": [{"time": 0, "color": "ff000000"}, {"time": 1, "color": "00ff00ff"}],
        "attachment": [{"time": 0.5, "name": "fist"}, {"time": 1, "name": null}]
      }},
      "events": [{"time": 0.25, "name": "hit", "int": 7}, {"time": 0.75, "name": "step"}],
      "draworder": [{"time": 0.5, "offsets": [{"slot": "hand", "offset": 2}]}, {"time": 0.9}]
    },
    "up": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 20}], "translate": [{"time": 0, "x": 0, "y": 4}]}}},
    "down": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 60}], "translate": [{"time": 0, "x": 0, "y": -4}]}}}
  }
})";

// The ease-in-out curve as the runtime samples it: the bezier at 10 even
// steps of its parameter, joined by straight lines.
float SampledBezier(float cx1, float cy1, float cx2, float cy2, float x)
{
    // One coordinate of a cubic bezier from 0 to 1. The start point adds nothing because it is 0,
    // and the end point's weight t * t * t stands alone because it is 1.
    auto point = [&](float t, float a, float b) { return 3 * (1 - t) * (1 - t) * t * a + 3 * (1 - t) * t * t * b + t * t * t; };
    float previousX = 0, previousY = 0;
    for (int i = 1; i <= 10; i++) {
        float t = i / 10.0f;
        float px = point(t, cx1, cx2), py = point(t, cy1, cy2);
        // The first sample at or past x closes the segment that holds it, and y is read off the
        // straight line. For (0.25, 0, 0.75, 1) at x 0.25, the segment runs from (0.176, 0.104) to
        // (0.279, 0.216), which gives about 0.18. The samples must rise in x, as they do for this
        // curve.
        if (px >= x) return previousY + (py - previousY) * (x - previousX) / (px - previousX);
        previousX = px, previousY = py;
    }
    // Past the last sample the curve stays at its end value.
    return 1;
}

class SkeletonAnimationTest : public ::testing::Test {
protected:
    // The y direction is a setting of the whole runtime, not of a skeleton, so it is set before
    // each test whatever ran earlier.
    void SetUp() override { spBone_setYDown(0); }

    spBone* Arm() { return spSkeleton_findBone(loaded.skeleton, "arm"); }
    spAnimation* Find(const char* name) { return spSkeletonData_findAnimation(loaded.data, name); }

    // Built anew for each test, so no pose carries over. Tests check loaded.data first, because a
    // text that does not read leaves it null.
    LoadedSkeleton loaded{kAnimated};
};

TEST_F(SkeletonAnimationTest, LinearSteppedAndBezierKeysAtKnownTimes)
{
    ASSERT_NE(loaded.data, nullptr) << loaded.Error();
    spAnimation* move = Find("move");
    ASSERT_NE(move, nullptr);
    EXPECT_FLOAT_EQ(move->duration, 1);
    // One timeline each for rotation, translation and scale.
    EXPECT_EQ(move->timelinesCount, 3);
    // Keys work on top of the setup pose: translation adds to the arm's x of 1, so 10 becomes 11,
    // and stays at the first key until time 1 because it is stepped. Rotation is linear, 0.8 * 90
    // = 72. Scale runs from 1 to 3, hence 1 + 2 * curve.
    const struct {
        float time;
        float rotation, x, y, scale;
    } cases[] = {
        {-0.5f, 0, 1, 0, 1},  // before the first key: the setup pose stays
        {0, 0, 1, 0, 1},
        {0.25f, 22.5f, 1, 0, 1 + 2 * SampledBezier(0.25f, 0, 0.75f, 1, 0.25f)},
        {0.5f, 45, 1, 0, 2},
        {0.8f, 72, 1, 0, 1 + 2 * SampledBezier(0.25f, 0, 0.75f, 1, 0.8f)},
        {1, 90, 11, 20, 3},
        {2, 90, 11, 20, 3},  // past the last key it holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "time " << c.time);
        // Without this, the values of the case before would pass for values written now, above all
        // where the animation writes nothing.
        spSkeleton_setToSetupPose(loaded.skeleton);
        // The -1 is the time applied last, the 0 turns looping off, and the null pointers mean
        // that no events are collected.
        spAnimation_apply(move, loaded.skeleton, -1, c.time, 0, nullptr, nullptr);
        EXPECT_NEAR(Arm()->rotation, c.rotation, 1e-4);
        EXPECT_NEAR(Arm()->x, c.x, 1e-5);
        EXPECT_NEAR(Arm()->y, c.y, 1e-5);
        EXPECT_NEAR(Arm()->scaleX, c.scale, 1e-5);
        EXPECT_NEAR(Arm()->scaleY, c.scale, 1e-5);
    }
    // The sampled curve is not the straight line.
    EXPECT_LT(SampledBezier(0.25f, 0, 0.75f, 1, 0.25f), 0.2f);
}

TEST_F(SkeletonAnimationTest, RotationTakesTheShortestWay)
{
    ASSERT_NE(loaded.data, nullptr) << loaded.Error();
    // The difference 10 - 350 = -340 is taken as +20, so half way is 350 + 10 = 360, the same
    // direction as 0.
    spAnimation_apply(Find("wrap"), loaded.skeleton, -1, 0.5f, 0, nullptr, nullptr);
    // 350 -> 10 passes through 0, not 180.
    EXPECT_NEAR(std::remainder(Arm()->rotation, 360.0f), 0, 1e-4);
    spSkeleton_setToSetupPose(loaded.skeleton);
    spAnimation_apply(Find("wrap"), loaded.skeleton, -1, 0.25f, 0, nullptr, nullptr);
    // A quarter of the way is 350 + 5 = 355; remainder brings angles into -180..180, where that
    // reads as -5.
    EXPECT_NEAR(std::remainder(Arm()->rotation, 360.0f), -5, 1e-4);
}

TEST_F(SkeletonAnimationTest, UnusualKeysApplySafely)
{
    // No keys, a curve on the last key, angles far beyond a turn, a NaN time.
    LoadedSkeleton odd(R"({"bones": [{"name": "root"}], "animations": {"odd": {"bones": {"root": {
        "translate": [],
        "rotate": [{"time": 0, "angle": 1e30}, {"time": 1, "angle": -1e30, "curve": [0.1, 0.2, 0.3, 0.4]}]}}}}})");
    ASSERT_NE(odd.data, nullptr) << odd.Error();
    spAnimation* animation = odd.data->animations[0];
    ASSERT_EQ(animation->timelinesCount, 1);  // the empty one is dropped
    EXPECT_FLOAT_EQ(animation->duration, 1);
    const float times[] = {0.5f, 1, 2, NAN, INFINITY};
    // Each time is applied with and without looping, since looping takes a remainder by the
    // duration and an infinite time has none.
    for (float time : times) {
        spAnimation_apply(animation, odd.skeleton, -1, time, 1, nullptr, nullptr);
        spAnimation_apply(animation, odd.skeleton, -1, time, 0, nullptr, nullptr);
    }
    // Each apply turns the bone by at most half a turn: it ends, and finite.
    EXPECT_TRUE(std::isfinite(odd.skeleton->root->rotation));
}

TEST_F(SkeletonAnimationTest, LoopingWrapsTime)
{
    ASSERT_NE(loaded.data, nullptr) << loaded.Error();
    // The animation lasts one second, so 2.25 wraps to 0.25 and gives 0.25 * 90 = 22.5. Without
    // looping, the same time holds the last key at 90.
    spAnimation_apply(Find("move"), loaded.skeleton, -1, 2.25f, 1, nullptr, nullptr);
    EXPECT_NEAR(Arm()->rotation, 22.5f, 1e-4);
    spSkeleton_setToSetupPose(loaded.skeleton);
    spAnimation_apply(Find("move"), loaded.skeleton, -1, 2.25f, 0, nullptr, nullptr);
    EXPECT_NEAR(Arm()->rotation, 90, 1e-4);
}

TEST_F(SkeletonAnimationTest, ColourAttachmentAndDrawOrderTimelines)
{
    ASSERT_NE(loaded.data, nullptr) << loaded.Error();
    spSkeleton* skeleton = loaded.skeleton;
    // The slots are fetched once and compared by pointer below; the setup order is the order of
    // the "slots" array.
    spSlot* hand = spSkeleton_findSlot(skeleton, "hand");
    spSlot* back = spSkeleton_findSlot(skeleton, "back");
    spSlot* front = spSkeleton_findSlot(skeleton, "front");
    // The colour text is read as red, green, blue, alpha, so ff000000 to 00ff00ff fades red out
    // while green and alpha come in: at 0.25 that is 0.75, 0.25, 0, 0.25.
    const struct {
        float time;
        float r, g, b, a;
        const char* attachment;
        spSlot* order[3];
    } cases[] = {
        {0, 1, 0, 0, 0, "open", {hand, back, front}},
        {0.25f, 0.75f, 0.25f, 0, 0.25f, "open", {hand, back, front}},
        {0.5f, 0.5f, 0.5f, 0, 0.5f, "fist", {back, front, hand}},  // hand moved 2 places on
        {0.95f, 0.05f, 0.95f, 0, 0.95f, "fist", {hand, back, front}},  // a key without offsets: setup order
        {1, 0, 1, 0, 1, nullptr, {hand, back, front}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "time " << c.time);
        // Attachment and draw order have no key before 0.5, so the first two cases expect the
        // setup values this puts back.
        spSkeleton_setToSetupPose(skeleton);
        spAnimation_apply(Find("blink"), skeleton, -1, c.time, 0, nullptr, nullptr);
        EXPECT_NEAR(hand->r, c.r, 1e-5);
        EXPECT_NEAR(hand->g, c.g, 1e-5);
        EXPECT_NEAR(hand->b, c.b, 1e-5);
        EXPECT_NEAR(hand->a, c.a, 1e-5);
        // The key at time 1 has a null name, which empties the slot, so there is no name to
        // compare.
        if (c.attachment == nullptr) {
            EXPECT_EQ(hand->attachment, nullptr);
        } else {
            ASSERT_NE(hand->attachment, nullptr);
            EXPECT_STREQ(hand->attachment->name, c.attachment);
        }
        for (int i = 0; i < 3; i++) EXPECT_EQ(skeleton->drawOrder[i], c.order[i]) << i;
    }
}

TEST_F(SkeletonAnimationTest, EventsFiredBetweenTwoTimes)
{
    ASSERT_NE(loaded.data, nullptr) << loaded.Error();
    spAnimation* blink = Find("blink");
    // The apply is given no array size, so this must hold as many events as one call can fire;
    // "blink" has two event keys.
    spEvent* events[2];
    // A range leaves out lastTime and takes in time. When looping, both are first wrapped: 0.8 and
    // 1.3 become 0.8 and 0.3, which runs over the end and reaches "hit" at 0.25. 0.5 and 1.8
    // become 0.5 and 0.8, so only "step" fires, and the full turn between them is not replayed.
    const struct {
        float lastTime, time;
        int loop;
        std::vector<const char*> names;
    } cases[] = {
        {-1, 0.2f, 0, {}},
        {-1, 0.25f, 0, {"hit"}},
        {0.25f, 0.5f, 0, {}},  // the key at lastTime fired before
        {0.1f, 1, 0, {"hit", "step"}},
        {0.8f, 1.3f, 1, {"hit"}},  // wrapped: 0.8 .. 1 then 0 .. 0.3
        {0.5f, 1.8f, 1, {"step"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lastTime << " .. " << c.time);
        // Starts at 0 for each call and comes back as the number of events filled in.
        int count = 0;
        spAnimation_apply(blink, loaded.skeleton, c.lastTime, c.time, c.loop, events, &count);
        // Stops here on a mismatch, because the loop below indexes names by count.
        ASSERT_EQ(count, (int)c.names.size());
        for (int i = 0; i < count; i++) EXPECT_STREQ(events[i]->data->name, c.names[i]);
    }
    int count = 0;
    spAnimation_apply(blink, loaded.skeleton, -1, 0.3f, 0, events, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(events[0]->intValue, 7);  // the key's own value
    EXPECT_FLOAT_EQ(events[0]->floatValue, 0.5f);  // the event's
    EXPECT_STREQ(events[0]->stringValue, "bam");
}

// What a state's listener heard.
struct Heard {
    int track;
    spEventType type;
    std::string event;
    int loops;
};
// Global because the listener is a plain function with no link to the test object; SetUp empties
// it for each test.
std::vector<Heard> g_heard;

// Start, complete and end come without an event and are kept with an empty name. The name is
// copied, so the record does not depend on the event afterwards.
void Listen(spAnimationState*, int track, spEventType type, spEvent* event, int loops)
{
    g_heard.push_back({track, type, event != nullptr ? event->data->name : "", loops});
}

// Adds a mix table and a state over the loaded skeleton, both made new for each test.
class SkeletonStateTest : public SkeletonAnimationTest {
protected:
    void SetUp() override
    {
        SkeletonAnimationTest::SetUp();
        g_heard.clear();
        ASSERT_NE(loaded.data, nullptr) << loaded.Error();
        stateData = spAnimationStateData_create(loaded.data);
        state = spAnimationState_create(stateData);
    }
    void TearDown() override
    {
        // The state refers to the mix data, so it goes first.
        spAnimationState_dispose(state);
        spAnimationStateData_dispose(stateData);
    }
    // Advances time, then poses the skeleton. The order matters: applying first would show the
    // time before the step. Step(0) poses the starting frame of what was just set.
    void Step(float delta)
    {
        spAnimationState_update(state, delta);
        spAnimationState_apply(state, loaded.skeleton);
    }

    spAnimationStateData* stateData = nullptr;
    spAnimationState* state = nullptr;
};

TEST_F(SkeletonStateTest, MixingTwoAnimationsHalfWayGivesTheHalfwayPose)
{
    // A mix holds in one direction only: "up" to "down" takes 1 second, while the way back stays
    // at 0.
    spAnimationStateData_setMixByName(stateData, "up", "down", 1);
    spAnimationStateData_setMixByName(stateData, "up", "nothing", 5);  // unknown: not kept
    EXPECT_FLOAT_EQ(spAnimationStateData_getMix(stateData, Find("up"), Find("down")), 1);
    EXPECT_FLOAT_EQ(spAnimationStateData_getMix(stateData, Find("down"), Find("up")), 0);
    // One entry, which shows that the pair with the unknown name added none.
    ASSERT_EQ(spAnimationStateData_getMixCount(stateData), 1);

    spAnimationState_setAnimationByName(state, 0, "up", 1);
    Step(0);
    EXPECT_NEAR(Arm()->rotation, 20, 1e-4);
    // The new entry is current at once; the old one hangs on as its previous for as long as the
    // mix lasts.
    spTrackEntry* down = spAnimationState_setAnimationByName(state, 0, "down", 1);
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(spAnimationState_getCurrent(state, 0), down);
    ASSERT_NE(down->previous, nullptr);
    EXPECT_EQ(down->previous->animation, Find("up"));
    EXPECT_FLOAT_EQ(down->mixDuration, 1);

    // Half of the one-second mix is over: 20 + (60 - 20) / 2 = 40 for the rotation, and y is
    // midway between 4 and -4.
    Step(0.5f);
    EXPECT_NEAR(Arm()->rotation, 40, 1e-4);
    EXPECT_NEAR(Arm()->y, 0, 1e-5);
    Step(0.5f);
    EXPECT_NEAR(Arm()->rotation, 60, 1e-4);
    EXPECT_NEAR(Arm()->y, -4, 1e-5);
    EXPECT_EQ(down->previous, nullptr);  // the mix is over
}

TEST_F(SkeletonStateTest, ListenerHearsStartEventsCompleteAndEnd)
{
    state->listener = Listen;
    // Starting on track 1 makes room for track 0 as well, which stays empty: the count is 2 but
    // track 0 has no current entry.
    spAnimationState_setAnimation(state, 1, Find("blink"), 1);
    EXPECT_EQ(state->tracksCount, 2);
    EXPECT_EQ(spAnimationState_getCurrent(state, 0), nullptr);
    Step(0);
    // Goes from 0 to 0.5 and so passes "hit" at 0.25; "step" at 0.75 waits for the next step.
    Step(0.5f);
    Step(0.6f);  // past the end: a loop completes and time wraps to 0.1
    // Red falls from 1 to 0 over the second, so 0.9 shows that the pose uses the wrapped time 0.1.
    EXPECT_NEAR(spSkeleton_findSlot(loaded.skeleton, "hand")->r, 0.9f, 1e-4);
    spAnimationState_clearTrack(state, 1);
    EXPECT_EQ(spAnimationState_getCurrent(state, 1), nullptr);
    // The order is part of the check: "step" at 0.75 is heard before the completion at 1, and the
    // end comes from clearing the track.
    const std::vector<std::pair<spEventType, std::string>> expected = {
        {SP_ANIMATION_START, ""}, {SP_ANIMATION_EVENT, "hit"}, {SP_ANIMATION_EVENT, "step"},
        {SP_ANIMATION_COMPLETE, ""}, {SP_ANIMATION_END, ""}};
    ASSERT_EQ(g_heard.size(), expected.size());
    for (size_t i = 0; i < expected.size(); i++) {
        EXPECT_EQ(g_heard[i].track, 1) << i;
        EXPECT_EQ(g_heard[i].type, expected[i].first) << i;
        EXPECT_EQ(g_heard[i].event, expected[i].second) << i;
    }
    EXPECT_EQ(g_heard[3].loops, 1);

    // Without a listener nothing is called.
    state->listener = nullptr;
    // Emptied so that the check below sees only what comes after the listener was removed.
    g_heard.clear();
    spAnimationState_setAnimation(state, 0, Find("blink"), 1);
    Step(2);
    spAnimationState_clearTracks(state);
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(spAnimationState_getCurrent(state, 0), nullptr);
}

TEST_F(SkeletonStateTest, QueuedAnimationsStartAfterTheirDelay)
{
    state->listener = Listen;
    spAnimationState_setAnimation(state, 0, Find("move"), 0);
    // A delay of 0 asks the runtime to work it out: the length of the animation before it, less
    // the mix between the two.
    spTrackEntry* queued = spAnimationState_addAnimation(state, 0, Find("down"), 1, 0);
    ASSERT_NE(queued, nullptr);
    EXPECT_FLOAT_EQ(queued->delay, 1);  // at the end of "move", no mix set
    Step(0.5f);
    EXPECT_EQ(spAnimationState_getCurrent(state, 0)->animation, Find("move"));
    // The queue moves on once the track's last applied time passes the delay.
    Step(0.6f);
    // The step before took the applied time from 0.5 to 1.1, but the queue was checked against
    // 0.5. Only this step sees 1.1 past the delay of 1 and moves on.
    Step(0.1f);
    EXPECT_EQ(spAnimationState_getCurrent(state, 0), queued);
    EXPECT_NEAR(Arm()->rotation, 60, 1e-4);
    // A one-off animation ends its track.
    spAnimationState_setAnimation(state, 2, Find("move"), 0);
    // Reaches the end of "move" at 1 second, which is still shown; the next step finds the end
    // already applied and clears the track.
    Step(1);
    Step(0.1f);
    EXPECT_EQ(spAnimationState_getCurrent(state, 2), nullptr);

    // Unknown names and negative tracks give null, and clearing a track out of range does nothing,
    // so the last two calls only have to return.
    EXPECT_EQ(spAnimationState_setAnimationByName(state, 0, "nothing", 1), nullptr);
    EXPECT_EQ(spAnimationState_setAnimation(state, -1, Find("move"), 1), nullptr);
    EXPECT_EQ(spAnimationState_getCurrent(state, -1), nullptr);
    spAnimationState_clearTrack(state, -1);
    spAnimationState_clearTrack(state, 99);
}

TEST_F(SkeletonStateTest, LoopingTrackWraps)
{
    spAnimationState_setAnimation(state, 0, Find("move"), 1);
    Step(0);
    // 2.25 wraps to 0.25 on a track just as it does in a direct apply, so the rotation is again a
    // quarter of 90.
    Step(2.25f);
    EXPECT_NEAR(Arm()->rotation, 22.5f, 1e-4);
}

TEST_F(SkeletonStateTest, MeshDeformKeys)
{
    // The first key has no vertices and stands for the undeformed mesh. The second skips 2
    // numbers, the first vertex, and moves the second vertex by (4, 6).
    LoadedSkeleton mesh(R"({
      "bones": [{"name": "root"}],
      "slots": [{"name": "s", "bone": "root", "attachment": "m"}],
      "skins": {"default": {"s": {"m": {"type": "mesh", "path": "eye", "uvs": [0, 0, 1, 0, 0, 1],
                                          "vertices": [0, 0, 10, 0, 0, 10], "triangles": [0, 1, 2]}}}},
      "animations": {"bend": {"ffd": {"default": {"s": {"m": [
        {"time": 0}, {"time": 1, "offset": 2, "vertices": [4, 6]}]}}}}}
    })");
    ASSERT_NE(mesh.data, nullptr) << mesh.Error();
    spSlot* slot = mesh.skeleton->slots[0];
    spAnimation_apply(mesh.data->animations[0], mesh.skeleton, -1, 0.5f, 0, nullptr, nullptr);
    // Three vertices with an x and a y each; the slot holds the whole mesh, not just the moved
    // part.
    ASSERT_EQ(slot->attachmentVerticesCount, 6);
    // World vertices are computed from the bone's world transform, so that has to be up to date
    // first.
    spSkeleton_updateWorldTransform(mesh.skeleton);
    float world[6];
    spMeshAttachment_computeWorldVertices((spMeshAttachment*)slot->attachment, 0, 0, slot, world);
    // Half way to the second key, (10, 0) moves by half of (4, 6) to (12, 3), and the other two
    // stay.
    const float expected[6] = {0, 0, 12, 3, 0, 10};
    for (int i = 0; i < 6; i++) EXPECT_NEAR(world[i], expected[i], 1e-5) << i;
    // A new attachment drops the deformed vertices.
    spSlot_setAttachment(slot, slot->attachment);
    // Setting the attachment the slot already has counts as new too.
    EXPECT_EQ(slot->attachmentVerticesCount, 0);
}

}  // namespace
