// Consoles. TConsole::Output formats into a buffer of its own call; a lock
// keeps lines from several threads whole in the log.
#include "core/Console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/MemoryManager.h"
#include "core/Platform.h"

// Formats printf-style text and either logs it or gathers it in memory, and writes integers as
// text in a chosen base. Both table entries point to one object, so debug and error output take
// the same path: format, lock, forward if a receiver is set, then log. The error stream instead
// appends to its own null-terminated block.
static TConsole g_theConsole;
tagIConsole* g_Consoles[2] = {&g_theConsole, &g_theConsole};

static ConsoleForwardProc g_forward;
static std::mutex g_consoleLock;

void Console_SetDebugForward(ConsoleForwardProc forward) { g_forward = forward; }

void TConsole::Output(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof line, format, args);
    va_end(args);

    std::lock_guard<std::mutex> hold(g_consoleLock);
    if (g_forward) g_forward(line);
    size_t length = strlen(line);
    // Cut only after the forward, which still receives the line end; the log gets the text without
    // it.
    if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
    Platform_Log(line);
}

static const uint32_t kStreamInitialCapacity = 102400;

TErrStreamConsole::TErrStreamConsole()
{
    capacity = kStreamInitialCapacity;
    text = (char*)MemoryManager_Alloc(capacity, __FILE__, __LINE__, true);
    text[0] = '\0';
}

TErrStreamConsole::~TErrStreamConsole() { MemoryManager_Free(text); }

void TErrStreamConsole::Output(const char* format, ...)
{
    static char piece[16384];
    va_list args;
    va_start(args, format);
    vsnprintf(piece, sizeof piece, format, args);
    va_end(args);

    size_t used = strlen(text);
    size_t added = strlen(piece);
    if (used + added + 2 >= capacity) {
        // Text that cannot be kept any more is dropped.
        size_t grown = added + capacity + 1024;
        if (grown > UINT32_MAX || !MEMORY_GROW(text, grown)) return;
        capacity = (uint32_t)grown;
    }
    memcpy(text + used, piece, added + 1);
}

char* Text_IntToString(int value, char* buffer, int base)
{
    // Indexed by 35 plus a remainder from -35 to 35, so a negative value needs no negation, which
    // would overflow for INT_MIN. -25 in base 10 gives remainders -5 and -2, hence digits[30] '5'
    // and digits[33] '2'; the sign is added and the text reversed to -25.
    static const char digits[] =
        "zyxwvutsrqponmlkjihgfedcba9876543210123456789abcdefghijklmnopqrstuvwxyz";
    if (base < 2 || base > 36) {
        buffer[0] = '\0';
        return buffer;
    }
    char* out = buffer;
    int rest = value;
    do {
        int quotient = rest / base;
        *out++ = digits[35 + (rest - quotient * base)];
        rest = quotient;
    } while (rest != 0);
    if (value < 0) *out++ = '-';
    *out = '\0';
    for (char *a = buffer, *b = out - 1; a < b; a++, b--) {
        char c = *a;
        *a = *b;
        *b = c;
    }
    return buffer;
}
