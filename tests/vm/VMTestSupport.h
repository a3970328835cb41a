// Shared fixtures of the interpreter tests: error capture, a quiet log, and
// units assembled into an installed game image with a few stand-in handlers
// for the slots that the operator and call handlers fill (a conversion to a
// real value and script calls by id).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Error.h"
#include "core/Platform.h"
#include "gamebuild/GameImage.h"
#include "host/Runner_Reset.h"
#include "vm/CCode.h"
#include "vm/TNObjectBase.h"
#include "vm/VM_Exec.h"
#include "vm/VM_Stepping.h"
#include "world/Run.h"

namespace vmtest {

struct ErrorRecord {
    std::string text;
    int status;
};

inline std::vector<ErrorRecord>& Errors()
{
    static std::vector<ErrorRecord> errors;
    return errors;
}

inline std::vector<std::string>& Logged()
{
    static std::vector<std::string> logged;
    return logged;
}

inline void OnExit(int status)
{
    const char* text = Error_GetLastText();
    Errors().push_back({text ? text : "", status});
    g_ErrorAborting = false;  // the process would have ended here
}

inline void OnLog(const char* text) { Logged().push_back(text); }

// Codes of the test's scripts, by script index (call id 100000 + index).
inline std::vector<CCode*>& Scripts()
{
    static std::vector<CCode*> scripts;
    return scripts;
}

// conv.d.v and conv.i.v make a real value; other conversions are not needed.
inline uint8_t* TestConv(uint32_t word, uint8_t* sp, const uint8_t*, VMExecFrame*)
{
    RValue value = {};
    value.kind = KIND_REAL;
    if (VMI_Type1(word) == VMT_DOUBLE) {
        memcpy(&value.val, sp, 8);
        sp += 8;
    } else {
        value.val = VMStack_ReadInt(sp);
        sp += 4;
    }
    sp -= 16;
    VMStack_WriteValue(sp, &value);
    return sp;
}

inline uint8_t* TestCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecFrame* frame)
{
    int32_t id;
    memcpy(&id, operand, 4);
    int count = (int)(word & 0xFFFF);
    size_t index = (size_t)(id - 100000);
    CCode* code = index < Scripts().size() ? Scripts()[index] : nullptr;
    return VM_PushCallFrame(code, count, (RValue*)sp, frame, nullptr, nullptr);
}

class VMTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Errors().clear();
        Logged().clear();
        Scripts().clear();
        Runner_ResetAll();
        previousDialogs_ = g_ShowErrorDialogs;
        g_ShowErrorDialogs = false;
        previousExit_ = Error_SetExitHook(OnExit);
        previousSink_ = Platform_SetLogSink(OnLog);
        memcpy(savedHandlers_, VM_Handlers, sizeof savedHandlers_);
        savedCallScript_ = VM_FastCallScript;
        VM_Handlers[VMOP_CONV] = TestConv;
        VM_Handlers[VMOP_CALL] = TestCall;
        VM_FastCallScript = TestCall;
        VM_Init();
    }

    void TearDown() override
    {
        for (CCode* code : codes_) delete code;
        Code_ReleaseBuffers();
        gamebuild::GameImage::Uninstall();
        memcpy(VM_Handlers, savedHandlers_, sizeof savedHandlers_);
        VM_FastCallScript = savedCallScript_;
        Error_SetExitHook(previousExit_);
        Platform_SetLogSink(previousSink_);
        g_ShowErrorDialogs = previousDialogs_;
        Runner_ResetAll();
    }

    // Adds an assembled unit to the image; fails the test when it does not
    // assemble. Returns the code index.
    int Unit(const std::string& name, const std::string& text, int locals = 0)
    {
        std::string error;
        int index = image_.AddAsm(name, text, locals, 0, &error);
        EXPECT_GE(index, 0) << error;
        return index;
    }

    // Installs the image and makes a code object per unit; unit i is also
    // script i.
    void Install(int version = 17)
    {
        image_.Install(version);
        for (size_t i = 0; i < image_.codes.size(); i++) {
            codes_.push_back(new CCode((int)i, 0));
            Scripts().push_back(codes_.back());
        }
    }

    CCode* Code(int index) { return codes_[(size_t)index]; }

    RValue Run(int index)
    {
        RValue result = {};
        result.kind = KIND_UNDEFINED;
        Code_Execute(nullptr, nullptr, Code(index), &result, 0);
        return result;
    }

    gamebuild::GameImage image_;
    std::vector<CCode*> codes_;

private:
    bool previousDialogs_ = true;
    ErrorExitHook previousExit_ = nullptr;
    PlatformLogSink previousSink_ = nullptr;
    VMHandler savedHandlers_[32];
    VMHandler savedCallScript_ = nullptr;
};

}  // namespace vmtest
