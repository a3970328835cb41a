/*
 * Checks reading, writing and deleting variables by numeric id on instances, plain objects, the
 * global object and the chain of global scopes, and saving and loading the globals. Small ids
 * reach the built-in table, while ids from 100000 on name user slots, kept in a slot array, a
 * named list or a map. The fixture resets the runner, registers two built-ins and fills the name
 * tables. Tests then point GlobalObject or GlobalScopeObject at their own local objects, and
 * TearDown clears both pointers.
 */
#include "vm/VariableAccess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ValueTestSupport.h"
#include "data/GameImage.h"
#include "host/Runner_Reset.h"
#include "io/IBuffer.h"
#include "io/RValue_Save.h"
#include "vm/BuiltinVariable.h"
#include "vm/CVariableList.h"
#include "vm/Code_Function.h"
#include "vm/Code_Variable.h"
#include "vm/TNObjectBase.h"
#include "world/CInstance.h"

namespace {

CInstance* g_lastInstance;
int g_lastIndex;

// Serves both built-ins and records its arguments, so a test can see which instance and index the
// lookup passed on.
bool GetSeven(CInstance* instance, int arrayIndex, RValue* out)
{
    g_lastInstance = instance;
    g_lastIndex = arrayIndex;
    RValue_SetReal(out, 7.0);
    return true;
}

bool SetRefused(CInstance*, int, RValue*) { return false; }

void SomeBuiltin(RValue*, CInstance*, CInstance*, int, RValue*) {}

// A plain object with a slot array of count unset values.
void GiveSlots(TNObjectBase* object, uint32_t count)
{
    object->slots = (RValue*)MEMORY_ALLOC(sizeof(RValue) * count);
    for (uint32_t i = 0; i < count; i++) object->slots[i].kind = KIND_UNSET;
    object->slotCount = count;
    object->slotCapacity = count;
}

void GiveNamedList(TNObjectBase* object) { object->namedList = new CVariableList; }

void DropNamedList(TNObjectBase* object)
{
    delete object->namedList;
    object->namedList = nullptr;
}

// Takes over the caller's reference: the node gets a counted copy and the passed value is
// released, so a fresh Str ends up held by the list alone. The flags are written after the copy so
// that the given ones stand.
void SetNamed(TNObjectBase* object, const char* name, RValue value, uint32_t flags)
{
    CVariableListNode* node = CVariableList::NewNodeByName(name);
    RValue_Copy(&node->value, &value);
    node->value.flags = flags;
    object->namedList->Insert(node);
    RValue_Release(&value);
}

struct VariableAccessTest : ::testing::Test {
    ErrorCapture capture;

