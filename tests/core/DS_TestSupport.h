// Helpers for the data-structure tests: more values made by code, the hex
// text of values as the text forms hold them, a capture of console lines and
// of reported errors, and calls of ds_* built-ins through the registry.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/Function_Data_Structures.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/ValueTestSupport.h"
#include "vm/Code_Function.h"

inline RValue Int32(int32_t number)
{
    RValue value = Undefined();
    value.kind = KIND_INT32;
    value.v32 = number;
    return value;
}

inline RValue Int64(int64_t number) { return OfKind(KIND_INT64, number); }

inline RValue Bool(double truth)
{
    RValue value = Undefined();
    value.kind = KIND_BOOL;
    value.val = truth;
    return value;
}

// Takes a text made by a writer (null allowed) and frees it.
inline std::string TakeText(char* text)
{
    std::string copy = text != nullptr ? text : "";
    MEMORY_FREE(text);
    return copy;
}

inline std::string HexOfBytes(const void* bytes, int length)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    const uint8_t* p = (const uint8_t*)bytes;
    for (int i = 0; i < length; i++) {
        hex += digits[p[i] >> 4];
        hex += digits[p[i] & 15];
    }
    return hex;
}

inline std::string HexU32(uint32_t number) { return HexOfBytes(&number, 4); }

inline std::string DoubleHex(double real) { return HexOfBytes(&real, 8); }

// The stored encoding of a real: kind word 0 and the 8 bytes of the double.
inline std::string RealHex(double real) { return HexU32(KIND_REAL) + DoubleHex(real); }

inline std::string StringHex(const char* text)
{
    return HexU32(KIND_STRING) + HexU32((uint32_t)strlen(text)) + HexOfBytes(text, (int)strlen(text));
}

// Console lines (without their line end) and reported runtime errors, while alive.
struct DSCapture {
    static std::vector<std::string>& Lines()
    {
        static std::vector<std::string> lines;
        return lines;
    }
    static void OnLog(const char* text) { Lines().push_back(text); }

    ErrorCapture errors;
    PlatformLogSink previousSink;

    DSCapture()
    {
        Lines().clear();
        previousSink = Platform_SetLogSink(OnLog);
    }
    ~DSCapture() { Platform_SetLogSink(previousSink); }

    const std::vector<std::string>& lines() const { return Lines(); }
    bool Logged(const std::string& line) const
    {
        for (const std::string& each : Lines()) {
            if (each == line) return true;
        }
        return false;
    }
    // The text of the last runtime error shown, or "" when none was.
    std::string LastError() const
    {
        const char* text = Error_GetLastMessage();
        return text != nullptr ? text : "";
    }
};

inline void EnsureDSFunctions()
{
    static bool registered = false;
    if (!registered) {
        InitDSFunctions();
        registered = true;
    }
}

// Index of the first registry entry with that name, or -1.
inline int FindBuiltin(const char* name)
{
    for (int i = 0; i < g_BuiltinFunctionCount; i++) {
        if (strcmp(g_BuiltinFunctions[i].name, name) == 0) return i;
    }
    return -1;
}

// Calls a ds_* built-in as the interpreter would: the result starts as real 0
// (or as given), the arguments are released afterwards. The caller releases
// the result.
inline RValue CallDS(const char* name, std::initializer_list<RValue> arguments, RValue result = Real(0))
{
    EnsureDSFunctions();
    std::vector<RValue> args(arguments);
    int index = FindBuiltin(name);
    if (index >= 0) {
        g_BuiltinFunctions[index].function(&result, nullptr, nullptr, (int)args.size(), args.data());
    }
    for (RValue& arg : args) RValue_Release(&arg);
    return result;
}

inline double CallDSReal(const char* name, std::initializer_list<RValue> arguments)
{
    RValue result = CallDS(name, arguments);
    double real = result.val;
    RValue_Release(&result);
    return real;
}
