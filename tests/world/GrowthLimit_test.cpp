// Growth a game drives, refused by the memory manager's growth limit: each
// built-in answers its failure value, what it would have grown stays as it
// was and serves again once memory is there. The sanitizers check that
// nothing is written past a block that did not grow.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/MemoryManager.h"
#include "core/ValueTestSupport.h"
#include "host/BuiltinFamilies.h"
#include "host/Runner_Reset.h"

namespace {

// Looks a built-in up by the name games use and returns its answer as a number. Results that are
// text need a BuiltinCall of their own, as in the string_repeat case.
double Call(const char* name, std::initializer_list<RValue> args = {})
{
    BuiltinCall call(Builtin_Find(name), args);
    return call.Real();
}

// Refuses every growth above limit bytes while in scope.
struct RefuseGrowth {
    // The limit in force before, put back by the destructor, so scopes can nest and a block left
    // early still lifts the refusal.
    size_t previous;
    explicit RefuseGrowth(size_t limit) : previous(MemoryManager_SetGrowthLimit(limit)) {}
    ~RefuseGrowth() { MemoryManager_SetGrowthLimit(previous); }
};

// Resets the runner on both sides of a test, so tables, handles and structures made in one test do
// not reach the next.
class GrowthLimitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        // Fills the function table only when it is empty; the names passed to Builtin_Find resolve
        // only after this.
        if (g_BuiltinFunctionCount == 0) InitLCLFunctions();
    }
    void TearDown() override { Runner_ResetAll(); }
};

