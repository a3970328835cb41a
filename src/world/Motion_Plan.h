// Motion planning by stepping: the linear planner steps straight at a goal
// and stops before an obstacle; the potential planner turns away from
// obstacles within its settings. The steps move the instance at once; the
// path planners simulate steps, record the positions in a path and put the
// instance back where it was. A place is free when, with object -3, no
// instance (check all) or no solid instance would meet the instance there,
// and otherwise when it would meet no instance of the object (or the id).
// One set of potential settings serves the whole game. Game thread only.
#pragma once

struct CInstance;

// One step towards the goal; 1 when the goal was within reach.
int Motion_LinearStep(CInstance* instance, int object, bool checkAll, float xgoal, float ygoal, float speed);
int Motion_PotentialStep(CInstance* instance, int object, bool checkAll, float xgoal, float ygoal, float speed);
// 1 when the goal was reached; the path holds the positions passed. A
// missing path or a step size of 0 or less (and for the potential planner a
// factor below 1) gives 0 with nothing changed.
int Motion_LinearPath(CInstance* instance, int path, int object, bool checkAll, float xgoal, float ygoal,
                      float stepSize);
int Motion_PotentialPath(CInstance* instance, int path, int object, bool checkAll, float xgoal, float ygoal,
                         float stepSize, float factor);
// Each number is raised to at least 1.
void Motion_PotentialSettings(bool onSpot, float maxRotation, float rotationStep, float ahead);

struct PotentialSettings {
    float maxRotation, rotationStep, ahead;
    bool onSpot;
};
extern PotentialSettings Motion_Potential;
