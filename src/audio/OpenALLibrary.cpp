// The OpenAL table: see the header.
#include "audio/OpenALLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace {

// The answer of an entry that is not loaded: nothing done, 0 or null.
template <typename R, typename... A>
constexpr R Nothing(A...)
{
    // Value initialisation gives 0 for a number, null for a pointer, and is also legal when R is
    // void.
    return R();
}

// Must stay constexpr, because AL is constinit: the table is filled before any constructor runs,
// so an early call finds a do-nothing entry, not a null pointer.
constexpr OpenALLibrary NothingLoaded()
{
    OpenALLibrary table;
// Assigning the bare template name lets each member's pointer type choose R and A.
#define OPENAL_LIBRARY_NOTHING(name) table.name = Nothing;
    OPENAL_LIBRARY_FUNCTIONS(OPENAL_LIBRARY_NOTHING)
    OPENAL_LIBRARY_ALUT_FUNCTIONS(OPENAL_LIBRARY_NOTHING)
#undef OPENAL_LIBRARY_NOTHING
    return table;
}

const char DEFAULT_OPENAL[] = "libopenal.so.1";
const char DEFAULT_ALUT[] = "libalut.so.0";

std::mutex g_lock;
int g_state;  // 0 not tried, 1 loaded, -1 failed
std::string g_failure;
std::string g_openalFile = DEFAULT_OPENAL, g_alutFile = DEFAULT_ALUT;

// Fills the table from the two libraries; the reason when one is missing.
bool Resolve(std::string* failure)
{
    // Kept loaded for the life of the process, as linked libraries are.
    void* openal = dlopen(g_openalFile.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* alut = openal != nullptr ? dlopen(g_alutFile.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    // A null alut stands for either failure: the second dlopen is skipped when the first fails, so
    // dlerror still tells of the library that was missing.
    if (alut == nullptr) {
        const char* reason = dlerror();
        *failure = reason != nullptr ? reason : "cannot be loaded";
        return false;
    }
    // Filled aside, so that AL keeps its do-nothing entries when a name is missing.
    OpenALLibrary table;
    std::string missing;
// The first missing name is kept for the message; the look-ups after it still run.
#define OPENAL_LIBRARY_RESOLVE(library, name)                                                                          \
    table.name = (decltype(table.name))dlsym(library, #name);                                                          \
    if (table.name == nullptr && missing.empty()) missing = #name;
#define OPENAL_LIBRARY_FROM_OPENAL(name) OPENAL_LIBRARY_RESOLVE(openal, name)
#define OPENAL_LIBRARY_FROM_ALUT(name) OPENAL_LIBRARY_RESOLVE(alut, name)
    OPENAL_LIBRARY_FUNCTIONS(OPENAL_LIBRARY_FROM_OPENAL)
    OPENAL_LIBRARY_ALUT_FUNCTIONS(OPENAL_LIBRARY_FROM_ALUT)
#undef OPENAL_LIBRARY_FROM_ALUT
#undef OPENAL_LIBRARY_FROM_OPENAL
#undef OPENAL_LIBRARY_RESOLVE
    if (!missing.empty()) {
        *failure = "no " + missing + " in " + g_openalFile + " or " + g_alutFile;
        return false;
    }
    AL = table;
    return true;
}

}  // namespace

constinit OpenALLibrary AL = NothingLoaded();

bool OpenALLibrary_Load()
{
    std::lock_guard<std::mutex> hold(g_lock);
    // A failure is remembered as -1, so it is not tried again until OpenALLibrary_SetFiles sets 0.
    if (g_state == 0) g_state = Resolve(&g_failure) ? 1 : -1;
    return g_state == 1;
}

const char* OpenALLibrary_Failure()
{
    std::lock_guard<std::mutex> hold(g_lock);
    // Points into g_failure, so it holds only until that string next changes.
    return g_failure.c_str();
}

void OpenALLibrary_SetFiles(const char* openal, const char* alut)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_openalFile = openal != nullptr ? openal : DEFAULT_OPENAL;
    g_alutFile = alut != nullptr ? alut : DEFAULT_ALUT;
    g_state = 0;
    g_failure.clear();
    AL = NothingLoaded();
}
