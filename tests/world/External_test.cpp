/*
 * Drives the builtins that define, call and free external functions, and checks that defining
 * reports failure while entries added directly through External_AddFunction can be called. The
 * native functions below write what they received into the shared g_seen, so a test can tell a
 * call with wrong values from a call that was not made. Add registers such a function and returns
 * the index that the call builtins take as their first argument. The fixture resets the runner
 * before and after a test, so indices are to be used only within the test that made them.
 */
#include "world/External.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/BuiltinCall.h"
#include "core/ValueTestSupport.h"
#include "host/Runner_Reset.h"

namespace {

std::string LastError()
{
    const char* text = Error_GetLastMessage();
    return text != nullptr ? text : "<none>";
}

struct ExternalTest : ::testing::Test {
    ErrorCapture capture;
    void SetUp() override { Runner_ResetAll(); }
    void TearDown() override { Runner_ResetAll(); }
};

TEST_F(ExternalTest, DefiningAlwaysFailsWithTheDefineError)
{
    BuiltinCall define(F_ExternalDefine, {Str("lib.so"), Str("f"), Real(0), Real(0), Real(1), Real(0)});
    EXPECT_EQ(define.Real(), -1);
    EXPECT_EQ(LastError(), "Error defining an external function.");

    const BuiltinFunctionProc fixed[] = {F_ExternalDefine0, F_ExternalDefine1, F_ExternalDefine2,
                                         F_ExternalDefine3, F_ExternalDefine4, F_ExternalDefine5,
                                         F_ExternalDefine6, F_ExternalDefine7, F_ExternalDefine8};
    for (BuiltinFunctionProc proc : fixed) {
        // Without this reset the message left by the previous round would satisfy the comparison
        // even if this call reported nothing.
        Error_ResetState();
        BuiltinCall call(proc, {Str("lib.so"), Str("f"), Real(1), Real(0), Real(1), Real(0), Real(0)});
        EXPECT_EQ(call.Real(), -1);
        EXPECT_EQ(LastError(), "Error defining an external function.");
    }
}

TEST_F(ExternalTest, DefineChecksItsArgumentsFirst)
{
    // Two strings precede the numbers, so {0} makes three arguments in all. The count 2147483647
    // cannot have a fixed number of leading arguments added to it in an int without overflow, yet
    // it must end in the ordinary count error. The last row has four string types and passes the
    // checks, so the ban on strings begins with the fifth argument.
    struct Case {
        std::vector<double> numbers;  // calltype, restype, argnumb, argument types
        const char* error;
    } cases[] = {
        {{0}, "Wrong number of arguments to external_define()"},           // 3 arguments in all
        {{0, 0}, "Wrong number of arguments to external_define()"},        // 4
        {{0, 0, 2, 0}, "Wrong number of arguments to external_define()"},  // one type short
        {{0, 0, 2147483647}, "Wrong number of arguments to external_define()"},
        {{0, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "DLL functions can have at most 16 arguments"},
        {{0, 0, 5, 0, 0, 1, 0, 0}, "DLL functions with more than 4 arguments cannot have string arguments"},
        {{0, 0, 4, 1, 1, 1, 1}, "Error defining an external function."},
    };
    for (const Case& c : cases) {
        Error_ResetState();
        std::vector<RValue> args = {Str("lib.so"), Str("f")};
        for (double n : c.numbers) args.push_back(Real(n));
        RValue result = Real(0);
        F_ExternalDefine(&result, nullptr, nullptr, (int)args.size(), args.data());
        EXPECT_EQ(result.val, -1) << c.error;
        EXPECT_EQ(LastError(), c.error) << args.size();
        // The array is filled by hand here, so its values are also released by hand.
        for (RValue& arg : args) RValue_Release(&arg);
    }
}

TEST_F(ExternalTest, CallsOfUndefinedFunctionsYieldZero)
{
    // With nothing after the index, F_ExternalCall answers -1 for index -1; F_ExternalCall0
    // answers 0 for the same index.
    EXPECT_EQ(BuiltinCall(F_ExternalCall, {Real(-1)}).Real(), -1);
    EXPECT_EQ(BuiltinCall(F_ExternalCall, {Real(0), Real(5)}).Real(), 0);
    EXPECT_EQ(BuiltinCall(F_ExternalCall3, {Real(0), Real(1), Real(2), Real(3)}).Real(), 0);
    EXPECT_EQ(BuiltinCall(F_ExternalCall0, {Real(-1)}).Real(), 0);
    BuiltinCall free(F_ExternalFree, {Str("lib.so")});
    EXPECT_EQ(free.Kind(), (uint32_t)KIND_REAL);
    EXPECT_EQ(free.Real(), 0);
    EXPECT_FALSE(g_ErrorOccurred);
}

// Native stand-ins: each records what reached it.
std::string g_seen;

// Null is recorded as "(null)", which keeps it apart from an empty text. Casting b to int records
// 7 as "7" and not "7.000000".
double MixedReal(const char* a, double b, const char* c)
{
    g_seen = std::string(a ? a : "(null)") + "|" + std::to_string((int)b) + "|" + (c ? c : "(null)");
    return b * 2;
}
const char* TextOfTwoReals(double a, double b)
{
    g_seen = std::to_string((int)(a - b));
    return "text";
}
const char* NoText(double) { return nullptr; }
// The weights on b and c make a swap among the first three arguments change the sum.
double SixReals(double a, double b, double c, double d, double e, double f) { return a + b * 10 + c * 100 + d + e + f; }
const char* SixRealsNoText(double, double, double, double, double, double) { return nullptr; }
double NoArguments() { return 42; }

// In types and resultType, 0 stands for a real and 1 for a text. The argument count comes from the
// size of types, so the two cannot disagree. The default handle merely has to be non-null; a null
// one stands for a library that is not loaded.
int Add(void* entry, std::vector<int32_t> types, int resultType, int convention = 0, void* handle = (void*)1)
{
    return External_AddFunction("lib.so", handle, "f", entry, convention, (int)types.size(), types.data(), resultType);
}

TEST_F(ExternalTest, CallsPassRealsAndTextsBySignature)
{
    int mixed = Add((void*)MixedReal, {1, 0, 1}, 0);
    int text = Add((void*)TextOfTwoReals, {0, 0}, 1);
    int none = Add((void*)NoArguments, {}, 0);
    int six = Add((void*)SixReals, {0, 0, 0, 0, 0, 0}, 0);

    // A pointer value passes its pointer as the text.
    const char* raw = "raw";
    BuiltinCall a(F_ExternalCall3, {Real(mixed), Str("left"), Real(7), OfKind(KIND_PTR, (int64_t)(intptr_t)raw)});
    EXPECT_EQ(a.Real(), 14);
    EXPECT_EQ(g_seen, "left|7|raw");

    // Reals are not converted to text: 3 and 5 arrive as null pointers, the call still takes
    // place, and the result is 4 * 2.
    BuiltinCall b(F_ExternalCall, {Real(mixed), Real(3), Real(4), Real(5)});  // reals where texts are due
    EXPECT_EQ(b.Real(), 8);
    EXPECT_EQ(g_seen, "(null)|4|(null)");

    BuiltinCall c(F_ExternalCall2, {Real(text), Real(9), Real(2)});
    EXPECT_EQ(c.Text(), "text");
    EXPECT_EQ(g_seen, "7");

    EXPECT_EQ(BuiltinCall(F_ExternalCall0, {Real(none)}).Real(), 42);
    EXPECT_EQ(BuiltinCall(F_ExternalCall, {Real(six), Real(1), Real(2), Real(3), Real(4), Real(5), Real(6)}).Real(),
              1 + 20 + 300 + 4 + 5 + 6);
}

TEST_F(ExternalTest, NothingIsCalledForWrongCountsMissingLibrariesOrSuppressedCalls)
{
    g_seen = "untouched";
    int mixed = Add((void*)MixedReal, {1, 0, 1}, 0);
    int unloaded = Add((void*)MixedReal, {1, 0, 1}, 0, 0, nullptr);
    int text = Add((void*)TextOfTwoReals, {0, 0}, 1);

    // The signature has three arguments and only two follow the index.
    EXPECT_EQ(BuiltinCall(F_ExternalCall2, {Real(mixed), Str("a"), Real(1)}).Real(), 0);
    EXPECT_EQ(BuiltinCall(F_ExternalCall3, {Real(unloaded), Str("a"), Real(1), Str("b")}).Real(), 0);
    EXPECT_EQ(BuiltinCall(F_ExternalCall3, {Real(99), Str("a"), Real(1), Str("b")}).Real(), 0);
    // The preset 5 must survive, which shows that too many arguments leave the result unwritten.
    std::vector<RValue> many(18, Real(1));
    RValue result = Real(5);
    F_ExternalCall(&result, nullptr, nullptr, 18, many.data());  // 17 arguments after the index
    EXPECT_EQ(result.val, 5);

    External_CallsSuppressed = true;
    // Index and count are right here, so only the flag can stop the call. The function is declared
    // to return text, yet the suppressed result is the real 0.
    BuiltinCall suppressed(F_ExternalCall2, {Real(text), Real(9), Real(2)});
    EXPECT_EQ(suppressed.Kind(), (uint32_t)KIND_REAL);
    EXPECT_EQ(suppressed.Real(), 0);
    EXPECT_EQ(g_seen, "untouched");
}

TEST_F(ExternalTest, AMissingTextResultDependsOnTheCaller)
{
    // With one argument, a null return gives a string value with a null pRefString under both
    // conventions. With six arguments, convention 1 gives an allocated empty string instead, while
    // convention 0 still gives null.
    struct Case {
        void* entry;
        std::vector<int32_t> types;
        int convention;
        bool emptyString;  // else a string value without text
    } cases[] = {
        {(void*)NoText, {0}, 1, false},
        {(void*)NoText, {0}, 0, false},
        {(void*)SixRealsNoText, {0, 0, 0, 0, 0, 0}, 1, true},
        {(void*)SixRealsNoText, {0, 0, 0, 0, 0, 0}, 0, false},
    };
    for (const Case& c : cases) {
        int index = Add(c.entry, c.types, 1, c.convention);
        std::vector<RValue> args(c.types.size(), Real(1));
        RValue result = Real(0);
        External_Call(index, (int)args.size(), args.data(), &result);
        // The kind is asserted first because pRefString has meaning only in a string value.
        ASSERT_EQ(result.kind, (uint32_t)KIND_STRING) << c.types.size() << " " << c.convention;
        if (c.emptyString) {
            ASSERT_NE(result.pRefString, nullptr);
            EXPECT_STREQ(result.pRefString->text, "");
        } else {
            EXPECT_EQ(result.pRefString, nullptr);
        }
        RValue_Release(&result);
    }
}

}  // namespace
