// Byte-code assembler: a readable text form of instructions turned into the
// exact instruction words the interpreter runs. Test and build tooling; the
// syntax is in tools/gamebuild/README.md.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gamebuild {

// A reference by name that the game-file writer links into the chains of
// the variable and function chunks: the operand word it fills, the name, and
// for a variable the scope it was written with.
struct AsmReference {
    size_t word;
    std::string name;
    bool function;
    int scope;
};

struct AsmUnit {
    std::vector<uint32_t> words;
    std::vector<AsmReference> references;
    std::string error;  // empty on success
    int errorLine = 0;  // 1-based line of the error
};

// Assembles text. String constants ("...") are looked up in strings and
// appended when absent; their index becomes the operand.
bool Assemble(const std::string& text, std::vector<std::string>& strings, AsmUnit* unit);

// The same without string constants (a "..." operand is an error).
AsmUnit Assemble(const std::string& text);

}  // namespace gamebuild
