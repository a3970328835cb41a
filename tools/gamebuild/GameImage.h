// A small in-memory game image for tests: code entries (either entry
// layout), the string table and debug information, laid out as the loaded
// game data and installed as the runner's current game image.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "gamebuild/Assembler.h"

namespace gamebuild {

struct ImageCode {
    std::string name;
    std::vector<uint32_t> words;
    int locals = 0;
    int arguments = 0;
    int startOffset = 0;
    bool hasDebug = false;
    std::vector<std::pair<int32_t, int32_t>> lines;  // (code offset, source position)
    std::string source;
    std::vector<AsmReference> references;  // linked by GameFile
    std::vector<std::string> localNames;   // the code-locals block (GameFile)
};

class GameImage {
public:
    int AddString(const std::string& text);
    // Returns the code index.
    int AddCode(const ImageCode& code);
    // Assembles text (see Assembler.h) into a new code entry; -1 and error
    // set when the text does not assemble.
    int AddAsm(const std::string& name, const std::string& text, int locals = 0, int arguments = 0,
               std::string* error = nullptr);
    void SetDebug(int codeIndex, const std::vector<std::pair<int32_t, int32_t>>& lines, const std::string& source);
    // A script entry naming a code index (-1 leaves the slot empty); returns
    // the script index.
    int AddScript(const std::string& name, int codeIndex);

    // Lays the image out and makes it the runner's game image (byte-code
    // version above 14 gives the newer entry layout). The image must outlive
    // its use; Uninstall clears the runner's tables.
    void Install(int bytecodeVersion = 17);
    static void Uninstall();

    std::vector<std::string> strings;
    std::vector<ImageCode> codes;
    std::vector<std::pair<std::string, int>> scripts;
    std::vector<int> globalInit;  // code indices of the global initialisation

    // The script chunk (u32 count, then entry offsets into the image) and the
    // global chunk (u32 count, then code indices), made by Install.
    const std::vector<uint32_t>& ScriptChunk() const { return scriptChunk_; }
    const std::vector<uint32_t>& GlobalChunk() const { return globalChunk_; }

private:
    std::vector<uint32_t> data_;  // word storage keeps the code aligned
    std::vector<uint32_t> debug_;
    std::vector<uint32_t> codeOffsets_;
    std::vector<uint32_t> stringOffsets_;
    std::vector<uint32_t> lineOffsets_;
    std::vector<uint32_t> sourceOffsets_;
    std::vector<uint32_t> scriptChunk_;
    std::vector<uint32_t> globalChunk_;
};

}  // namespace gamebuild
