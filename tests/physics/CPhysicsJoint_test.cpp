/*
 * Exercises the physics joint functions as a game script calls them, with numbers in and a number
 * out, and compares the results with the Box2D bodies and joints behind them. Box places bodies,
 * Create makes a joint and returns its id or -1, Frames steps the world, and CPhysicsJoint::Find
 * leads from an id to the library's joint. Scripts use pixels and degrees where the library uses
 * metres and radians, so many expected values depend on the scale of 0.1. Later tests cover
 * refused input and the ways a joint can vanish: by deletion, with a body, with a coupled joint or
 * with the world.
 */
#include "physics/CPhysicsJoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "physics/PhysicsTestSupport.h"
#include "world/Events.h"

namespace {

using physicstest::PhysicsTest;
using worldtest::Hook;

const float PI = 3.14159265358979f;

// Scale 0.1 (10 pixels a metre), gravity (0, 10). obj0 and obj1 collide with
// each other; obj2 collides with nothing, so joined obj2 bodies only feel
// their joints.
class PhysicsJointTest : public PhysicsTest {
protected:
    // The base SetUp comes first, then the objects and the world. The two collision lists name
    // each other's index, which is what lets obj0 and obj1 meet.
    void SetUp() override
    {
        PhysicsTest::SetUp();
        LoadObjects({{{EVENT_COLLISION, 1}}, {{EVENT_COLLISION, 0}}, {}});
        MakeWorld(60, 0.1f);
    }

    // An obj2 box of 10 x 10 pixels at (x, y): static with density 0.
    CInstance* Box(float x, float y, float density = 1, int objectIndex = 2)
    {
        // BindBox takes half sizes, hence 5 for a width of 10 pixels. At scale 0.1 that is one
        // square metre, so density 1 makes a body of 1 kg; the force calculations below rely on
        // it.
        CInstance* box = Add(objectIndex, x, y);
        BindBox(box, 5, 5, density);
        return box;
    }

    int Create(const char* name, std::vector<double> args, CInstance* self = nullptr)
    {
        // Script calls return doubles; a joint id or the -1 of a failure fits an int exactly.
        return (int)Call(name, args, self);
    }

    void Frames(int count)
    {
        // One update is a sixtieth of a second, so 60 frames are one second of simulated time.
        for (int i = 0; i < count; i++) world->Update(60, false);
    }

    // Script arguments are doubles, so ids are widened to go into the argument lists.
    static double Id(const CInstance* instance) { return instance->id; }

