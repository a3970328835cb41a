// The asynchronous save and load groups through a running game: the
// built-ins called by the game's code, the request done in the next step's
// asynchronous phase and event 72 performed with its map in async_load.
#include "io/AsyncSaveLoad.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/CDS_Map.h"
#include "core/DS_Native.h"
#include "core/TempRoots.h"
#include "host/Frame.h"
#include "io/Buffer_Manager.h"
#include "io/LoadSaveFOpen.h"
#include "world/InputState.h"
#include "world/Run.h"
#include "world/Run_Globals.h"
#include "world/WorldTestSupport.h"

namespace {

int64_t g_now;
int64_t FakeClock() { return g_now; }

class AsyncGroupGameTest : public worldtest::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        savedHooks_ = RunHooks;
        g_now = 5000000;
        Run_SetClock(FakeClock);
        IO_Init();
    }
    void TearDown() override
    {
        RunHooks = savedHooks_;
        WorldTest::TearDown();
    }

    // One object: its create event runs the code, its event 72 the probe and
    // the hook; one room with an instance of it.
    void LoadGame(const std::string& create)
    {
        gamebuild::GameFile file;
        int probe = ProbeHookCode(file);
        int code = file.AddAsm("Object_obj_Create_0", create + "exit.i\n");
        gamebuild::FileObject object;
        object.name = "obj";
        object.events = {{0, 0, code}, {7, 72, probe}};
        file.objects = {object};
        gamebuild::FileRoom room;
        room.name = "rm";
        room.instances = {{0, 0, 0, 100001, -1}};
        file.rooms = {room};
        file.header.roomOrder = {0};
        file.header.lastInstanceId = 100001;
        WorldTest::LoadGame(file);
        Object_BuildEventLists();
    }

    static void Frame()
    {
        g_now += 16667;
        TickRunner();
    }

    // The async_load map of each event 72, as the hook saw it.
    std::vector<std::map<std::string, double>> events_;
    void RecordEvents()
    {
        worldtest::Hook() = [this](CInstance*) {
            std::map<std::string, double> values;
            if (CDS_Map* map = DS_GetMap(AsyncLoad)) {
                for (RValue* key = map->FindFirst(); key; key = map->FindNext(key))
                    values[key->pRefString->text] = map->Find(key)->value.val;
            }
            events_.push_back(values);
        };
    }

    RunHookTable savedHooks_ = {};
};

// buffer = buffer_create(8, buffer_fixed, 1); buffer_write(buffer, buffer_u32, 42)
const char MAKE_BUFFER[] = R"asm(
push.d 1
conv.d.v
push.d 0
conv.d.v
push.d 8
conv.d.v
call.i buffer_create, 3
pop.v.v global.$buffer
push.d 42
conv.d.v
push.d 5
conv.d.v
push.v global.$buffer
call.i buffer_write, 3
popz.v
)asm";

// Calls name(global.$buffer, file, offset, size) into global.$result.
std::string AsyncCall(const char* name, const char* file, int offset, int size)
{
    return "push.d " + std::to_string(size) + "\nconv.d.v\npush.d " + std::to_string(offset) +
           "\nconv.d.v\npush.s \"" + file + "\"\nconv.s.v\npush.v global.$buffer\ncall.i " + name +
           ", 4\npop.v.v global.$result\n";
}

std::string GroupCall(const char* name, const char* group)
{
    if (group == nullptr) return std::string("call.i ") + name + ", 0\npop.v.v global.$result\n";
    return std::string("push.s \"") + group + "\"\nconv.s.v\ncall.i " + name + ", 1\npopz.v\n";
}

TEST_F(AsyncGroupGameTest, ASaveOutsideAGroupFiresEvent72InTheNextStep)
{
    TempRoots roots;
    LoadGame(std::string(MAKE_BUFFER) + AsyncCall("buffer_save_async", "score.bin", 0, 4));
    int first = AsyncRequest_NextId;  // after the start-up's own events
    RecordEvents();
    Run_Start();
    EXPECT_TRUE(events_.empty());
    EXPECT_FALSE(roots.Has("save/default/score.bin"));
    Frame();
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0], (std::map<std::string, double>{{"id", first}, {"status", 1}, {"error", 0}}));
    EXPECT_EQ(roots.Get("save/default/score.bin"), std::string("\x2a\0\0\0", 4));
    EXPECT_EQ(AsyncRequestList, nullptr);
    EXPECT_EQ(AsyncLoad, -1);
    Frame();
    EXPECT_EQ(events_.size(), 1u);
}

TEST_F(AsyncGroupGameTest, AGroupOfLoadsFillsItsBuffersInOneEvent)
{
    TempRoots roots;
    roots.Put("save/slot/a.bin", "AAAA");
    roots.Put("save/slot/b.bin", "BB");
    LoadGame(std::string(MAKE_BUFFER) + GroupCall("buffer_async_group_begin", "slot") +
             AsyncCall("buffer_load_async", "a.bin", 0, -1) + AsyncCall("buffer_load_async", "b.bin", 6, -1) +
             GroupCall("buffer_async_group_end", nullptr));
    RecordEvents();
    Run_Start();
    Frame();
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0]["status"], 1);
    IBuffer* buffer = Buffer_Get(0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string((char*)buffer->data, 8), std::string("AAAA\0\0BB", 8));
}

// The group "" saves into the save area's own folder.
TEST_F(AsyncGroupGameTest, AGroupWithAnEmptyNameSavesIntoTheSaveArea)
{
    TempRoots roots;
    LoadGame(std::string(MAKE_BUFFER) + GroupCall("buffer_async_group_begin", "") +
             AsyncCall("buffer_save_async", "top.bin", 0, 4) + GroupCall("buffer_async_group_end", nullptr));
    RecordEvents();
    Run_Start();
    Frame();
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0]["status"], 1);
    EXPECT_EQ(roots.Get("save/top.bin"), std::string("\x2a\0\0\0", 4));
}

// The event of one load deletes the target of the next and makes a buffer
// in its slot: that load reports failure and writes nothing, into neither.
TEST_F(AsyncGroupGameTest, AnEventThatDeletesTheNextTargetMakesItFail)
{
    TempRoots roots;
    roots.Put("save/default/data.bin", "0123456789ABCDEF");
    LoadGame(std::string(MAKE_BUFFER) + AsyncCall("buffer_load_async", "data.bin", 0, -1) +
             AsyncCall("buffer_load_async", "data.bin", 0, -1));
    worldtest::Hook() = [this](CInstance*) {
        CDS_Map* map = DS_GetMap(AsyncLoad);
        RValue key = {};
        RValue_SetString(&key, "status");
        events_.push_back({{"status", map->Find(&key)->value.val}});
        RValue_Release(&key);
        if (events_.size() > 1) return;
        Buffer_Delete(0);
        ASSERT_EQ(Buffer_Create(16, eBuffer_Fixed, 1), 0);
    };
    Run_Start();
    Frame();
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[0]["status"], 1);
    EXPECT_EQ(events_[1]["status"], 0);
    EXPECT_EQ(std::string((char*)Buffer_Get(0)->data, 16), std::string(16, '\0'));
}

}  // namespace
