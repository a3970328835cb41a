// Test helper: collects the debug console's lines while it lives.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/Console.h"

struct DebugConsoleCapture : tagIConsole {
    tagIConsole* previous;
    std::string text;
    DebugConsoleCapture() : previous(dbg_csol) { dbg_csol = this; }
    ~DebugConsoleCapture() override { dbg_csol = previous; }
    void Output(const char* format, ...) override
    {
        char line[2048];
        va_list args;
        va_start(args, format);
        vsnprintf(line, sizeof line, format, args);
        va_end(args);
        text += line;
    }
};
