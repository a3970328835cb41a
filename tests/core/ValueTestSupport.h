// Helpers for the value tests: values made by code and a capture of the
// runtime errors that VM_Error reports (its exit is replaced, so code goes on).
#pragma once

#include <string>
#include <vector>

#include "core/Error.h"
#include "core/MemoryManager.h"
#include "core/Platform.h"
#include "core/RValue.h"

inline RValue Undefined()
{
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = KIND_UNDEFINED;
    return value;
}

inline RValue Real(double real)
{
    RValue value = Undefined();
    RValue_SetReal(&value, real);
    return value;
}

inline RValue Str(const char* text)
{
    RValue value = Undefined();
    RValue_SetString(&value, text);
    return value;
}

inline RValue OfKind(uint32_t kind, int64_t payload)
{
    RValue value = Undefined();
    value.kind = kind;
    value.v64 = payload;
    return value;
}

inline int PackIndex(int i, int j) { return i * ARRAY_ROW_STRIDE + j; }

// An unowned array value from rows of reals (empty rows allowed), built
// directly so a fixture does not depend on the write paths under test.
inline RValue ArrayOf(const std::vector<std::vector<double>>& rows)
{
    RValue array = Undefined();
    array.kind = KIND_ARRAY;
    array.pRefArray = Array_Create(nullptr);
    int rowCount = (int)rows.size();
    array.pRefArray->rowCount = rowCount;
    array.pRefArray->rows = (ArrayRow*)MEMORY_ALLOC(sizeof(ArrayRow) * rowCount);
    for (int i = 0; i < rowCount; i++) {
        ArrayRow* row = &array.pRefArray->rows[i];
        row->length = (int)rows[i].size();
        row->elements = (RValue*)MEMORY_ALLOC(sizeof(RValue) * row->length);
        for (int j = 0; j < row->length; j++) RValue_SetReal(&row->elements[j], rows[i][j]);
    }
    return array;
}

inline double ElementReal(const RValue& array, int i, int j) { return array.pRefArray->rows[i].elements[j].val; }

// Records each runtime error that VM_Error reports (the exit is replaced, so
// the code under test goes on with its fallback) and keeps the log quiet.
struct ErrorCapture {
    static std::vector<std::string>& Errors()
    {
        static std::vector<std::string> errors;
        return errors;
    }
    static void OnExit(int)
    {
        const char* text = Error_GetLastMessage();
        Errors().push_back(text != nullptr ? text : "");
        // The process would have ended here: the next error starts afresh.
        g_ErrorAborting = false;
    }
    static void OnLog(const char*) {}

    ErrorExitHook previousExit;
    PlatformLogSink previousSink;
    bool previousDialogs;

    ErrorCapture()
    {
        Errors().clear();
        Error_ResetState();
        previousDialogs = g_ShowErrorDialogs;
        g_ShowErrorDialogs = false;
        previousExit = Error_SetExitHook(OnExit);
        previousSink = Platform_SetLogSink(OnLog);
    }
    ~ErrorCapture()
    {
        Error_SetExitHook(previousExit);
        Platform_SetLogSink(previousSink);
        g_ShowErrorDialogs = previousDialogs;
        Error_ResetState();
    }
    const std::vector<std::string>& errors() const { return Errors(); }
};
