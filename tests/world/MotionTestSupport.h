// Shared fixtures of the motion, planning and action tests: a running room of
// 640 x 480 with instances made by code, objects defined in code (object 0
// "obj_wall" solid, 1 "obj_thing" not solid, 2 "obj_child" a child of 1);
// the same three roles drawn as 10 x 10 blocks for the tests that meet
// other instances; and calls of built-ins with a self and an other.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/Error.h"
#include "core/RValue.h"
#include "core/ValueTestSupport.h"
#include "data/Path.h"
#include "host/Runner_Reset.h"
#include "room/Room.h"
#include "vm/Code_Function.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/CollisionTestSupport.h"
#include "world/Events.h"
#include "world/Motion_Grid.h"
#include "world/Run.h"

namespace motiontest {

// A call the way the interpreter makes it: the result starts as real 0.
struct SelfCall {
    RValue result;
    std::vector<RValue> args;
    SelfCall(BuiltinFunctionProc function, CInstance* self, std::initializer_list<RValue> list,
             CInstance* other = nullptr)
        : args(list)
    {
        result = ::Real(0);
        function(&result, self, other, (int)args.size(), args.data());
    }
    SelfCall(const SelfCall&) = delete;
    SelfCall& operator=(const SelfCall&) = delete;
    ~SelfCall()
    {
        RValue_Release(&result);
        for (RValue& arg : args) RValue_Release(&arg);
    }
    double Result() const { return result.val; }
};

// The real result of calling function on self with real arguments.
inline double CallReal(BuiltinFunctionProc function, CInstance* self, std::initializer_list<double> values,
                       CInstance* other = nullptr)
{
    std::vector<RValue> args;
    for (double value : values) args.push_back(Real(value));
    RValue result = Real(0);
    function(&result, self, other, (int)args.size(), args.data());
    return result.val;
}

class MotionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        Object_InitTable();
        Object_Add(0, "obj_wall")->flags = OBJECT_SOLID | OBJECT_VISIBLE;
        Object_Add(1, "obj_thing")->flags = OBJECT_VISIBLE;
        CObject* child = Object_Add(2, "obj_child");
        child->parent = 1;
        Object_LinkParents();
        room_ = new CRoom();
        Current_Room = room_;
        Room_SetLastInstanceId(100000);  // ids above the object indices
    }

    void TearDown() override
    {
        Current_Room = nullptr;
        delete room_;
        Runner_ResetAll();
    }

    // An instance of the object in the room (without a sprite its box is
    // the one pixel at its position).
    CInstance* Add(int object, float x, float y) { return room_->AddInstance(object, x, y); }

    // A box of the given corners (right and bottom inclusive), not dirty.
    static void SetBox(CInstance* instance, int left, int top, int right, int bottom)
    {
        if (instance->boxDirty) instance->Compute_BoundingBox(true);
        instance->bboxLeft = left;
        instance->bboxTop = top;
        instance->bboxRight = right;
        instance->bboxBottom = bottom;
    }

    static const char* LastError()
    {
        const char* text = Error_GetLastMessage();
        return text != nullptr ? text : "";
    }

    ErrorCapture capture_;  // errors that would end the process are recorded
    CRoom* room_ = nullptr;
};

// The action tests.
class ActionTest : public MotionTest {};

// Objects: 0 solid walls, 1 things that are not solid, 2 the mover; every
// one a 10 x 10 block with its origin at the top left. Path 0 exists.
class BlockWorld : public collisiontest::CollisionWorld {
protected:
    void SetUp() override
    {
        CollisionWorld::SetUp();
        Start({{}, {}, {}}, false);
        Object_Get(0)->flags |= OBJECT_SOLID;
        path_ = Path_Add();
    }

    int path_ = -1;
};

}  // namespace motiontest
