// Shared fixture of the object and event tests: game files with objects and
// timelines loaded through the loader, instances made for them, and a probe
// built-in ("test_probe") that handlers call to record the current event.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "load/LoaderTestSupport.h"
#include "room/Room.h"
#include "vm/Code_Function.h"
#include "world/CInstance.h"
#include "world/CObject.h"
#include "world/Events.h"

namespace worldtest {

struct ProbeCall {
    int object, type, subtype, depth, self;
};

inline std::vector<ProbeCall>& Calls()
{
    static std::vector<ProbeCall> calls;
    return calls;
}

// While set, the probe performs the running event again on self.
inline bool& Reenter()
{
    static bool reenter;
    return reenter;
}

inline void F_TestProbe(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    Calls().push_back({Current_Event_Object, Current_Event_Type, Current_Event_Subtype, Event_Depth,
                       self ? self->id : -1});
    if (Reenter()) PerformInstanceEvent(self, other, Current_Event_Type, Current_Event_Subtype);
}

// What the "test_hook" built-in runs for its self (nothing when empty).
inline std::function<void(CInstance*)>& Hook()
{
    static std::function<void(CInstance*)> hook;
    return hook;
}

inline void F_TestHook(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (Hook()) Hook()(self);
}

inline void RegisterWithProbe()
{
    loadertest::RegisterOnce();
    int id;
    if (!Code_Function_Find("test_probe", &id)) Code_Function_Add("test_probe", F_TestProbe, 0, 0);
    if (!Code_Function_Find("test_hook", &id)) Code_Function_Add("test_hook", F_TestHook, 0, 0);
}

const char* const PROBE = "call.i test_probe, 0\npop.v.v global.$probed\nexit.i";
// The probe, then the hook.
const char* const PROBE_HOOK =
    "call.i test_probe, 0\npop.v.v global.$probed\ncall.i test_hook, 0\npop.v.v global.$probed\nexit.i";

class WorldTest : public loadertest::LoaderTest {
protected:
    void SetUp() override
    {
        LoaderTest::SetUp();
        FormHooks.registerBuiltins = RegisterWithProbe;
        Calls().clear();
        Reenter() = false;
        Hook() = nullptr;
        Current_Room = nullptr;
    }

    void TearDown() override
    {
        Hook() = nullptr;
        instances_.clear();
        Current_Room = nullptr;
        Reenter() = false;
        LoaderTest::TearDown();
    }

    // Loads the file (probe handlers need its code unit: ProbeCode first).
    void LoadGame(gamebuild::GameFile& file) { ASSERT_EQ(Load(file), 0); }

    int ProbeCode(gamebuild::GameFile& file) { return file.AddAsm("probe", PROBE); }
    int ProbeHookCode(gamebuild::GameFile& file) { return file.AddAsm("probe_hook", PROBE_HOOK); }

    // Objects 0.. ("obj" when there is one, else "obj0", "obj1", ...), each
    // handling its (type, subtype) events with the probe and the hook; the
    // per-event object lists are built.
    void LoadObjects(const std::vector<std::vector<std::pair<int, int>>>& objects)
    {
        gamebuild::GameFile file;
        int code = ProbeHookCode(file);
        for (size_t i = 0; i < objects.size(); i++) {
            gamebuild::FileObject object;
            object.name = objects.size() == 1 ? "obj" : "obj" + std::to_string(i);
            for (const auto& event : objects[i]) object.events.push_back({event.first, event.second, code});
            file.objects.push_back(object);
        }
        LoadGame(file);
        Object_BuildEventLists();
    }

    // An instance of the object, linked into its lists; freed by the fixture.
    CInstance* Make(int objectIndex, int id)
    {
        instances_.push_back(std::make_unique<CInstance>(0.0f, 0.0f, id, objectIndex, true));
        return instances_.back().get();
    }

    std::vector<std::unique_ptr<CInstance>> instances_;
};

}  // namespace worldtest
