// Extension packages for tests without a whole game: the writer's EXTN chunk
// loaded into the package table (and prepared when asked), freed again at
// the end of the scope; and a class caller that records every call.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/ChunkReader.h"
#include "gamebuild/GameFile.h"
#include "load/Extension_Prepare.h"
#include "world/Extension.h"

namespace extensiontest {

class InstalledPackages {
public:
    explicit InstalledPackages(const std::vector<gamebuild::FileExtension>& packages, bool prepare = true)
    {
        gamebuild::GameFile file;
        file.order = {"EXTN", "STRG"};
        file.extensions = packages;
        bytes_ = file.Build();
        uint32_t at = file.chunkOffsets.at("EXTN");
        uint32_t size;
        memcpy(&size, &bytes_[at + 4], 4);
        FormChunk chunk = {FormTag("EXTN"), bytes_.data() + at + 8, size, bytes_.data(), (uint32_t)bytes_.size()};
        loaded = Extension_Load(&chunk);
        if (prepare) Extension_Prepare();
    }
    ~InstalledPackages() { Extension_FreeAll(); }
    InstalledPackages(const InstalledPackages&) = delete;
    InstalledPackages& operator=(const InstalledPackages&) = delete;

    bool loaded = false;

private:
    std::vector<uint8_t> bytes_;
};

// One package of class functions (file kind 4) named by (name, id).
inline gamebuild::FileExtension ClassPackage(const std::string& className,
                                             const std::vector<std::pair<std::string, int>>& functions)
{
    gamebuild::FileExtension package;
    package.folderName = "pkg_" + className;
    package.name = className;
    package.className = className;
    gamebuild::FileExtensionFile file;
    file.fileName = className + ".ext";
    file.kind = 4;
    for (const auto& [name, id] : functions) {
        gamebuild::FileExtensionFunction function;
        function.name = name;
        function.externalName = name + "_method";
        function.id = id;
        file.functions.push_back(function);
    }
    package.files.push_back(file);
    return package;
}

// What the class caller saw, per call.
struct ClassCall {
    std::string className;
    std::string prefix;
    int id;
    int argc;
    std::vector<std::string> texts;  // "(null)" for no text
    std::vector<double> reals;
};

inline std::vector<ClassCall>& ClassCalls()
{
    static std::vector<ClassCall> calls;
    return calls;
}

// The answers the recording caller gives: a text when set, else the real
// (or nothing at all when answer is false).
struct ClassAnswer {
    bool answer = true;
    double real = 0;
    const char* text = nullptr;
};

inline ClassAnswer& NextAnswer()
{
    static ClassAnswer answer;
    return answer;
}

inline void RecordClassCall(const char* className, const char* prefix, int id, int argc, const char* const* texts,
                            const double* reals, const int* kinds, double* outReal, const char** outText)
{
    ClassCall call = {className ? className : "(null)", prefix ? prefix : "(null)", id, argc, {}, {}};
    for (int i = 0; i < argc; i++) {
        call.texts.push_back(texts[i] ? texts[i] : "(null)");
        call.reals.push_back(reals[i]);
    }
    ClassCalls().push_back(call);
    const ClassAnswer& answer = NextAnswer();
    if (!answer.answer) return;
    *outReal = answer.real;
    if (answer.text) *outText = answer.text;
}

// Installs the recording caller for the scope, with a fresh record.
class RecordedClassCalls {
public:
    RecordedClassCalls() : previous_(Extension_SetClassCaller(RecordClassCall))
    {
        ClassCalls().clear();
        NextAnswer() = ClassAnswer{};
    }
    ~RecordedClassCalls() { Extension_SetClassCaller(previous_); }
    RecordedClassCalls(const RecordedClassCalls&) = delete;
    RecordedClassCalls& operator=(const RecordedClassCalls&) = delete;

private:
    ExtensionClassCaller previous_;
};

}  // namespace extensiontest
