// A unit run as a game runs its code: laid out in a game image, given a code
// object and executed through Code_Execute, so the fast loop (every in-place
// and fused form, the calls into handlers and built-ins, errors ending the
// run) does the work. The fast loop has no instruction budget, so the input's
// control flow is made to end: branches that go back or nowhere are turned
// forward, and a unit that installs an exception handler (which can jump
// anywhere) is not run. Bytes as for vm_run: byte 0 the local count (bits
// 0-4), then the code as little-endian words.
#include <vector>

#include "core/Error.h"
#include "core/Platform.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/VMHarness.h"
#include "gamebuild/GameImage.h"
#include "vm/CCode.h"
#include "world/CInstance.h"

static void Quiet(const char*) {}
static void NoExit(int) { g_ErrorAborting = false; }

// Turns every branch backwards or onto itself forward; false when the code
// calls the exception handler's hook.
static bool MakeFlowEnd(std::vector<uint32_t>& words)
{
    static int tryHook = -2;
    if (tryHook == -2 && !Code_Function_Find("@@try_hook@@", &tryHook)) tryHook = -1;
    for (size_t at = 0; at < words.size(); at += (size_t)VMI_Length(words[at]) / 4) {
        uint32_t word = words[at];
        int handler = VMI_Handler(word);
        if (VMI_IsBreak(word)) continue;
        if (handler == VMOP_B || handler == VMOP_BT || handler == VMOP_BF) {
            int32_t offset = VMI_BranchWords(word);
            if (offset <= 0) {
                offset = offset == 0 ? 1 : -offset;
                words[at] = (word & 0xFF800000u) | ((uint32_t)offset & 0x7FFFFFu);
            }
        }
        if (handler == VMOP_CALL && at + 1 < words.size() && (int32_t)words[at + 1] == tryHook) return false;
    }
    return true;
}

LC_FUZZ_TARGET(vm_game)
{
    if (size < 5) return 0;
    VMHarness_Init();
    gamebuild::ImageCode unit;
    unit.name = "Object_obj_fuzz_Step_0";
    unit.locals = data[0] & 31;
    for (size_t i = 1; i + 4 <= size; i += 4)
        unit.words.push_back((uint32_t)data[i] | (uint32_t)data[i + 1] << 8 | (uint32_t)data[i + 2] << 16 |
                             (uint32_t)data[i + 3] << 24);
    if (!MakeFlowEnd(unit.words)) return 0;

    PlatformLogSink sink = Platform_SetLogSink(Quiet);
    ErrorExitHook exitHook = Error_SetExitHook(NoExit);
    static CInstance* self = new CInstance(0, 0, 0, 0, false);
    gamebuild::GameImage image;
    image.AddCode(unit);
    image.Install();
    {
        CCode code(0, 0);
        RValue result = {};
        result.kind = KIND_UNDEFINED;
        Code_Execute(self, self, &code, &result, 0);
        RValue_Release(&result);
    }
    Code_ReleaseBuffers();
    gamebuild::GameImage::Uninstall();
    VMHarness_End();
    Error_ResetState();
    Error_SetExitHook(exitHook);
    Platform_SetLogSink(sink);
    return 0;
}