TEST_F(GrowthLimitTest, TablesRefuseTheAddAndServeAfterwards)
{
    struct Case {
        const char* create;
        const char* destroy;  // null: the table has no destroy
        std::vector<double> args;
    } cases[] = {
        {"ds_list_create", "ds_list_destroy", {}},
        {"ds_map_create", "ds_map_destroy", {}},
        {"part_type_create", "part_type_destroy", {}},
        {"part_system_create", "part_system_destroy", {}},
        {"path_add", "path_delete", {}},
        {"timeline_add", "timeline_delete", {}},
        {"room_add", nullptr, {}},
        {"buffer_create", "buffer_delete", {16, 1, 1}},
        {"vertex_create_buffer", "vertex_delete_buffer", {}},
        {"mp_grid_create", "mp_grid_destroy", {0, 0, 2, 2, 8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.create);
        std::vector<RValue> args;
        for (double value : c.args) args.push_back(Real(value));
        BuiltinFunctionProc create = Builtin_Find(c.create);
        // The handles handed out before and after the refusal, kept so that they can be destroyed
        // at the end.
        std::vector<double> made;
        bool refused = false;
        {
            // Even with a limit of 0 an add can succeed while the table has spare room. The loop
            // therefore adds until a slot needs new memory, and gives up after 2000 tries.
            RefuseGrowth refuse(0);
            for (int i = 0; i < 2000 && !refused; i++) {
                // Preset to 0, which counts as a handle, so a built-in that wrote no result would
                // not pass for one that refused.
                RValue result = Real(0);
                create(&result, nullptr, nullptr, (int)args.size(), args.data());
                if (result.val < 0)
                    refused = true;
                else
                    made.push_back(result.val);
            }
        }
        EXPECT_TRUE(refused);
        // Preset to -1 this time, so the check below passes only if the built-in writes a handle
        // itself.
        RValue result = Real(-1);
        create(&result, nullptr, nullptr, (int)args.size(), args.data());
        EXPECT_GE(result.val, 0);
        made.push_back(result.val);
        // Rooms have no destroy call here and are left to the reset in TearDown.
        if (c.destroy != nullptr) {
            for (double handle : made) Call(c.destroy, {Real(handle)});
        }
    }
}

TEST_F(GrowthLimitTest, AFirstElementIsRefusedAndAddedOnceMemoryIsThere)
{
    struct Case {
        const char* create;
        const char* add;  // called with the handle, then the arguments
        std::vector<double> args;
        const char* size;
        const char* destroy;
    } cases[] = {
        {"path_add", "path_add_point", {1, 2, 100}, "path_get_number", "path_delete"},
        {"timeline_add", "timeline_moment_add_script", {5, 0}, "timeline_size", "timeline_delete"},
        {"ds_list_create", "ds_list_add", {7}, "ds_list_size", "ds_list_destroy"},
        {"ds_stack_create", "ds_stack_push", {7}, "ds_stack_size", "ds_stack_destroy"},
        {"ds_queue_create", "ds_queue_enqueue", {7}, "ds_queue_size", "ds_queue_destroy"},
        {"ds_priority_create", "ds_priority_add", {7, 1}, "ds_priority_size", "ds_priority_destroy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.add);
        // The structure is made before the limit is set, so the refusal falls on storage for its
        // first element and not on the structure itself.
        double handle = Call(c.create);
        // The same call runs under the limit and after it. Its answer is released unread, because
        // the size shows whether the element went in.
        auto add = [&] {
            std::vector<RValue> args = {Real(handle)};
            for (double value : c.args) args.push_back(Real(value));
            RValue result = Real(0);
            Builtin_Find(c.add)(&result, nullptr, nullptr, (int)args.size(), args.data());
            RValue_Release(&result);
        };
        {
            RefuseGrowth refuse(0);
            add();
        }
        EXPECT_EQ(Call(c.size, {Real(handle)}), 0);
        add();
        // Exactly 1: the refused element was not kept to turn up later beside the new one.
        EXPECT_EQ(Call(c.size, {Real(handle)}), 1);
        Call(c.destroy, {Real(handle)});
    }
}

TEST_F(GrowthLimitTest, RefusedGrowthLeavesTheStructureAsItWas)
{
    struct Case {
        const char* what;
        // Each case is a whole scenario, since the calls and checks differ too much to share a row
        // of values.
        std::function<void()> run;
    } cases[] = {
        {"a list set far past its end",
         [] {
             double list = Call("ds_list_create");
             Call("ds_list_add", {Real(list), Real(1)});
             {
                 // The limit is 1,048,576 bytes. Setting index 1,000,000 needs 1,000,001 elements,
                 // which exceeds it even at two bytes each, while small allocations still pass.
                 RefuseGrowth refuse(1 << 20);
                 Call("ds_list_set", {Real(list), Real(1e6), Real(5)});
             }
             // The refused set neither lengthens the list nor loses the element it already had.
             EXPECT_EQ(Call("ds_list_size", {Real(list)}), 1);
             // Index 40 is also past the end, but now the list may grow to reach it: 41 elements,
             // indexes 0 to 40.
             Call("ds_list_set", {Real(list), Real(40), Real(5)});
             EXPECT_EQ(Call("ds_list_size", {Real(list)}), 41);
             Call("ds_list_destroy", {Real(list)});
         }},
        {"a repeated string",
         [] {
             {
                 // One million copies of "ab" take 2,000,000 characters, above the limit of
                 // 1,048,576 bytes, so the answer is the empty string and not a shortened one.
                 RefuseGrowth refuse(1 << 20);
                 BuiltinCall call(Builtin_Find("string_repeat"), {Str("ab"), Real(1e6)});
                 EXPECT_EQ(call.Text(), "");
             }
             BuiltinCall call(Builtin_Find("string_repeat"), {Str("ab"), Real(3)});
             EXPECT_EQ(call.Text(), "ababab");
         }},
        {"a particle system's particles and emitters",
         [] {
             double system = Call("part_system_create");
             double type = Call("part_type_create");
             {
                 RefuseGrowth refuse(1 << 20);
                 // A million particles would have to fit in about one byte each to stay under the
                 // limit.
                 Call("part_particles_create", {Real(system), Real(0), Real(0), Real(type), Real(1e6)});
             }
             // The burst is refused as a whole: no part of the million is created.
             EXPECT_EQ(Call("part_particles_count", {Real(system)}), 0);
             {
                 // One emitter needs little memory, so the limit drops to 0 to have its growth
                 // refused.
                 RefuseGrowth refuse(0);
                 EXPECT_EQ(Call("part_emitter_create", {Real(system)}), -1);
             }
             // The same system and type are used again, which shows that the refusals left both
             // usable.
             Call("part_particles_create", {Real(system), Real(0), Real(0), Real(type), Real(10)});
             EXPECT_EQ(Call("part_particles_count", {Real(system)}), 10);
             EXPECT_GE(Call("part_emitter_create", {Real(system)}), 0);
             Call("part_system_destroy", {Real(system)});
             Call("part_type_destroy", {Real(type)});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
    }
}

}  // namespace
