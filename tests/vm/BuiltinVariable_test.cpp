/*
 * Checks the fixed-capacity table of built-in variables: registering, finding by name, naming by
 * index, clearing and the limit on entries. The table is global, so the fixture resets the runner
 * and clears the table before a test and frees it afterwards. An entry's index is its place in
 * registration order, which lets the tests predict it. Log lines are caught by a sink that appends
 * to a static list.
 */
#include "vm/BuiltinVariable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Platform.h"
#include "core/RValue.h"
#include "host/Runner_Reset.h"

namespace {

bool GetOne(CInstance*, int, RValue* out)
{
    RValue_SetReal(out, 1.0);
    return true;
}
bool SetNothing(CInstance*, int, RValue*) { return true; }

std::vector<std::string>& Logged()
{
    static std::vector<std::string> lines;
    return lines;
}
void Record(const char* text) { Logged().push_back(text); }

struct BuiltinVariableTest : ::testing::Test {
    void SetUp() override
    {
        Runner_ResetAll();
        BuiltinVariable_Clear();
    }
    void TearDown() override
    {
        BuiltinVariable_Free();
        Runner_ResetAll();
    }
};

TEST_F(BuiltinVariableTest, RegisterFindAndName)
{
    BuiltinVariable_Register("x", GetOne, SetNothing);
    BuiltinVariable_Register("fps", GetOne, nullptr);
    // The repeated name takes a third slot, yet lookup keeps answering 0, the first registration.
    BuiltinVariable_Register("x", GetOne, nullptr);
    EXPECT_EQ(g_BuiltinVariableCount, 3);
    EXPECT_EQ(BuiltinVariable_Find("x"), 0);
    EXPECT_EQ(BuiltinVariable_Find("fps"), 1);
    EXPECT_EQ(BuiltinVariable_Find("X"), -1);
    EXPECT_EQ(BuiltinVariable_Find(nullptr), -1);
    EXPECT_EQ(g_BuiltinVariables[0].hasSetter, 1);
    EXPECT_EQ(g_BuiltinVariables[1].hasSetter, 0);
    EXPECT_EQ(g_BuiltinVariables[1].setter, nullptr);

    EXPECT_STREQ(BuiltinVariable_GetName(1), "fps");
    // Valid indexes here are 0 to 2, so -1 and 3 are the nearest ones outside.
    EXPECT_STREQ(BuiltinVariable_GetName(-1), "<unknown built-in variable>");
    EXPECT_STREQ(BuiltinVariable_GetName(3), "<unknown built-in variable>");
}

TEST_F(BuiltinVariableTest, ClearingAndRegisteringAgainReusesEntries)
{
    BuiltinVariable_Register("first", GetOne, nullptr);
    BuiltinVariable_Clear();
    EXPECT_EQ(BuiltinVariable_Find("first"), -1);
    BuiltinVariable_Register("second", GetOne, nullptr);  // frees the name left there
    EXPECT_STREQ(BuiltinVariable_GetName(0), "second");
}

TEST_F(BuiltinVariableTest, The501stRegistrationIsDropped)
{
    Logged().clear();
    PlatformLogSink previous = Platform_SetLogSink(Record);
    for (int i = 0; i < BUILTIN_VARIABLE_CAPACITY; i++) {
        BuiltinVariable_Register(("v" + std::to_string(i)).c_str(), GetOne, nullptr);
    }
    // v0 to v499 fit without a message, so the first line logged later belongs to the extra
    // registration.
    EXPECT_TRUE(Logged().empty());
    BuiltinVariable_Register("one_too_many", GetOne, nullptr);
    // Restored ahead of the ASSERT below, which would leave the test early with the sink still
    // installed.
    Platform_SetLogSink(previous);
    EXPECT_EQ(g_BuiltinVariableCount, 500);
    EXPECT_EQ(BuiltinVariable_Find("one_too_many"), -1);
    ASSERT_FALSE(Logged().empty());
    EXPECT_NE(Logged()[0].find("INTERNAL ERROR: Adding too many variables"), std::string::npos);
}

}  // namespace
