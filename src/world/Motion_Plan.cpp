// Stepping planners: see the header.
#include "world/Motion_Plan.h"

#include <algorithm>
#include <cmath>

#include "data/Path.h"
#include "world/CInstance.h"
#include "world/Command_Collision.h"

// Moves an instance step by step towards a goal, either straight or by turning away from
// obstacles, and builds paths by running the same steps. Both kinds of step ask Free about a
// candidate position before moving there. The path planners move the real instance, record where
// it went, then put its position and direction back. Motion_Potential is shared by all callers;
// its initial values follow the struct's order, which differs from the parameter order of
// Motion_PotentialSettings.
PotentialSettings Motion_Potential = {30.0f, 10.0f, 3.0f, true};

static const float PI_F = 3.1415927f;
static const int STALL_LIMIT = 99;

void Motion_PotentialSettings(bool onSpot, float maxRotation, float rotationStep, float ahead)
{
    Motion_Potential.onSpot = onSpot;
    Motion_Potential.maxRotation = std::max(maxRotation, 1.0f);
    // Motion_PotentialStep adds this to its loop variable, so a value of 0 would keep that loop
    // from ever reaching 180.
    Motion_Potential.rotationStep = std::max(rotationStep, 1.0f);
    Motion_Potential.ahead = std::max(ahead, 1.0f);
}

static bool Free(CInstance* instance, int object, bool checkAll, float x, float y)
{
    if (object == TARGET_ALL) {
        return checkAll ? Command_PlaceEmpty(instance, x, y) : Command_PlaceFree(instance, x, y);
    }
    return !Command_PlaceMeeting(instance, object, x, y);
}

// Degrees from (x, y) towards (tx, ty), y pointing down.
static float DirectionTo(float x, float y, float tx, float ty)
{
    float dx = tx - x, dy = ty - y;
    if (dx != 0) {
        // The sign is turned because y points down: an offset of (10, -10) gives -45 and returns
        // 45, while (10, 10) gives 45 and returns 315.
        float a = (float)(std::atan2((double)dy, (double)dx) * 180.0 / PI_F);
        return a <= 0 ? -a : 360.0f - a;
    }
    return dy > 0 ? 270.0f : dy < 0 ? 90.0f : 0.0f;
}

static float Distance(float x1, float y1, float x2, float y2)
{
    double dx = (double)x2 - x1, dy = (double)y2 - y1;
    return (float)std::sqrt(dx * dx + dy * dy);
}

static void MoveTowards(CInstance* instance, float x, float y)
{
    // Set before the position, because the direction is worked out from the place the instance is
    // leaving.
    instance->SetDirection(DirectionTo(instance->x, instance->y, x, y));
    instance->SetPosition(x, y);
}

int Motion_LinearStep(CInstance* instance, int object, bool checkAll, float xgoal, float ygoal, float speed)
{
    float x = instance->x, y = instance->y;
    if (x == xgoal && y == ygoal) return 1;
    float distance = Distance(x, y, xgoal, ygoal);
    // Reached means the goal is at most one step away; 1 is returned even when the goal's place is
    // not free and the instance stays put. With speed 4 and a goal 10 away, free steps cover 4, 4
    // and then the last 2.
    int reached = distance <= speed ? 1 : 0;
    float nx = xgoal, ny = ygoal;
    if (!reached) {
        nx = x + (xgoal - x) * speed / distance;
        ny = y + (ygoal - y) * speed / distance;
    }
    if (!Free(instance, object, checkAll, nx, ny)) return reached;
    MoveTowards(instance, nx, ny);
    return reached;
}

// t brought into 0..360 (0 itself becomes 360 and then 0).
static float IntoTurn(float t)
{
    while (t <= 0) t += 360.0f;
    while (t >= 360.0f) t -= 360.0f;
    return t;
}

static bool TryDirection(CInstance* instance, int object, bool checkAll, float t, float speed)
{
    // Both angles are brought into one turn because t can be below 0 or above 360. The shorter way
    // round counts: 350 and 10 differ by 340, which becomes 20 and passes a limit of 30.
    float difference = std::fabs(IntoTurn(t) - IntoTurn(instance->direction));
    if (difference > 180.0f) difference = 360.0f - difference;
    if (difference > Motion_Potential.maxRotation) return false;
    float radians = t * PI_F / 180.0f;
    // Two places must be free, this farther one and the step's own end. With ahead 3 and speed 4
    // the first lies 12 pixels away.
    float ahead = Motion_Potential.ahead * speed;
    if (!Free(instance, object, checkAll, instance->x + ahead * std::cos(radians),
              instance->y - ahead * std::sin(radians))) {
        return false;
    }
    float x = (float)(instance->x + speed * std::cos((double)radians));
    float y = (float)(instance->y - speed * std::sin((double)radians));
    if (!Free(instance, object, checkAll, x, y)) return false;
    instance->SetDirection(t);
    instance->SetPosition(x, y);
    return true;
}

