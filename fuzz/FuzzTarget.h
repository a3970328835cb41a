// Fuzz targets. Each fuzz/<name>_fuzz.cpp defines one entry with
// LC_FUZZ_TARGET(name): it takes any bytes and must end in a clean refusal or
// a normal result. The fuzz build (LC_FUZZ_MAIN) turns each source into its
// own libFuzzer program; the test build links them all and the replay test
// finds each entry by name, so adding a target is adding its source, a seed
// corpus in fuzz/corpus/<name>/ and, once an input failed, a file
// fuzz/regressions/fuzz_<name>-<place>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

typedef int (*FuzzEntry)(const uint8_t* data, size_t size);

struct FuzzTarget {
    const char* name;
    FuzzEntry entry;
    FuzzTarget* next;
};

inline FuzzTarget*& Fuzz_TargetList()
{
    static FuzzTarget* first = nullptr;
    return first;
}

inline FuzzTarget* Fuzz_FindTarget(const char* name)
{
    for (FuzzTarget* target = Fuzz_TargetList(); target != nullptr; target = target->next)
        if (strcmp(target->name, name) == 0) return target;
    return nullptr;
}

struct FuzzRegistration {
    explicit FuzzRegistration(FuzzTarget* target)
    {
        target->next = Fuzz_TargetList();
        Fuzz_TargetList() = target;
    }
};

// The input as a zero-terminated text (it ends at its first zero byte).
inline std::string Fuzz_Text(const uint8_t* data, size_t size) { return std::string((const char*)data, size).c_str(); }

#ifdef LC_FUZZ_MAIN
#define LC_FUZZ_MAIN_FOR(name) \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzEntry_##name(data, size); }
#else
#define LC_FUZZ_MAIN_FOR(name)
#endif

#define LC_FUZZ_TARGET(name)                                                           \
    static int FuzzEntry_##name(const uint8_t* data, size_t size);                     \
    static FuzzTarget g_fuzzTarget_##name = {#name, FuzzEntry_##name, nullptr};        \
    static FuzzRegistration g_fuzzRegistration_##name(&g_fuzzTarget_##name);           \
    LC_FUZZ_MAIN_FOR(name)                                                             \
    static int FuzzEntry_##name(const uint8_t* data, size_t size)
