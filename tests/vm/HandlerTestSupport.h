// Fixture of the handler tests: units assembled into an installed game
// image, the image's scripts loaded and prepared through the script table,
// a global object with slots the tests fill, and error capture.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/ValueTestSupport.h"
#include "gamebuild/GameImage.h"
#include "host/Runner_Reset.h"
#include "vm/BuiltinVariable.h"
#include "vm/CCode.h"
#include "vm/Script.h"
#include "vm/TNObjectBase.h"
#include "vm/VM_Exec.h"
#include "world/CInstance.h"
#include "world/CObject.h"

namespace handlertest {

const int GLOBAL_SLOTS = 16;

// Built-in variables 0-3: argument0 .. argument3 of the running call level.
template <int N>
bool GetArgument(CInstance*, int, RValue* out)
{
    if (N >= VMArgCount) return false;
    RValue argument;
    memcpy(&argument, (const uint8_t*)VMArgs + 16 * N, sizeof argument);  // may be unaligned
    RValue_Copy(out, &argument);
    return true;
}

inline bool GetArgumentCount(CInstance*, int, RValue* out)
{
    RValue_SetReal(out, VMArgCount);
    return true;
}

inline std::string Text(const RValue& value)
{
    if (RValue_Kind(&value) != KIND_STRING || value.pRefString == nullptr || value.pRefString->text == nullptr) {
        return "<not a string>";
    }
    return value.pRefString->text;
}

struct ValueCase {
    const char* program;  // leaves one value; ret.v is appended
    uint32_t kind;
    double number;        // for the number kinds
    const char* text;     // for strings
};

struct ErrorCase {
    const char* program;  // the error ends the run: what it leaves is dropped
    const char* message;  // part of the first report
};

class HandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Runner_ResetAll();
        GlobalObject = TNObjectBase_Alloc(GLOBAL_SLOTS, (int32_t)KIND_UNSET, true);
        VM_Init();
        BuiltinVariable_Clear();
        BuiltinVariable_Register("argument0", GetArgument<0>, nullptr);
        BuiltinVariable_Register("argument1", GetArgument<1>, nullptr);
        BuiltinVariable_Register("argument2", GetArgument<2>, nullptr);
        BuiltinVariable_Register("argument_count", GetArgumentCount, nullptr);
    }

    void TearDown() override
    {
        for (CInstance* instance : instances_) {
            InstanceIdMap_Remove(instance->id);
            delete instance;
        }
        instances_.clear();
        for (CCode* code : codes_) delete code;
        codes_.clear();
        BuiltinVariable_Clear();
        Runner_ResetAll();
    }

    // Adds an assembled unit; returns its code index.
    int Unit(const std::string& name, const std::string& text, int locals = 4)
    {
        std::string error;
        int index = image_.AddAsm(name, text, locals, 0, &error);
        EXPECT_GE(index, 0) << error;
        return index;
    }

    // Adds a unit that is also a script; returns the script index.
    int Script(const std::string& name, const std::string& text, int locals = 4)
    {
        return image_.AddScript(name, Unit(name, text, locals));
    }

    // A script whose code starts after a first word, as the bodies of
    // functions do: the start-up run of scripts in script-object mode passes
    // it by.
    int FunctionScript(const std::string& name, const std::string& body, int locals = 4)
    {
        int unit = Unit(name, "exit.i\n" + body, locals);
        image_.codes[(size_t)unit].startOffset = 4;
        return image_.AddScript(name, unit);
    }

    void Install()
    {
        image_.Install();
        const std::vector<uint32_t>& chunk = image_.ScriptChunk();
        ASSERT_TRUE(Script_Load((const uint8_t*)chunk.data(), chunk.size() * 4));
        const std::vector<uint32_t>& global = image_.GlobalChunk();
        ASSERT_TRUE(Script_LoadGlobalInit((const uint8_t*)global.data(), global.size() * 4));
        ASSERT_TRUE(Script_Prepare());
        for (size_t i = 0; i < image_.codes.size(); i++) codes_.push_back(new CCode((int)i, 0));
    }

    RValue Run(int unit, CInstance* self = nullptr, CInstance* other = nullptr)
    {
        RValue result = {};
        result.kind = KIND_UNDEFINED;
        Code_Execute(self, other, codes_[(size_t)unit], &result, 0);
        return result;
    }

    // Stores a value in a global slot (the slot takes the reference).
    void SetGlobal(int slot, RValue value)
    {
        RValue_Release(&GlobalObject->slots[slot]);
        GlobalObject->slots[slot] = value;
        if (RValue_Kind(&value) == KIND_ARRAY) value.pRefArray->owner = &GlobalObject->slots[slot];
    }

    const std::vector<std::string>& Errors() const { return capture_.errors(); }

    // An instance of the object (made when missing), linked into its lists
    // and the id map; freed at the end of the test.
    CInstance* AddInstance(int id, int objectIndex)
    {
        if (!Object_Exists(objectIndex)) Object_Add(objectIndex, "obj");
        auto* instance = new CInstance(0, 0, id, objectIndex, true);
        InstanceIdMap_Add(instance);
        instances_.push_back(instance);
        return instance;
    }

    // Runs each program and checks the value it returns; afterEach runs
    // after each.
    template <size_t N>
    void ExpectValues(const ValueCase (&cases)[N], void (*afterEach)() = nullptr)
    {
        // Units added before (scripts the programs call) keep their indices.
        int units[N];
        for (size_t i = 0; i < N; i++) units[i] = Unit(cases[i].program, std::string(cases[i].program) + "\nret.v");
        Install();
        for (size_t i = 0; i < N; i++) {
            const ValueCase& c = cases[i];
            RValue result = Run(units[i]);
            EXPECT_EQ(result.kind, c.kind) << c.program;
            if (c.text) {
                EXPECT_EQ(Text(result), c.text) << c.program;
            } else if (c.kind == KIND_INT32) {
                EXPECT_EQ(result.v32, (int32_t)c.number) << c.program;
            } else if (c.kind == KIND_INT64) {
                EXPECT_EQ(result.v64, (int64_t)c.number) << c.program;
            } else if (c.kind != KIND_UNDEFINED) {
                EXPECT_EQ(result.val, c.number) << c.program;
            }
            RValue_Release(&result);
            if (afterEach) afterEach();
        }
        EXPECT_TRUE(Errors().empty()) << Errors()[0];
    }

    // Runs each program and checks that its first report holds the message.
    template <size_t N>
    void ExpectErrors(const ErrorCase (&cases)[N])
    {
        for (const ErrorCase& c : cases) Unit(c.program, c.program);
        Install();
        for (size_t i = 0; i < N; i++) {
            size_t before = Errors().size();
            RValue result = Run((int)i);
            ASSERT_GT(Errors().size(), before) << cases[i].program;
            EXPECT_NE(Errors()[before].find(cases[i].message), std::string::npos)
                << cases[i].program << "\n" << Errors()[before];
            RValue_Release(&result);
        }
    }

    std::vector<CInstance*> instances_;

    gamebuild::GameImage image_;
    std::vector<CCode*> codes_;

private:
    ErrorCapture capture_;
};

inline RValue Int32(int32_t number)
{
    RValue value = {};
    value.v32 = number;
    value.kind = KIND_INT32;
    return value;
}

inline RValue Int64(int64_t number)
{
    RValue value = {};
    value.v64 = number;
    value.kind = KIND_INT64;
    return value;
}

}  // namespace handlertest
