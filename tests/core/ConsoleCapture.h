// Test helper: collects a console's lines while it lives.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

#include "core/Console.h"

// Takes the place of the console that the given pointer names and puts the old one back when
// destroyed. Captures of one console must therefore end in reverse order of their start, or the
// pointer is left on a dead one.
struct ConsoleLineCapture : tagIConsole {
    tagIConsole** console;
    tagIConsole* previous;
    std::string text;
    explicit ConsoleLineCapture(tagIConsole** which) : console(which), previous(*which) { *which = this; }
    ~ConsoleLineCapture() override { *console = previous; }
    void Output(const char* format, ...) override
    {
        char line[2048];
        va_list args;
        va_start(args, format);
        // Keeps at most 2047 characters of one call.
        vsnprintf(line, sizeof line, format, args);
        va_end(args);
        text += line;
    }
};

struct DebugConsoleCapture : ConsoleLineCapture {
    DebugConsoleCapture() : ConsoleLineCapture(&dbg_csol) {}
};

struct ErrorConsoleCapture : ConsoleLineCapture {
    ErrorConsoleCapture() : ConsoleLineCapture(&err_csol) {}
};