int Motion_PotentialStep(CInstance* instance, int object, bool checkAll, float xgoal, float ygoal, float speed)
{
    float x = instance->x, y = instance->y;
    if (x == xgoal && y == ygoal) return 1;
    if (Distance(x, y, xgoal, ygoal) <= speed) {
        if (Free(instance, object, checkAll, xgoal, ygoal)) MoveTowards(instance, xgoal, ygoal);
        return 1;
    }
    float heading = DirectionTo(x, y, xgoal, ygoal);
    // Fans out from the goal's direction and takes the first one that works, so the smallest
    // detour wins: heading 90 with a step of 10 tries 90, 80, 100, 70, 110 and so on.
    for (float s = 0; s < 180.0f; s += Motion_Potential.rotationStep) {
        if (TryDirection(instance, object, checkAll, heading - s, speed)) return 0;
        if (TryDirection(instance, object, checkAll, heading + s, speed)) return 0;
    }
    // Turning in place brings other directions within maxRotation for the next call.
    if (Motion_Potential.onSpot) instance->SetDirection(instance->direction + Motion_Potential.maxRotation);
    return 0;
}

// The path cleared to a straight open line from the instance's position.
static void StartPath(CPath* path, const CInstance* instance)
{
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
    path->AddPoint(instance->x, instance->y, 100);
}

int Motion_LinearPath(CInstance* instance, int path, int object, bool checkAll, float xgoal, float ygoal,
                      float stepSize)
{
    CPath* p = Path_Get(path);
    // The negated comparison refuses NaN as well.
    if (p == nullptr || !(stepSize > 0)) return 0;
    float x = instance->x, y = instance->y, direction = instance->direction;
    StartPath(p, instance);
    int result = 0;
    for (;;) {
        float before = instance->x, beforeY = instance->y;
        if (Motion_LinearStep(instance, object, checkAll, xgoal, ygoal, stepSize) == 1) {
            p->AddPoint(xgoal, ygoal, 100);
            result = 1;
            break;
        }
        // A blocked step leaves the position exactly as it was, so float equality is enough.
        // Without this exit the loop would repeat the same step for ever.
        if (instance->x == before && instance->y == beforeY) break;
        p->AddPoint(instance->x, instance->y, 100);
    }
    instance->SetPosition(x, y);
    instance->SetDirection(direction);
    return result;
}

int Motion_PotentialPath(CInstance* instance, int path, int object, bool checkAll, float xgoal, float ygoal,
                         float stepSize, float factor)
{
    CPath* p = Path_Get(path);
    if (p == nullptr || !(stepSize > 0) || !(factor >= 1)) return 0;
    float x = instance->x, y = instance->y, direction = instance->direction;
    StartPath(p, instance);
    int result = 0;
    if (Motion_PotentialStep(instance, object, checkAll, xgoal, ygoal, stepSize) == 1) {
        p->AddPoint(xgoal, ygoal, 100);
        result = 1;
    } else {
        // A distance of 100 with factor 4 allows a length of 400. The length is checked after a
        // point is added, so the last point can lie past the limit.
        float limit = factor * Distance(x, y, xgoal, ygoal);
        int unchanged = 0;
        float previous = 0;
        for (;;) {
            p->AddPoint(instance->x, instance->y, 100);
            float length = p->GetLength();
            if (length > limit) break;
            // An equal length means the last step covered no ground. A turn on the spot may still
            // open a way, so 100 such rounds in a row are accepted and the 101st ends the search.
            if (length == previous) {
                if (unchanged > STALL_LIMIT) break;
                unchanged++;
            } else {
                unchanged = 0;
            }
            previous = length;
            if (Motion_PotentialStep(instance, object, checkAll, xgoal, ygoal, stepSize) == 1) {
                p->AddPoint(xgoal, ygoal, 100);
                result = 1;
                break;
            }
        }
    }
    instance->SetPosition(x, y);
    instance->SetDirection(direction);
    return result;
}
