// Calls a built-in directly, the way the interpreter does: the result starts
// as real 0 and the call owns its arguments, releasing them (and the result)
// when it goes out of scope.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/RValue.h"
#include "vm/Code_Function.h"

struct BuiltinCall {
    RValue result;
    std::vector<RValue> args;

    BuiltinCall(BuiltinFunctionProc function, std::initializer_list<RValue> list) : args(list)
    {
        result.v64 = 0;
        result.flags = 0;
        result.kind = KIND_REAL;
        result.val = 0.0;
        function(&result, nullptr, nullptr, (int)args.size(), args.data());
    }
    // Passes argc separately, for calls that give fewer or more than the array.
    BuiltinCall(BuiltinFunctionProc function, int argc, std::initializer_list<RValue> list) : args(list)
    {
        result.v64 = 0;
        result.flags = 0;
        result.kind = KIND_REAL;
        result.val = 0.0;
        function(&result, nullptr, nullptr, argc, args.data());
    }
    BuiltinCall(const BuiltinCall&) = delete;
    BuiltinCall& operator=(const BuiltinCall&) = delete;
    ~BuiltinCall()
    {
        RValue_Release(&result);
        for (RValue& arg : args) RValue_Release(&arg);
    }

    uint32_t Kind() const { return result.kind; }
    double Real() const { return result.val; }
    // The result's text; "<not a string>" when the result is no string.
    std::string Text() const
    {
        if (RValue_Kind(&result) != KIND_STRING) return "<not a string>";
        if (result.pRefString == nullptr || result.pRefString->text == nullptr) return "";
        return result.pRefString->text;
    }
};

// A registered built-in by name (a test failure when there is none), with
// its registered argument count.
inline BuiltinFunctionProc Builtin_Find(const char* name, int* argumentCount = nullptr)
{
    int id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    if (id < 0) return nullptr;
    BuiltinFunctionEntry* entry;
    BuiltinFunctionProc function;
    int count, flag;
    Code_Function_GetInfo(id, &entry, &function, &count, &flag);
    if (argumentCount != nullptr) *argumentCount = count;
    return function;
}

// The real result of a call.
inline double BuiltinReal(BuiltinFunctionProc function, std::initializer_list<RValue> args)
{
    BuiltinCall call(function, args);
    return call.Real();
}

// The real result of a call with real arguments (the result's kind unread).
inline double BuiltinReals(BuiltinFunctionProc function, const std::vector<double>& values)
{
    std::vector<RValue> args;
    for (double value : values) {
        RValue arg;
        arg.v64 = 0;
        arg.flags = 0;
        arg.kind = KIND_REAL;
        arg.val = value;
        args.push_back(arg);
    }
    RValue result;
    result.v64 = 0;
    result.flags = 0;
    result.kind = KIND_REAL;
    result.val = 0.0;
    function(&result, nullptr, nullptr, (int)args.size(), args.data());
    double real = RValue_Kind(&result) == KIND_REAL ? result.val : 0.0;
    RValue_Release(&result);
    return real;
}

// One expected entry of a family's registration.
struct RegisteredEntry {
    const char* name;
    int argumentCount, flag;
};

// The registry from entry `first` on holds exactly these entries, in order.
inline void ExpectRegistered(int first, const RegisteredEntry* expected, int count)
{
    ASSERT_EQ(g_BuiltinFunctionCount - first, count);
    for (int i = 0; i < count; i++) {
        const BuiltinFunctionEntry& entry = g_BuiltinFunctions[first + i];
        EXPECT_STREQ(entry.name, expected[i].name) << "entry " << i;
        EXPECT_EQ(entry.argumentCount, expected[i].argumentCount) << expected[i].name;
        EXPECT_EQ(entry.flag, expected[i].flag) << expected[i].name;
    }
}

// The reals of an array value's first row; empty for anything else.
inline std::vector<double> FirstRowReals(const RValue& value)
{
    std::vector<double> reals;
    if (RValue_Kind(&value) != KIND_ARRAY || value.pRefArray == nullptr || value.pRefArray->rowCount < 1) return reals;
    const ArrayRow& row = value.pRefArray->rows[0];
    for (int i = 0; i < row.length; i++) reals.push_back(row.elements[i].val);
    return reals;
}

// Calls with the arguments (released afterwards, as a call's are) on a clean
// error state and gives the message of the error it reported, "" for none.
// result, when given, receives the real result.
inline std::string BuiltinError(BuiltinFunctionProc function, std::vector<RValue> args, double* result = nullptr)
{
    Error_ResetState();
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = KIND_REAL;
    function(&value, nullptr, nullptr, (int)args.size(), args.data());
    if (result != nullptr) *result = RValue_Kind(&value) == KIND_REAL ? value.val : -99999.0;
    RValue_Release(&value);
    for (RValue& arg : args) RValue_Release(&arg);
    const char* text = Error_GetLastMessage();
    return text != nullptr ? text : "";
}
