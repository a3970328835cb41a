// Command line of the test tooling: "gamebuild asm FILE" assembles a text
// unit and prints its instruction words, one hexadecimal word per line.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gamebuild/Assembler.h"

int main(int argc, char** argv)
{
    if (argc != 3 || std::string(argv[1]) != "asm") {
        fprintf(stderr, "usage: gamebuild asm FILE\n");
        return 2;
    }
    std::ifstream file(argv[2]);
    if (!file) {
        fprintf(stderr, "gamebuild: cannot read %s\n", argv[2]);
        return 2;
    }
    std::stringstream text;
    text << file.rdbuf();
    std::vector<std::string> strings;
    gamebuild::AsmUnit unit;
    if (!gamebuild::Assemble(text.str(), strings, &unit)) {
        fprintf(stderr, "%s:%d: %s\n", argv[2], unit.errorLine, unit.error.c_str());
        return 1;
    }
    for (uint32_t word : unit.words) printf("%08X\n", word);
    for (size_t i = 0; i < strings.size(); i++) printf("; string #%zu \"%s\"\n", i, strings[i].c_str());
    return 0;
}
