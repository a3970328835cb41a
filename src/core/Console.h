// Consoles: every log line of the runner goes through a console's printf-style
// Output. The debug and the error console are one TConsole that forwards each
// line to a running debug server and writes it to the platform log.
// TErrStreamConsole collects text in a growing block (error reports).
#pragma once

#include <cstdint>

struct tagIConsole {
    virtual ~tagIConsole() = default;
    virtual int Query() { return 1; }
    virtual void Output(const char* format, ...) __attribute__((format(printf, 2, 3))) = 0;
};

struct TConsole : tagIConsole {
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
};

struct TErrStreamConsole : tagIConsole {
    uint32_t capacity;
    char* text;

    TErrStreamConsole();
    ~TErrStreamConsole() override;
    void Output(const char* format, ...) override __attribute__((format(printf, 2, 3)));
};

// Console table: index 0 the debug console, index 1 the error console.
extern tagIConsole* g_Consoles[2];
#define dbg_csol (g_Consoles[0])
#define err_csol (g_Consoles[1])

// Receives each formatted console text (line end included) once the debug
// server has started; null while it has not.
typedef void (*ConsoleForwardProc)(const char* text);
void Console_SetDebugForward(ConsoleForwardProc forward);

char* Text_IntToString(int value, char* buffer, int base);