    void SetUp() override
    {
        Runner_ResetAll();
        BuiltinVariable_Clear();
        // The order fixes the ids: x is 0 and has no setter, speed is 1 and has one that refuses.
        BuiltinVariable_Register("x", GetSeven, nullptr);
        BuiltinVariable_Register("speed", GetSeven, SetRefused);
        GameData_BytecodeVersion = 15;
        Code_Variable_InitTables(4, 4);
        // Scope -5 names globals and -1 instance variables, and both count from 100000: id 100000
        // is "score" for the global object but "hp" on the scope chain. Slot 3 stays unnamed in
        // both.
        Code_Variable_SetName("score", -5, 0);
        Code_Variable_SetName("lives", -5, 1);
        Code_Variable_SetName("hp", -1, 0);
        Code_Variable_SetName("mp", -1, 1);
        Code_Variable_SetName("draw_text_helper", -1, 2);
    }
    void TearDown() override
    {
        // Objects local to a test body are destroyed before TearDown runs, so the pointers are
        // cleared before the reset can follow them.
        GlobalObject = GlobalScopeObject = nullptr;  // the tests'
        BuiltinVariable_Free();
        Runner_ResetAll();
    }
};

// An instance is handed on to the getter, while a plain object arrives there as null. Writes to
// ids 0 and 1 both fail, one for lack of a setter and one because the setter returns false.
TEST_F(VariableAccessTest, BuiltinIdsGoThroughTheTable)
{
    CInstance instance(0, 0, 100001, 0, false);
    RValue out = Undefined();
    EXPECT_TRUE(Instance_GetVariableById(&instance, 0, 3, &out));
    EXPECT_EQ(out.val, 7.0);
    EXPECT_EQ(g_lastInstance, &instance);
    EXPECT_EQ(g_lastIndex, 3);

    // Other objects reach the getter without an instance.
    TNObjectBase object;
    EXPECT_TRUE(Instance_GetVariableById(&object, 0, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(g_lastInstance, nullptr);

    RValue value = Real(1);
    EXPECT_FALSE(Instance_SetVariableById(&object, 0, ARRAY_NO_INDEX, &value));  // read-only
    EXPECT_FALSE(Instance_SetVariableById(&object, 1, ARRAY_NO_INDEX, &value));  // the setter refused
    // Ids that no entry holds read and write nothing.
    EXPECT_FALSE(Instance_GetVariableById(&object, 2, ARRAY_NO_INDEX, &out));
    EXPECT_FALSE(Instance_SetVariableById(&object, 9999, ARRAY_NO_INDEX, &value));
}

TEST_F(VariableAccessTest, UserIdsGoToSlotsMapsOrTheNamedList)
{
    TNObjectBase withSlots;
    GiveSlots(&withSlots, 2);
    TNObjectBase withList;
    GiveNamedList(&withList);
    TNObjectBase withMap;  // neither: cells by id

    TNObjectBase* objects[] = {&withSlots, &withList, &withMap};
    // The objects differ only in storage, so the same calls must give the same answers. Writing
    // index 2 of a variable not set before creates its array; reading index 7 of that array fails.
    for (TNObjectBase* object : objects) {
        RValue value = Str("v");
        EXPECT_TRUE(Instance_SetVariableById(object, 100001, ARRAY_NO_INDEX, &value));
        RValue_Release(&value);
        RValue element = Real(5);
        EXPECT_TRUE(Instance_SetVariableById(object, 100000, 2, &element));
        RValue out = Undefined();
        EXPECT_TRUE(Instance_GetVariableById(object, 100001, ARRAY_NO_INDEX, &out));
        EXPECT_STREQ(out.pRefString->text, "v");
        EXPECT_TRUE(Instance_GetVariableById(object, 100000, 2, &out));
        EXPECT_EQ(out.val, 5.0);
        EXPECT_FALSE(Instance_GetVariableById(object, 100000, 7, &out));  // outside the array
        RValue_Release(&out);
    }
    // Only the slot's reference is left: the loop released its own value, and reading the next
    // variable into out dropped the string read before.
    EXPECT_EQ(withSlots.slots[1].pRefString->refCount, 1);
    EXPECT_EQ(withList.namedList->count, 2);
    EXPECT_EQ(RValue_Kind(GetVarRef(&withMap, 1)), KIND_STRING);

    // A slot beyond the slot array is refused, not read past the end.
    RValue value = Real(1);
    // Starts as a real, so the check below shows that a refused read resets it to unset.
    RValue out = Real(3);
    EXPECT_FALSE(Instance_SetVariableById(&withSlots, 100002, ARRAY_NO_INDEX, &value));
    EXPECT_FALSE(Instance_GetVariableById(&withSlots, 100002, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(RValue_Kind(&out), KIND_UNSET);
    EXPECT_TRUE(capture.errors().empty());
    DropNamedList(&withList);
}

// The flags belong to the variable, not to the value written: creation gives 7, and the later
// write of 11 must leave the 3 set in between.
TEST_F(VariableAccessTest, GlobalWritesGiveNewVariablesAllFlagsAndKeepOldFlags)
{
    TNObjectBase global;
    GlobalObject = &global;
    RValue value = Real(10);
    GlobalObject_SetVariableById(100000, ARRAY_NO_INDEX, &value);
    EXPECT_EQ(GetVarRef(&global, 0)->flags, 7u);
    GetVarRef(&global, 0)->flags = 3;
    value = Real(11);
    GlobalObject_SetVariableById(100000, ARRAY_NO_INDEX, &value);
    EXPECT_EQ(GetVarRef(&global, 0)->flags, 3u);
    RValue out = Undefined();
    EXPECT_TRUE(GlobalObject_GetVariableById(100000, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(out.val, 11.0);

    // With a named list and no slot array the globals live in the list by id.
    GiveNamedList(&global);
    GlobalObject_SetVariableById(100001, ARRAY_NO_INDEX, &value);
    EXPECT_TRUE(global.namedList->HasId(100001));
    EXPECT_TRUE(GlobalObject_GetVariableById(100001, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(out.val, 11.0);
    DropNamedList(&global);
}

// When the slot reads as unset, the lookup goes on to a property or built-in function with the
// slot's registered name. If there is neither, the unset value is returned and the read still
// counts as a success.
TEST_F(VariableAccessTest, UnsetGlobalsFallBackToNamedPropertiesAndBuiltinFunctions)
{
    Code_Function_Add("draw_text_helper", SomeBuiltin, 3, 0);
    TNObjectBase global;
    GiveSlots(&global, 4);
    GiveNamedList(&global);
    GlobalObject = &global;

    SetNamed(&global, "lives", Str("three"), 7);
    RValue out = Undefined();
    EXPECT_TRUE(GlobalObject_GetVariableById(100001, ARRAY_NO_INDEX, &out));
    EXPECT_STREQ(out.pRefString->text, "three");
    EXPECT_EQ(out.pRefString->refCount, 2);  // the caller holds its own reference
    RValue_Release(&out);

    // "score" is neither set nor a property nor a built-in: the slot read's result.
    EXPECT_TRUE(GlobalObject_GetVariableById(100000, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(RValue_Kind(&out), KIND_UNSET);

    // A global slot named like a built-in function reads as a function object
    // (objects carry named lists in the script-object mode).
    Code_Variable_SetName("draw_text_helper", -5, 2);
    bool previousMode = ScriptObjectModeFlag;
    ScriptObjectModeFlag = true;
    EXPECT_TRUE(GlobalObject_GetVariableById(100002, ARRAY_NO_INDEX, &out));
    // Put back before the ASSERT lines, which leave the test early on failure.
    ScriptObjectModeFlag = previousMode;
    ASSERT_EQ(RValue_Kind(&out), KIND_OBJECT);
    TNObjectBase* function = out.pObj;
    ASSERT_NE(function->namedList, nullptr);
    CVariableListNode* call = function->namedList->FindByName("[[Call_Cpp]]");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(RValue_Kind(&call->value), KIND_PTR);
    EXPECT_EQ(call->value.ptr, reinterpret_cast<void*>(SomeBuiltin));
    EXPECT_EQ(call->value.flags, 0u);
    // The read built this object and nothing else holds it, so the test has to free it.
    TNObjectBase_Free(function);
    DropNamedList(&global);
}

// Lookups go from head to parent to root through scopeParent. Constructing the chain sets
// GlobalScopeObject; the destructor drops the lists but leaves that pointer for TearDown to clear.
struct ScopeChain {
    TNObjectBase head;    // the global scope object: no slots, a named list
    TNObjectBase parent;  // slots
    TNObjectBase root;    // a named list

    ScopeChain()
    {
        GiveNamedList(&head);
        GiveSlots(&parent, 4);
        GiveNamedList(&root);
        head.scopeParent = &parent;
        parent.scopeParent = &root;
        GlobalScopeObject = &head;
    }
    ~ScopeChain()
    {
        DropNamedList(&head);
        DropNamedList(&root);
    }
};

// The value moves closer step by step: "hp" in the root's list gives 3, then the parent's slot 0
// gives 2, then the head's list gives 1. An unset slot does not end the search.
TEST_F(VariableAccessTest, GlobalScopeReadsTheFirstSetValueOnTheChain)
{
    ScopeChain chain;
    RValue out = Real(1);
    EXPECT_TRUE(GlobalScope_GetVariable(100000, ARRAY_NO_INDEX, &out));  // parent's slot read succeeded
    EXPECT_EQ(RValue_Kind(&out), KIND_UNSET);

    SetNamed(&chain.root, "hp", Real(3), 7);
    EXPECT_TRUE(GlobalScope_GetVariable(100000, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(out.val, 3.0);
    RValue_SetReal(&chain.parent.slots[0], 2);
    EXPECT_TRUE(GlobalScope_GetVariable(100000, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(out.val, 2.0);
    SetNamed(&chain.head, "hp", Real(1), 7);
    EXPECT_TRUE(GlobalScope_GetVariable(100000, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(out.val, 1.0);

    // Without any object that has slots, nothing found is false.
    chain.head.scopeParent = &chain.root;
    EXPECT_FALSE(GlobalScope_GetVariable(100001, ARRAY_NO_INDEX, &out));
}

TEST_F(VariableAccessTest, GlobalScopeNamesOfBuiltinFunctions)
{
    Code_Function_Add("draw_text_helper", SomeBuiltin, 3, 0);
    bool previousMode = ScriptObjectModeFlag;
    ScriptObjectModeFlag = true;
    ScopeChain chain;
    chain.head.scopeParent = &chain.root;  // no slots on the chain
    RValue out = Undefined();

    // Not held anywhere: a new function object.
    EXPECT_TRUE(GlobalScope_GetVariable(100002, ARRAY_NO_INDEX, &out));
    ASSERT_EQ(RValue_Kind(&out), KIND_OBJECT);
    ASSERT_NE(out.pObj->namedList->FindByName("[[Call_Cpp]]"), nullptr);
    TNObjectBase_Free(out.pObj);

    // Held by an object of the chain (the built-ins object): that value.
    TNObjectBase builtins;
    RValue held = Undefined();
    held.kind = KIND_OBJECT;
    held.pObj = &builtins;
    SetNamed(&chain.root, "draw_text_helper", held, 6);
    EXPECT_TRUE(GlobalScope_GetVariable(100002, ARRAY_NO_INDEX, &out));
    EXPECT_EQ(out.pObj, &builtins);
    ScriptObjectModeFlag = previousMode;
}

// A write lands where a read would find a set value. If nothing on the chain has one, it goes to
// the head's list by id; the parent's unset slot is passed over although it belongs to the same
// id.
TEST_F(VariableAccessTest, GlobalScopeWritesTheFoundTargetOrTheHeadsMap)
{
    ScopeChain chain;
    SetNamed(&chain.root, "mp", Real(0), 5);
    RValue value = Real(8);
    EXPECT_TRUE(GlobalScope_SetVariable(100001, ARRAY_NO_INDEX, &value));
    CVariableListNode* node = chain.root.namedList->FindByName("mp");
    EXPECT_EQ(node->value.val, 8.0);
    EXPECT_EQ(node->value.flags, 5u);  // kept

    EXPECT_TRUE(GlobalScope_SetVariable(100000, ARRAY_NO_INDEX, &value));  // nowhere set yet
    EXPECT_TRUE(chain.head.namedList->HasId(100000));
    EXPECT_EQ(RValue_Kind(&chain.parent.slots[0]), KIND_UNSET);

    RValue_SetReal(&chain.parent.slots[1], 1);
    chain.parent.slots[1].flags = 2;
    value = Real(9);
    EXPECT_TRUE(GlobalScope_SetVariable(100001, ARRAY_NO_INDEX, &value));
    EXPECT_EQ(chain.parent.slots[1].val, 9.0);  // the parent's slot comes before the root
    EXPECT_EQ(chain.parent.slots[1].flags, 2u);
    EXPECT_EQ(node->value.val, 8.0);
}

// Deleting removes a list entry but only turns a slot back to unset. An existing property without
// the configurable bit is refused, while a missing one counts as deleted.
TEST_F(VariableAccessTest, GlobalScopeDeleteHonoursTheConfigurableBit)
{
    ScopeChain chain;
    SetNamed(&chain.head, "hp", Real(4), PROP_ENUMERABLE | PROP_WRITABLE);
    SetNamed(&chain.root, "mp", Real(5), 7);
    RValue_SetReal(&chain.parent.slots[2], 6);
    chain.parent.slots[2].flags = PROP_CONFIGURABLE;

    EXPECT_FALSE(GlobalScope_DeleteVariable(100000, ARRAY_NO_INDEX));
    EXPECT_EQ(chain.head.namedList->FindByName("hp")->value.val, 4.0);
    EXPECT_TRUE(GlobalScope_DeleteVariable(100001, ARRAY_NO_INDEX));
    EXPECT_EQ(chain.root.namedList->FindByName("mp"), nullptr);
    EXPECT_EQ(chain.root.namedList->count, 0);
    EXPECT_TRUE(GlobalScope_DeleteVariable(100002, ARRAY_NO_INDEX));
    EXPECT_EQ(RValue_Kind(&chain.parent.slots[2]), KIND_UNSET);
    EXPECT_TRUE(GlobalScope_DeleteVariable(100003, ARRAY_NO_INDEX));  // nothing there
}

TEST_F(VariableAccessTest, DeclaredFlags)
{
    EXPECT_FALSE(GlobalDeclaredFlags_IsSet(100000));  // before Init
    GlobalDeclaredFlags_Init();
    ASSERT_EQ(GlobalDeclaredFlags.count, 10000);
    for (int i = 0; i < 10000; i++) ASSERT_EQ(GlobalDeclaredFlags.flags[i], 0);
    GlobalDeclaredFlags.flags[5] = 1;
    // The flag index is the id minus 100000: 100005 hits the flag set above, 5 and 99999 fall
    // below the range, and 110000 is index 10000, one past the last.
    struct Case {
        int id;
        bool set;
    } cases[] = {{100005, true}, {100004, false}, {5, false}, {99999, false}, {110000, false}};
    for (const Case& c : cases) EXPECT_EQ(GlobalDeclaredFlags_IsSet(c.id), c.set) << c.id;
}

TEST_F(VariableAccessTest, GlobalVariablesRoundTrip)
{
    TNObjectBase global;
    GlobalObject = &global;
    VARI_GlobalCount = 3;
    RValue_SetReal(GetVarRef(&global, 0), 1.5);
    RValue_SetString(GetVarRef(&global, 1), "name");
    GlobalDeclaredFlags_Init();
    GlobalDeclaredFlags.flags[2] = 1;

    Buffer_Standard buffer(64, eBuffer_Grow, 1);
    GlobalVariables_Save(&buffer);
    // 4 bytes for the global count, 12 for the real, 9 for the string, 4 for the unset value, 4
    // for the flag count and 10000 flags of 4 bytes each: 40033 in all.
    EXPECT_EQ(buffer.position, 4 + 12 + 9 + 4 + 4 + 40000);

    TNObjectBase loaded;
    GlobalObject = &loaded;
    // Freed first, so the flags checked below can only come from the buffer.
    GlobalDeclaredFlags_Free();
    buffer.Seek(0, 0);
    EXPECT_EQ(GlobalVariables_Load(&buffer), 1);
    EXPECT_TRUE(capture.errors().empty());
    EXPECT_EQ(GetVarRef(&loaded, 0)->val, 1.5);
    EXPECT_STREQ(GetVarRef(&loaded, 1)->pRefString->text, "name");
    EXPECT_EQ(GetVarRef(&loaded, 2)->kind, (uint32_t)KIND_UNSET);
    EXPECT_EQ(GlobalDeclaredFlags.count, 10000);
    EXPECT_TRUE(GlobalDeclaredFlags_IsSet(100002));
    EXPECT_FALSE(GlobalDeclaredFlags_IsSet(100001));
}

// The buffer says 20 globals while VARI_GlobalCount is 21. The load reports the difference but
// reads 21 values; stopping after 20 would take the flag count from the bytes of the last value.
TEST_F(VariableAccessTest, LoadingAnotherLayoutReportsAndReadsTheCurrentCount)
{
    TNObjectBase global;
    GlobalObject = &global;
    // Set up first, so the count of 0 at the end shows that the load replaced these flags.
    GlobalDeclaredFlags_Init();
    // Saved with 20 globals, followed by one more value and no flags.
    Buffer_Standard buffer(64, eBuffer_Grow, 1);
    IBuffer::WriteS32(&buffer, 20);
    for (int slot = 0; slot < 21; slot++) {
        RValue value = Real(slot);
        RValue_WriteToBuffer(&value, &buffer);
    }
    IBuffer::WriteS32(&buffer, 0);

    VARI_GlobalCount = 21;
    buffer.Seek(0, 0);
    GlobalVariables_Load(&buffer);
    ASSERT_EQ(capture.errors().size(), 1u);
    EXPECT_EQ(capture.errors()[0], "Save game format has changed");
    for (int slot = 0; slot < 21; slot++) EXPECT_EQ(GetVarRef(&global, slot)->val, slot);
    EXPECT_EQ(GlobalDeclaredFlags.count, 0);
    EXPECT_FALSE(GlobalDeclaredFlags_IsSet(100000));
}

// The stored flag count is cut to what the buffer still holds: 1000000 with 8 bytes left gives 8 /
// 4 = 2 flags, and -4 gives none. A flag other than 0, such as the 5, reads as set.
TEST_F(VariableAccessTest, DeclaredFlagCountsAreBoundedByTheBuffer)
{
    TNObjectBase global;
    GlobalObject = &global;
    VARI_GlobalCount = 0;
    GlobalDeclaredFlags_Init();
    struct Case {
        int flagCount;
        std::vector<int> flags;
        int expectedCount;
    } cases[] = {
        {0, {}, 0},
        {3, {0, 5, 0}, 3},
        {1000000, {1, 1}, 2},
        {-4, {}, 0},
    };
    for (const Case& c : cases) {
        Buffer_Standard buffer(64, eBuffer_Grow, 1);
        IBuffer::WriteS32(&buffer, 0);
        IBuffer::WriteS32(&buffer, c.flagCount);
        for (int flag : c.flags) IBuffer::WriteS32(&buffer, flag);
        // The buffer was created with 64 bytes; ending it at the write position keeps the unused
        // rest from being read as flags.
        buffer.size = buffer.position;
        buffer.Seek(0, 0);
        GlobalVariables_Load(&buffer);
        EXPECT_EQ(GlobalDeclaredFlags.count, c.expectedCount) << c.flagCount;
        for (int i = 0; i < c.expectedCount; i++) {
            EXPECT_EQ(GlobalDeclaredFlags_IsSet(100000 + i), c.flags[i] != 0) << c.flagCount;
        }
    }
}

}  // namespace