    // Pixels between two instances.
    static float Distance(const CInstance* a, const CInstance* b) { return std::hypot(a->x - b->x, a->y - b->y); }
};

// ---- each kind constrains as its name says ----

TEST_F(PhysicsJointTest, ADistanceJointHoldsItsLengthWhileTheBodySwings)
{
    CInstance* ground = Box(100, 100, 0);
    CInstance* ball = Box(200, 100);
    // The anchors are the two centres, 100 pixels apart, and that distance becomes the joint's
    // length. An id of 1 is expected, which means numbering starts afresh for this test.
    int joint = Create("physics_joint_distance_create", {Id(ground), Id(ball), 100, 100, 200, 100, 0});
    ASSERT_EQ(joint, 1);
    for (int frame = 0; frame < 120; frame++) {
        // Stepping one frame at a time catches a stretch in the middle of the swing that a check
        // at the end would miss.
        Frames(1);
        ASSERT_NEAR(Distance(ground, ball), 100, 1) << frame;
    }
    // y grows downwards, so a larger y means the ball is lower.
    EXPECT_GT(ball->y, 150);  // it swung down
}

TEST_F(PhysicsJointTest, ARopeIsSlackBelowItsLengthAndHoldsAtIt)
{
    CInstance* ground = Box(100, 100, 0);
    CInstance* ball = Box(100, 150);
    // The rope is 100 pixels long but the ball starts 50 below the anchor. It has 50 pixels, or 5
    // metres, to fall freely, which takes about a second at 10 m/s²; the 130 frames are enough to
    // pull the rope tight.
    int joint = Create("physics_joint_rope_create", {Id(ground), Id(ball), 100, 100, 100, 150, 100, 0});
    ASSERT_GT(joint, 0);
    Frames(10);
    // A tenth of free fall: about 1.4 pixels, no pull back up.
    EXPECT_GT(ball->y, 151);
    for (int frame = 0; frame < 120; frame++) {
        Frames(1);
        ASSERT_LT(Distance(ground, ball), 101) << frame;
    }
    EXPECT_NEAR(Distance(ground, ball), 100, 1);
}

TEST_F(PhysicsJointTest, ARevoluteLimitHoldsTheArm)
{
    // The first pass, without the limit, is the control: it shows that gravity alone would carry
    // the arm well past 45 degrees, so the second pass really tests the limit.
    for (bool limit : {false, true}) {
        CInstance* ground = Box(100, 100, 0);
        CInstance* arm = Box(150, 100);
        int joint = Create("physics_joint_revolute_create",
                           {Id(ground), Id(arm), 100, 100, -45, 45, limit ? 1.0 : 0.0, 0, 0, 0, 0});
        ASSERT_GT(joint, 0);
        float widest = 0;
        for (int frame = 0; frame < 120; frame++) {
            Frames(1);
            widest = std::max(widest, std::fabs(Body(arm)->GetAngle()));
            ASSERT_NEAR(Distance(ground, arm), 50, 0.5) << frame;
        }
        if (!limit) {
            EXPECT_GT(widest, 80 * PI / 180);  // gravity swings a free arm past 80 degrees
            // The bodies of this pass stay in the world at the same places as the next pass's.
            // That does no harm, since obj2 bodies do not collide.
            Call("physics_joint_delete", {(double)joint});
            continue;
        }
        // Past the limit only by what the solver lets through as the swing
        // hits it; the joint angle is the body's.
        EXPECT_GT(widest, 44 * PI / 180);
        EXPECT_LT(widest, 50 * PI / 180);
        // Property 8 is the joint angle in radians. The instance's image angle is in degrees and
        // turns the other way, hence the factor of -180 / PI.
        EXPECT_NEAR(Call("physics_joint_get_value", {(double)joint, 8}), Body(arm)->GetAngle(), 1e-4);
        EXPECT_NEAR(arm->imageAngle, Body(arm)->GetAngle() * -180 / PI, 1e-3);
    }
}

TEST_F(PhysicsJointTest, APrismaticBodySlidesOnlyAlongItsAxisUpToItsLimit)
{
    CInstance* ground = Box(100, 100, 0);
    CInstance* slider = Box(200, 100);
    // The axis is the diagonal (1, 1) and the travel allowed is -10 to 30 pixels. Gravity pulls
    // the slider down along it until it meets the upper limit.
    int joint = Create("physics_joint_prismatic_create",
                       {Id(ground), Id(slider), 200, 100, 1, 1, -10, 30, 1, 0, 0, 0, 0});
    ASSERT_GT(joint, 0);
    for (int frame = 0; frame < 120; frame++) {
        Frames(1);
        // On the diagonal the x and y displacements are equal; a difference would mean the body
        // has left its axis.
        ASSERT_NEAR(slider->x - 200, slider->y - 100, 0.2) << frame;
        ASSERT_LE(Call("physics_joint_get_value", {(double)joint, 11}), 30.5) << frame;
    }
    EXPECT_NEAR(Call("physics_joint_get_value", {(double)joint, 11}), 30, 0.5);
    // 30 pixels along the diagonal are about 21.2 in x and in y, so the slider ends 121.2 across
    // and 21.2 down from the ground body, about 123 pixels away.
    EXPECT_NEAR(Distance(ground, slider), std::hypot(100 + 30 / std::sqrt(2.0f), 30 / std::sqrt(2.0f)), 0.5);
}

TEST_F(PhysicsJointTest, PulleyLengthsAddUpWhileTheHeavierSideFalls)
{
    CInstance* heavy = Box(100, 150, 2);
    CInstance* light = Box(200, 150, 1);
    // Both ground anchors are 100 pixels above their bodies and the ratio is 2, so the quantity to
    // keep is 100 + 2 * 100 = 300.
    int joint = Create("physics_joint_pulley_create",
                       {Id(heavy), Id(light), 100, 50, 200, 50, 0, 0, 0, 0, 2, 0});
    ASSERT_GT(joint, 0);
    // The library's own joint is read here, and its lengths are in metres. Dividing by the scale
    // turns the sum into pixels for the comparison with 300.
    auto* pulley = (b2PulleyJoint*)CPhysicsJoint::Find(joint)->joint;
    // Rest lengths: 100 pixels each; length A + ratio x length B holds.
    EXPECT_NEAR(Call("physics_joint_get_value", {(double)joint, 15}), 100, 1e-3);
    EXPECT_NEAR(Call("physics_joint_get_value", {(double)joint, 16}), 100, 1e-3);
    for (int frame = 0; frame < 60; frame++) {
        Frames(1);
        float total = (pulley->GetCurrentLengthA() + 2 * pulley->GetCurrentLengthB()) / world->scale;
        ASSERT_NEAR(total, 300, 1) << frame;
    }
    EXPECT_GT(heavy->y, 160);
    EXPECT_LT(light->y, 145);
    // With ratio 2 the heavy side moves two pixels for each pixel the light one rises.
    EXPECT_NEAR(heavy->y - 150, 2 * (150 - light->y), 1);
}

TEST_F(PhysicsJointTest, AWheelStaysOnItsAxisHeldByItsSpring)
{
    const struct {
        float frequency;
        bool held;
    } cases[] = {{4, true}, {0, false}};
    // Frequency 0 is the case without a spring. It confirms that the spring, and not the axis, is
    // what holds the wheel up.
    for (const auto& c : cases) {
        CInstance* chassis = Box(100, 100, 0);
        CInstance* wheel = Box(100, 150);
        int joint = Create("physics_joint_wheel_create",
                           {Id(chassis), Id(wheel), 100, 150, 0, 1, 0, 0, 0, c.frequency, 0.7, 0});
        ASSERT_GT(joint, 0);
        // In one second a free body falls about 5 metres, or 50 pixels, from 150 to around 200.
        // The bound of 190 for the unheld wheel leaves some room below that.
        Frames(60);
        EXPECT_NEAR(wheel->x, 100, 0.01) << c.frequency;
        // A spring of 4 Hz sags mg/k = g/(2 pi 4)^2 = 0.16 pixels; without
        // one the wheel falls along the axis.
        if (c.held) EXPECT_NEAR(wheel->y, 150.16, 0.1);
        else EXPECT_GT(wheel->y, 190);
        Call("physics_joint_delete", {(double)joint});
    }
}

TEST_F(PhysicsJointTest, AWeldHoldsTheBodyInPlace)
{
    CInstance* ground = Box(100, 100, 0);
    CInstance* arm = Box(150, 100);
    // The weld point is the ground's centre, 50 pixels from the arm, so gravity also tries to turn
    // the arm about it. Angle, frequency and damping are 0, which makes the weld rigid instead of
    // springy.
    int joint = Create("physics_joint_weld_create", {Id(ground), Id(arm), 100, 100, 0, 0, 0, 0});
    ASSERT_GT(joint, 0);
    Frames(60);
    EXPECT_NEAR(arm->x, 150, 0.5);
    EXPECT_NEAR(arm->y, 100, 0.5);
    EXPECT_NEAR(arm->imageAngle, 0, 0.5);
}

TEST_F(PhysicsJointTest, AFrictionJointBrakesASlidingBody)
{
    // Without gravity the friction joint is the one thing that changes the braked body's speed.
    // The free body starts with the same velocity and no joint, as a control.
    world->SetGravity(0, 0);
    CInstance* ground = Box(100, 100, 0);
    CInstance* braked = Box(200, 100);
    CInstance* free = Box(200, 200);
    // The two 20s are the largest force and the largest torque the joint may apply.
    int joint = Create("physics_joint_friction_create", {Id(ground), Id(braked), 200, 100, 20, 20, 0});
    ASSERT_GT(joint, 0);
    Body(braked)->SetLinearVelocity(b2Vec2(5, 0));
    Body(free)->SetLinearVelocity(b2Vec2(5, 0));
    Frames(30);
    // 20 N on 1 kg stops 5 m/s in a quarter second.
    EXPECT_NEAR(Body(braked)->GetLinearVelocity().x, 0, 1e-3);
    // Braking from 5 m/s at 20 m/s² takes v²/2a = 25/40 = 0.625 metres, which is 6.25 pixels.
    EXPECT_NEAR(braked->x, 200 + 10 * 5 * 5 / 40.0f, 1);
    EXPECT_NEAR(Body(free)->GetLinearVelocity().x, 5, 1e-3);
}

TEST_F(PhysicsJointTest, AGearTurnsTheSecondWheelByItsRatio)
{
    CInstance* ground = Box(100, 100, 0);
    CInstance* first = Box(100, 200);
    CInstance* second = Box(200, 200);
    // The first wheel has a motor of speed 1 with ample torque; the second turns freely. Both
    // pivots are at the wheels' centres, so gravity exerts no torque that could disturb the
    // angles.
    int motor = Create("physics_joint_revolute_create", {Id(ground), Id(first), 100, 200, 0, 0, 0, 1000, 1, 1, 0});
    int follower = Create("physics_joint_revolute_create", {Id(ground), Id(second), 200, 200, 0, 0, 0, 0, 0, 0, 0});
    // A gear takes the ids of two existing joints besides the two instances, so those joints must
    // be made first.
    int gear = Create("physics_joint_gear_create", {Id(first), Id(second), (double)motor, (double)follower, 2});
    ASSERT_GT(gear, 0);
    Frames(60);
    float a = Body(first)->GetAngle(), b = Body(second)->GetAngle();
    EXPECT_NEAR(a, 1, 0.05);  // one second at 1 rad/s
    // The gear keeps angle A + ratio * angle B constant. With ratio 2 and the first wheel at about
    // 1 radian, the second is at about -0.5.
    EXPECT_NEAR(a + 2 * b, 0, 1e-3);
}

// ---- properties ----

TEST_F(PhysicsJointTest, PropertiesReadByKind)
{
    CInstance* ground = Box(100, 100, 0);
    CInstance* a = Box(200, 100);
    CInstance* b = Box(300, 100);
    // Puts the ground and the chosen second instance in front of the remaining arguments, which
    // begin with the anchor for the kinds created through it.
    auto make = [&](const char* name, std::vector<double> rest, CInstance* second) {
        std::vector<double> args = {Id(ground), Id(second)};
        args.insert(args.end(), rest.begin(), rest.end());
        int id = Create(name, args);
        EXPECT_GT(id, 0) << name;
        return id;
    };
    int distance = make("physics_joint_distance_create", {100, 100, 200, 100, 0}, a);
    int rope = make("physics_joint_rope_create", {100, 100, 200, 100, 80, 0}, a);
    int revolute = make("physics_joint_revolute_create", {150, 100, -45, 45, 1, 7, 3, 0, 0}, a);
    int prismatic = make("physics_joint_prismatic_create", {200, 100, 0, 1, -10, 20, 1, 9, 2, 0, 0}, b);
    int wheel = make("physics_joint_wheel_create", {300, 100, 0, 1, 0, 5, 4, 3, 0.5, 0}, b);
    int weld = make("physics_joint_weld_create", {300, 100, 90, 2, 0.25, 0}, b);
    int friction = make("physics_joint_friction_create", {300, 100, 6, 8, 0}, b);
    // The pulley is created without the helper because it joins the two moving boxes and not the
    // ground.
    int pulley = Create("physics_joint_pulley_create", {Id(a), Id(b), 200, 0, 300, 50, 0, 0, 0, 0, 1, 0});
    // No frame has run, so the values are those of creation. A property that a kind does not have
    // reads 0, as do the numbers 25 and -1: the prismatic joint gives 0 for property 19 although
    // it was made with a lower limit of -10. The weld's 90 degrees read as -PI / 2, since the
    // library's angles run the other way.
    const struct {
        int joint, property;
        double value;
    } cases[] = {
        {distance, 0, 100},  {distance, 1, 100},      {distance, 2, 200},     {distance, 3, 100},
        {distance, 15, 100}, {distance, 7, 0},        {distance, 17, 0},      {distance, 18, 0},
        {distance, 22, 0},   {rope, 22, 80},          {rope, 15, 0},          {rope, 2, 200},
        {revolute, 0, 150},  {revolute, 7, 3},        {revolute, 10, 7},      {revolute, 19, -45},
        {revolute, 20, 45},  {revolute, 21, 1},       {revolute, 8, 0},       {revolute, 9, 0},
        {revolute, 17, 0},   {revolute, 14, 0},       {prismatic, 7, 2},      {prismatic, 14, 9},
        {prismatic, 11, 0},  {prismatic, 12, 0},      {prismatic, 13, 0},     {prismatic, 10, 0},
        {prismatic, 19, 0},  {wheel, 7, 4},           {wheel, 10, 5},         {wheel, 18, 3},
        {wheel, 17, 0.5},    {wheel, 11, 0},          {wheel, 14, 0},         {weld, 8, -PI / 2},
        {weld, 18, 2},       {weld, 17, 0.25},        {weld, 7, 0},           {friction, 24, 6},
        {friction, 23, 8},   {friction, 10, 0},       {pulley, 15, 100},      {pulley, 16, 50},
        {pulley, 0, 200},    {pulley, 3, 100},        {distance, 25, 0},      {distance, -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(Call("physics_joint_get_value", {(double)c.joint, (double)c.property}), c.value, 1e-4)
            << "joint " << c.joint << " property " << c.property;
    }
    // Reactions and motor queries take the inverse step; at rest they are 0.
    for (int property : {4, 5, 6}) EXPECT_EQ(Call("physics_joint_get_value", {(double)distance, (double)property}), 0);
}

TEST_F(PhysicsJointTest, PropertiesWrittenByKind)
{
    CInstance* ground = Box(100, 100, 0);
    CInstance* a = Box(200, 100);
    auto make = [&](const char* name, std::vector<double> rest) {
        std::vector<double> args = {Id(ground), Id(a)};
        args.insert(args.end(), rest.begin(), rest.end());
        return Create(name, args);
    };
    int distance = make("physics_joint_distance_create", {100, 100, 200, 100, 0});
    int rope = make("physics_joint_rope_create", {100, 100, 200, 100, 80, 0});
    int revolute = make("physics_joint_revolute_create", {150, 100, -45, 45, 1, 7, 3, 0, 0});
    int prismatic = make("physics_joint_prismatic_create", {200, 100, 0, 1, -10, 20, 1, 9, 2, 0, 0});
    int wheel = make("physics_joint_wheel_create", {200, 100, 0, 1, 0, 5, 4, 3, 0.5, 0});
    int weld = make("physics_joint_weld_create", {200, 100, 0, 0, 0, 0});
    int friction = make("physics_joint_friction_create", {200, 100, 6, 8, 0});
    // In the order given: a write, then the read of the same property.
    const struct {
        // The rows build on each other. The revolute limits become -30 and 60 first, so the later
        // attempt to put the lower limit at 90 exceeds the upper one and the -30 stays. Lengths go
        // in as metres and come out as pixels: 2 / 0.1 = 20.
        int joint, property;
        double written, read;
    } cases[] = {
        {distance, 15, 2, 20},        // written in metres, read in pixels
        {distance, 7, 5, 0},          // not a distance joint's
        {distance, 0, 5, 100},        // anchors are read only
        {rope, 22, 5, 50},            // likewise metres in, pixels out
        {rope, 15, 5, 0},
        {revolute, 19, -30, -30},     // degrees
        {revolute, 20, 60, 60},
        {revolute, 19, 90, -30},      // above the upper limit: refused
        {revolute, 21, 0.4, 0},       // on above 0.5
        {revolute, 21, 0.6, 1},
        {revolute, 7, 1.5, 1.5},
        {revolute, 10, 11, 11},
        {prismatic, 14, 3, 3},
        {prismatic, 7, -2, -2},
        {wheel, 10, 12, 12},
        {wheel, 18, 6, 6},
        {wheel, 17, 0.1, 0.1},
        {weld, 18, 5, 5},
        {weld, 8, 1, 0},              // the reference angle is read only
        {friction, 23, 2, 2},
        {friction, 24, 3, 3},
        {friction, 24, -1, 3},        // a negative force is refused
        {distance, 18, 4, 4},
        {distance, 17, 0.5, 0.5},
    };
    for (const auto& c : cases) {
        Call("physics_joint_set_value", {(double)c.joint, (double)c.property, c.written});
        EXPECT_NEAR(Call("physics_joint_get_value", {(double)c.joint, (double)c.property}), c.read, 1e-4)
            << "joint " << c.joint << " property " << c.property << " written " << c.written;
    }
    // Frequencies become the library's stiffness; a distance spring has its
    // length limits out of the way.
    auto* spring = (b2DistanceJoint*)CPhysicsJoint::Find(distance)->joint;
    // The rows above left the distance joint with frequency 4, so it must be a real spring now,
    // with stiffness and room to stretch.
    EXPECT_GT(spring->GetStiffness(), 0);
    EXPECT_GT(spring->GetMaxLength(), 1000);
    EXPECT_GT(((b2WeldJoint*)CPhysicsJoint::Find(weld)->joint)->GetStiffness(), 0);
    // Going back to frequency 0 makes the joint rigid again: both length limits return to 2
    // metres, the length written in the first row and not the one it was created with.
    Call("physics_joint_set_value", {(double)distance, 18, 0});
    EXPECT_EQ(spring->GetStiffness(), 0);
    EXPECT_NEAR(spring->GetMinLength(), 2, 1e-5);
    EXPECT_NEAR(spring->GetMaxLength(), 2, 1e-5);
}

TEST_F(PhysicsJointTest, MotorsTurnOnAndOffForTheirKindsOnly)
{
    CInstance* ground = Box(100, 100, 0);
    CInstance* a = Box(200, 100);
    // The motor's torque and speed are set, but it starts switched off. Both joints are anchored
    // at the box's centre, so the motor is what makes it spin.
    int revolute = Create("physics_joint_revolute_create", {Id(ground), Id(a), 200, 100, 0, 0, 0, 50, 2, 0, 0});
    int distance = Create("physics_joint_distance_create", {Id(ground), Id(a), 100, 100, 200, 100, 0});
    // A sleeping body is not simulated. Putting it to sleep first shows that switching the motor
    // on also wakes it.
    Body(a)->SetAwake(false);
    // Clears earlier errors, so the null message at the end speaks for the calls of this test.
    Error_ResetState();
    Call("physics_joint_enable_motor", {(double)revolute, 1});
    EXPECT_TRUE(((b2RevoluteJoint*)CPhysicsJoint::Find(revolute)->joint)->IsMotorEnabled());
    EXPECT_TRUE(Body(a)->IsAwake());
    Frames(30);
    EXPECT_NEAR(Body(a)->GetAngularVelocity(), 2, 1e-3);
    Call("physics_joint_enable_motor", {(double)revolute, 0});
    EXPECT_FALSE(((b2RevoluteJoint*)CPhysicsJoint::Find(revolute)->joint)->IsMotorEnabled());
    Call("physics_joint_enable_motor", {(double)distance, 1});  // nothing, no message
    EXPECT_EQ(Error_GetLastMessage(), nullptr);
}

// ---- resolution and messages ----

TEST_F(PhysicsJointTest, InstancesResolveAndMissingOnesAreReported)
{
    CInstance* ground = Box(100, 100, 0, 1);  // obj1's first instance
    CInstance* ball = Box(200, 100, 1, 0);
    // Added without BindBox, so this instance exists but has no physics body. It triggers the
    // messages about an absent physics representation.
    CInstance* bare = Add(2, 0, 0);
    // -1 the calling instance, an object index its first instance.
    EXPECT_EQ(Create("physics_joint_distance_create", {-1, 1, 200, 100, 100, 100, 0}, ball), 1);
    b2Joint* made = CPhysicsJoint::Find(1)->joint;
    // The first instance argument becomes body A and the second body B; kinds such as the pulley
    // and the gear depend on this order.
    EXPECT_EQ(made->GetBodyA(), Body(ball));
    EXPECT_EQ(made->GetBodyB(), Body(ground));
    // The messages are compared in full, so their wording is part of what is kept, including the
    // function name that the rope's text gives.
    const struct {
        const char* name;
        std::vector<double> args;
        const char* message;
    } cases[] = {
        {"physics_joint_distance_create", {-1, 100123, 0, 0, 0, 0, 0}, "Unable to find instance: 100123"},
        {"physics_joint_weld_create", {77, -1, 0, 0, 0, 0, 0, 0}, "Unable to find instance: 77"},
        {"physics_joint_rope_create", {-1, Id(bare), 0, 0, 0, 0, 10, 0},
         "physics_rope_distance_create: An instance does not have an associated physics representation"},
        {"physics_joint_revolute_create", {Id(bare), -1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "physics_joint_revolute_create: An instance does not have an associated physics representation"},
        {"physics_joint_friction_create", {-1, Id(bare), 0, 0, 0, 0, 0},
         "physics_joint_friction_create: An instance does not have an associated physics representation"},
        {"physics_joint_gear_create", {-1, Id(ground), 1, 99, 1}, "A joint does not exist"},
    };
    for (const auto& c : cases) {
        // Cleared before each call so that a message left by the previous case cannot satisfy this
        // one.
        Error_ResetState();
        EXPECT_EQ(Call(c.name, c.args, ball), -1) << c.name;
        EXPECT_EQ(LastError(), c.message) << c.name;
    }
    const struct {
        const char* name;
        std::vector<double> args;
        double result;
    } unknownJoint[] = {
        {"physics_joint_get_value", {99, 0}, 12345},
        {"physics_joint_set_value", {99, 7, 1}, 12345},
        {"physics_joint_enable_motor", {99, 1}, 12345},
    };
    // The functions that work on an existing joint are expected to yield 12345 for an unknown id,
    // not the -1 of those that create one.
    for (const auto& c : unknownJoint) {
        Error_ResetState();
        EXPECT_EQ(Call(c.name, c.args), c.result) << c.name;
        EXPECT_EQ(LastError(), "A joint does not exist") << c.name;
    }
    // Unknown ids are deleted quietly; without a world, the world's message.
    Error_ResetState();
    Call("physics_joint_delete", {99});
    EXPECT_EQ(Error_GetLastMessage(), nullptr);
    delete room->physicsWorld;
    // The pointer is cleared along with the deletion so that the room no longer refers to the
    // freed world. The delete call that follows must notice there is no world before it looks for
    // a joint.
    room->physicsWorld = nullptr;
    Call("physics_joint_delete", {1});
    EXPECT_EQ(LastError(), "The current room does not have a physics world representation");
}

TEST_F(PhysicsJointTest, GearsCoupleOnlyRevoluteAndPrismaticJoints)
{
    CInstance* ground = Box(100, 100, 0);
    CInstance* a = Box(100, 200);
    CInstance* b = Box(200, 200);
    int revolute = Create("physics_joint_revolute_create", {Id(ground), Id(a), 100, 200, 0, 0, 0, 0, 0, 0, 0});
    int distance = Create("physics_joint_distance_create", {Id(ground), Id(b), 100, 100, 200, 200, 0});
    int prismatic = Create("physics_joint_prismatic_create",
                           {Id(ground), Id(b), 200, 200, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    Error_ResetState();
    // A distance joint has no angle or translation for a gear to couple, so the call gives -1
    // without a message and the world keeps its three joints.
    EXPECT_EQ(Create("physics_joint_gear_create", {Id(a), Id(b), (double)revolute, (double)distance, 1}), -1);
    EXPECT_EQ(Error_GetLastMessage(), nullptr);
    EXPECT_EQ(world->world->GetJointCount(), 3);
    int gear = Create("physics_joint_gear_create", {Id(a), Id(b), (double)revolute, (double)prismatic, 1});
    // The id follows directly on the prismatic joint's: the refused gear did not use one up.
    EXPECT_EQ(gear, prismatic + 1);
    EXPECT_EQ(CPhysicsJoint::Find(gear)->joint->GetType(), e_gearJoint);
}

TEST_F(PhysicsJointTest, DefinitionsTheLibraryWouldStopOnAreRefusedAndReported)
{
    // With this handler in place a failed library assertion is reported as an error and the
    // creation is refused; the process does not stop.
    Physics_SetAssertHandler();
    CInstance* ground = Box(100, 100, 0);
    CInstance* a = Box(100, 200);
    CInstance* b = Box(200, 200);
    // The ground is passed as the second instance on purpose. A gear works on the second body of
    // the joints it couples, and here that body is static.
    int staticPivot = Create("physics_joint_revolute_create", {Id(a), Id(ground), 100, 100, 0, 0, 0, 0, 0, 0, 0});
    int turning = Create("physics_joint_revolute_create", {Id(ground), Id(b), 200, 200, 0, 0, 0, 0, 0, 0, 0});
    const struct {
        // Each row violates one condition: the same body twice, a pulley ratio of 0, a lower limit
        // of 20 above an upper of -10, and a gear on a static body. The expected messages are the
        // asserted conditions themselves, trailing space included.
        const char* name;
        std::vector<double> args;
        const char* message;
    } cases[] = {
        {"physics_joint_distance_create", {Id(a), Id(a), 0, 0, 10, 0, 0}, "def->bodyA != def->bodyB "},
        {"physics_joint_pulley_create", {Id(a), Id(b), 100, 50, 200, 50, 0, 0, 0, 0, 0, 0}, "ratio > b2_epsilon "},
        {"physics_joint_prismatic_create", {Id(ground), Id(a), 0, 0, 1, 0, 20, -10, 1, 0, 0, 0, 0},
         "m_lowerTranslation <= m_upperTranslation "},
        // The first revolute joint drives the static ground.
        {"physics_joint_gear_create", {Id(a), Id(b), (double)staticPivot, (double)turning, 1},
         "m_bodyA->m_type == b2_dynamicBody && m_bodyB->m_type == b2_dynamicBody "},
    };
    for (const auto& c : cases) {
        Error_ResetState();
        EXPECT_EQ(Call(c.name, c.args), -1) << c.name;
        EXPECT_EQ(LastError(), c.message) << c.name;
    }
    // Only the two revolute joints made at the start remain, so the refused definitions left
    // nothing half built. The steps that follow run the solver over that state.
    EXPECT_EQ(world->world->GetJointCount(), 2);
    Frames(5);
}

// ---- deletion ----

TEST_F(PhysicsJointTest, ABodyDestroyedTakesItsJointsWrappersWithIt)
{
    CInstance* ground = Box(100, 100, 0);
    CInstance* ball = Box(200, 100);
    CInstance* other = Box(300, 100);
    // The ball takes part in the first two joints and not in the third, which ties the ground to
    // the other box. Destroying the ball must therefore remove exactly two.
    int first = Create("physics_joint_distance_create", {Id(ground), Id(ball), 100, 100, 200, 100, 0});
    int second = Create("physics_joint_weld_create", {Id(ball), Id(other), 250, 100, 0, 0, 0, 0});
    int kept = Create("physics_joint_revolute_create", {Id(ground), Id(other), 100, 100, 0, 0, 0, 0, 0, 0, 0});
    // As an instance's destruction does.
    delete ball->physicsObject;
    // Cleared so that nothing later uses or frees the deleted physics object a second time.
    ball->physicsObject = nullptr;
    EXPECT_EQ(CPhysicsJoint::Find(first), nullptr);
    EXPECT_EQ(CPhysicsJoint::Find(second), nullptr);
    ASSERT_NE(CPhysicsJoint::Find(kept), nullptr);
    EXPECT_EQ(world->world->GetJointCount(), 1);
    Error_ResetState();
    // A script may still hold the old id. It has to end in the ordinary message and not in a read
    // through a dead wrapper.
    Call("physics_joint_get_value", {(double)first, 0});
    EXPECT_EQ(LastError(), "A joint does not exist");
    // As an object change does: the body alone.
    world->DestroyBody(other->physicsObject);
    EXPECT_EQ(CPhysicsJoint::Find(kept), nullptr);
    EXPECT_EQ(world->world->GetJointCount(), 0);
    Frames(3);
    // Ids go on from the last.
    EXPECT_EQ(Create("physics_joint_distance_create", {Id(ground), -1, 100, 100, 100, 100, 0}, Box(150, 100)),
              kept + 1);
}

TEST_F(PhysicsJointTest, AGearGoesBeforeTheJointsItCouples)
{
    // The gear refers to both revolute joints. Deleting the first one takes the gear too and
    // leaves the follower. Destroying the ground ends both revolute joints and the gear.
    // Destroying the first wheel ends its joint and the gear, again leaving the follower.
    const struct {
        const char* how;
        int coupledLeft;  // joints left of the three
    } cases[] = {{"delete the first joint", 1}, {"destroy the ground", 0}, {"destroy the first wheel", 1}};
    for (const auto& c : cases) {
        CInstance* ground = Box(100, 100, 0);
        CInstance* first = Box(100, 200);
        CInstance* second = Box(200, 200);
        int motor = Create("physics_joint_revolute_create",
                           {Id(ground), Id(first), 100, 200, 0, 0, 0, 1000, 1, 1, 0});
        int follower = Create("physics_joint_revolute_create",
                              {Id(ground), Id(second), 200, 200, 0, 0, 0, 0, 0, 0, 0});
        int gear = Create("physics_joint_gear_create", {Id(first), Id(second), (double)motor, (double)follower, 1});
        ASSERT_GT(gear, 0);
        Frames(2);
        std::string how = c.how;
        if (how == "delete the first joint") {
            Call("physics_joint_delete", {(double)motor});
        } else {
            CInstance* gone = how == "destroy the ground" ? ground : first;
            delete gone->physicsObject;
            gone->physicsObject = nullptr;
        }
        EXPECT_EQ(CPhysicsJoint::Find(gear), nullptr) << c.how;
        EXPECT_EQ(CPhysicsJoint::Find(motor), nullptr) << c.how;
        EXPECT_EQ(CPhysicsJoint::Find(follower) != nullptr, c.coupledLeft == 1) << c.how;
        EXPECT_EQ(world->world->GetJointCount(), c.coupledLeft) << c.how;
        Frames(5);  // the solver would read a destroyed coupled joint
        // A new world for each case, so that the joint counts start from zero and not from what
        // the last case left.
        delete room->physicsWorld;
        room->physicsWorld = nullptr;
        MakeWorld(60, 0.1f);
    }
}

TEST_F(PhysicsJointTest, ADestroyedWorldLeavesNoJoints)
{
    CInstance* ground = Box(100, 100, 0);
    CInstance* ball = Box(200, 100);
    int joint = Create("physics_joint_distance_create", {Id(ground), Id(ball), 100, 100, 200, 100, 0});
    ASSERT_NE(CPhysicsJoint::Find(joint), nullptr);
    // Deleting the world destroys its joints as well; lookups by id must not hand out wrappers
    // whose library joint is gone.
    delete room->physicsWorld;
    room->physicsWorld = nullptr;
    EXPECT_EQ(CPhysicsJoint::Find(joint), nullptr);
}

// A ball hanging on a loose rope falls onto the ground; its collision event
// deletes the joint or changes the ball (which destroys its body and the
// joint) while the events of the frame's contacts are being performed.
TEST_F(PhysicsJointTest, ACollisionEventDeletesTheJointWhileTheContactsAreWalked)
{
    const char* actions[] = {"physics_joint_delete", "instance_change", "both"};
    for (const char* action : actions) {
        CInstance* anchor = Box(200, 100, 0);
        CInstance* ground = Add(1, 200, 200);
        // A static slab 200 pixels wide whose top edge is at y 195. The ball's lower edge starts
        // at 165, so it falls 30 pixels, and at rest it is 90 below the anchor: the rope of 200
        // stays loose throughout.
        BindBox(ground, 100, 5, 0);
        CInstance* ball = Box(200, 160, 1, 0);
        // Welded beside the ball and also of obj0, so it reaches the slab together with it.
        // Further contacts can then be waiting when the ball's event removes a joint or a body.
        CInstance* second = Box(220, 160, 1, 0);
        int rope = Create("physics_joint_rope_create", {Id(anchor), Id(ball), 200, 100, 200, 160, 200, 0});
        int weld = Create("physics_joint_weld_create", {Id(ball), Id(second), 210, 160, 0, 0, 0, 0});
        ASSERT_GT(rope, 0);
        std::string what = action;
        int events = 0;
        // Counts the events of all instances but acts for the ball alone. Deleting the rope again
        // in a repeated event is harmless, since unknown ids are ignored.
        Hook() = [&](CInstance* self) {
            events++;
            if (self != ball) return;
            if (what != "instance_change") Call("physics_joint_delete", {(double)rope}, self);
            // The index check lets the change happen once: afterwards the ball is obj2, which has
            // no collision event.
            if (what != "physics_joint_delete" && self->objectIndex == 0) Call("instance_change", {2, 0}, self);
        };
        // Runs until the first event. Falling 3 metres takes about 0.77 seconds, or some 46
        // frames, so 120 leave a wide margin.
        for (int frame = 0; frame < 120 && events == 0; frame++) Frames(1);
        ASSERT_GT(events, 0) << action;
        // The frames after the event would make the solver touch anything that still pointed at
        // the removed joint or body.
        Frames(5);
        // The hook captures local variables by reference and must be removed before they go out of
        // scope.
        Hook() = nullptr;
        EXPECT_EQ(CPhysicsJoint::Find(rope), nullptr) << action;
        // Deleting the rope leaves the weld alone. Changing the instance destroys the ball's body
        // and with it the weld.
        EXPECT_EQ(CPhysicsJoint::Find(weld) != nullptr, what == "physics_joint_delete") << action;
        delete room->physicsWorld;
        room->physicsWorld = nullptr;
        MakeWorld(60, 0.1f);
    }
}

}  // namespace

// The library's distance joint sets its axis only when it first solves the
// joint; before that the memory holds whatever was there.
struct DistanceAxis : b2DistanceJoint {
    // The axis is a protected member. Naming it through a derived class is allowed, and the
    // resulting member pointer has the base class's type, so it can be applied to any
    // b2DistanceJoint without casting the object to DistanceAxis.
    static b2Vec2 b2DistanceJoint::*Member() { return &DistanceAxis::m_u; }
};

TEST_F(PhysicsJointTest, ReactionsReadZeroUntilTheJointIsSolved)
{
    CInstance* ground = Box(100, 100, 0);
    CInstance* ball = Box(200, 100);
    int distance = Create("physics_joint_distance_create", {Id(ground), Id(ball), 100, 100, 200, 100, 0});
    int rope = Create("physics_joint_rope_create", {Id(ground), Id(ball), 100, 100, 200, 100, 120, 0});
    for (int joint : {distance, rope}) {
        // The rope is backed by a distance joint of the library too, so the same cast serves both.
        // NAN in the axis makes misuse visible: a reaction computed from it would be NAN, which
        // does not equal 0.
        auto* library = (b2DistanceJoint*)CPhysicsJoint::Find(joint)->joint;
        (library->*DistanceAxis::Member()).Set(NAN, NAN);
        for (int property : {4, 5, 6}) {
            EXPECT_EQ(Call("physics_joint_get_value", {(double)joint, (double)property}), 0) << joint << " " << property;
        }
    }
    // Solved: the joint pulls on the swinging ball.
    Frames(5);
    EXPECT_GT(std::hypot(Call("physics_joint_get_value", {(double)distance, 4}),
                         Call("physics_joint_get_value", {(double)distance, 5})),
              0);
}

TEST_F(PhysicsJointTest, PulleyLengthsAreTheCurrentOnes)
{
    CInstance* a = Box(200, 100);
    CInstance* b = Box(300, 100);
    // At creation the lengths are 100 and 50 pixels, so the values expected further down cannot be
    // confused with the stored initial ones.
    int pulley = Create("physics_joint_pulley_create", {Id(a), Id(b), 200, 0, 300, 50, 0, 0, 0, 0, 1, 0});
    ASSERT_GT(pulley, 0);
    // Moved without a step: 150 and 80 pixels from the ground anchors.
    Body(a)->SetTransform(b2Vec2(20, 15), 0);
    // In pixels the bodies are now at (200, 150) and (300, 130). The ground anchors are (200, 0)
    // and (300, 50), which gives 150 and 80. No step runs, so the lengths must be computed from
    // the present positions when asked.
    Body(b)->SetTransform(b2Vec2(30, 13), 0);
    EXPECT_NEAR(Call("physics_joint_get_value", {(double)pulley, 15}), 150, 1e-3);
    EXPECT_NEAR(Call("physics_joint_get_value", {(double)pulley, 16}), 80, 1e-3);
}

// Joint numbers too large for the library's floats are refused before they
// reach the bodies.
TEST_F(PhysicsJointTest, JointNumbersThatAreNotFiniteAreRefused)
{
    Physics_SetAssertHandler();
    CInstance* ground = Box(100, 100, 0);
    CInstance* ball = Box(200, 100);
    // 1e300 is a finite double but far above the float maximum of about 3.4e38. It stands in a
    // different role from row to row, such as an anchor, a length, an angle limit or a motor
    // speed, so the check cannot cover just one argument.
    const struct {
        const char* name;
        std::vector<double> rest;  // after the two instances
    } creations[] = {
        {"physics_joint_distance_create", {1e300, 100, 200, 100, 0}},
        {"physics_joint_rope_create", {100, 100, 200, 100, 1e300, 0}},
        {"physics_joint_revolute_create", {150, 100, -1e300, 45, 1, 7, 3, 0, 0}},
        {"physics_joint_prismatic_create", {200, 100, 0, 1, -10, 20, 1, 9, 1e300, 1, 0}},
        {"physics_joint_pulley_create", {200, 0, 300, 50, 0, 0, 1e300, 0, 1, 0}},
        {"physics_joint_wheel_create", {300, 100, 0, 1, 0, 5, 4, 1e300, 0.5, 0}},
        {"physics_joint_weld_create", {300, 100, 90, 2, 1e300, 0}},
        {"physics_joint_friction_create", {300, 100, 6, 1e300, 0}},
    };
    for (const auto& c : creations) {
        Error_ResetState();
        std::vector<double> args = {Id(ground), Id(ball)};
        args.insert(args.end(), c.rest.begin(), c.rest.end());
        EXPECT_EQ(Create(c.name, args), -1) << c.name;
        // Just the presence of a message is checked, as its text differs with the value refused.
        EXPECT_NE(LastError(), "") << c.name;
    }
    int revolute = Create("physics_joint_revolute_create", {Id(ground), Id(ball), 150, 100, -45, 45, 1, 7, 3, 1, 0});
    ASSERT_GT(revolute, 0);
    // The writable numbers of a revolute joint: motor speed, largest torque, and lower and upper
    // limit.
    for (int property : {7, 10, 19, 20}) {
        Error_ResetState();
        Call("physics_joint_set_value", {(double)revolute, (double)property, 1e300});
        EXPECT_NE(LastError(), "") << property;
    }
    // The joint has its limit and motor switched on, so a bad value that slipped through would
    // reach the bodies within these frames. Both the library's position and the instance's copy
    // are checked.
    Frames(10);
    EXPECT_TRUE(std::isfinite(Body(ball)->GetPosition().x) && std::isfinite(Body(ball)->GetPosition().y));
    EXPECT_TRUE(std::isfinite(ball->x) && std::isfinite(ball->y));
    // The speed is still the 3 given at creation, which shows that a refused write leaves the old
    // value in place.
    EXPECT_NEAR(Call("physics_joint_get_value", {(double)revolute, 7}), 3, 1e-6);
}
