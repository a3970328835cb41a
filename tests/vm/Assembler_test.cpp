/*
 * Assembles short texts and compares the resulting 32-bit words, string table or error with values
 * written out by hand. The tests go from single instructions, through labels that need the
 * position of other instructions, to strings shared across calls and to failures. The one-argument
 * Assemble returns a unit without a string table; the other form takes a table, adds to it and
 * reports success as a bool. An empty error in the unit means the text was accepted.
 */
#include "gamebuild/Assembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<uint32_t>;

// Pins the encoding of one instruction per row, covering operand types, variable scopes,
// comparisons and the optional marks.
TEST(Assembler, InstructionWords)
{
    // The top byte is the opcode, with 0x40 added where operand words follow, and the next byte
    // holds the types, the first in its low nibble: conv.i.v has 0x52 for i = 2, v = 5. Eight-byte
    // values put the low word first, so 1.5 becomes 0, 0x3FF80000. Plain variable numbers are
    // stored plus 100000 (2 becomes 0x186A2), while @7 is stored as 7.
    struct Case {
        const char* text;
        Words words;
    } cases[] = {
        {"pushi -1", {0x040FFFFF}},
        {"pushi 0xFFFF", {0x040FFFFF}},
        {"push.e 12", {0x000F000C}},
        {"push.i 7", {0x40020000, 7}},
        {"push.b 1", {0x40040000, 1}},
        {"push.d 1.5", {0x40000000, 0, 0x3FF80000}},
        {"push.f 1", {0x40010000, 0x3F800000}},
        {"push.l 0x100000002", {0x40030000, 2, 1}},
        {"push.s #3", {0x40060000, 3}},
        {"push.w #0", {0x40070000, 0}},
        {"push.u", {0x00090000}},
        {"push.v self.2", {0x4005FFFF, 0xA00186A2}},
        {"push.v other.2[]", {0x4005FFFE, 0x200186A2}},
        {"push.v stack.2", {0x40050000, 0x800186A2}},
        {"push.v 100005.@7", {0x40050005, 0xE0000007}},
        {"push.v -", {0x00050000}},
        {"pushloc.v 3", {0x4105FFF9, 0xA00186A3}},
        {"pushglb.v 1", {0x4205FFFB, 0xA00186A1}},
        {"pushbltn.v @25", {0x4305FFFA, 0xA0000019}},
        {"pop.v.v local.1", {0x4555FFF9, 0xA00186A1}},
        {"pop.i.v self.0!", {0x4552FFFF, 0xB00186A0}},
        {"pop.e.v 4 -2", {0x055FFE04}},
        {"dup.v 1", {0x06050001}},
        {"conv.i.v", {0x07520000}},
        {"conv.v.b k=1", {0x07450100}},
        {"add.v.v k=1", {0x0C550100}},
        {"mul.d.i", {0x08200000}},
        {"shr.i.i u", {0x14220000 | 0x8000}},
        {"set.v.v ge", {0x15550500}},
        {"set.i.i k=12", {0x15220C00}},
        {"neg.v", {0x11050000}},
        {"call.i 100003 2", {0x59020002, 100003}},
        {"call.v 3", {0x19050003}},
        {"ret.v", {0x1C050000}},
        {"exit.i", {0x1D020000}},
        {"popz.v", {0x1E050000}},
        {"popz2.i", {0x1F020000}},
        {"brk", {0xFFFF0000}},
        {"brk 0xFFFF", {0xFFFFFFFF}},
        {"word 0x12345678", {0x12345678}},
        {"popenv exit", {0x1BF00000}},
    };
    for (const Case& c : cases) {
        gamebuild::AsmUnit unit = gamebuild::Assemble(c.text);
        EXPECT_EQ(unit.error, "") << c.text;
        EXPECT_EQ(unit.words, c.words) << c.text;
    }
}

TEST(Assembler, LabelsResolveBothWays)
{
    // Uses "done" before it is defined and "top" after, so forward and backward references are
    // both resolved. push.d takes three words, so distances must count words and not instructions.
    gamebuild::AsmUnit unit = gamebuild::Assemble(
        "top:    ; a comment\n"
        "  pushi 1\n"
        "  bt done\n"
        "  push.d 2\n"
        "  b top\n"
        "  pushenv done obj\n"
        "done: popenv top\n"
        "  bf top");
    ASSERT_EQ(unit.error, "");
    // Distances run from the branch itself and fill the low 23 bits: b at byte 20 goes back 5
    // words to 0, stored as 0x7FFFFB. The bit above them, 0x800000, marks pushenv's object form.
    Words expected = {
        0x040F0001,                   // 0: pushi 1
        0x17000006,                   // 4: bt +6 words (24)
        0x40000000, 0, 0x40000000,    // 8: push.d 2
        0x167FFFFB,                   // 20: b -5 words
        0x1A800001,                   // 24: pushenv +1 word, object form
        0x1B7FFFF9,                   // 28: popenv -7 words
        0x187FFFF8,                   // 32: bf -8 words
    };
    EXPECT_EQ(unit.words, expected);
}

TEST(Assembler, StringConstantsShareOneTable)
{
    // Starts with one entry, so new strings must be appended from index 1 and the existing one
    // must keep index 0.
    std::vector<std::string> strings = {"existing"};
    gamebuild::AsmUnit unit;
    // The semicolon inside quotes belongs to the string and does not start a comment, and \" and
    // \n are turned into the characters they stand for.
    ASSERT_TRUE(gamebuild::Assemble("push.s \"new; text\"\npush.s \"existing\"\npush.s \"a\\\"b\\n\"", strings, &unit));
    EXPECT_EQ(unit.words, (Words{0x40060000, 1, 0x40060000, 0, 0x40060000, 2}));
    EXPECT_EQ(strings, (std::vector<std::string>{"existing", "new; text", "a\"b\n"}));
}

// A failure gives its text and its line separately, with lines counted from 1; a repeated label is
// reported where it appears the second time.
TEST(Assembler, ErrorsNameTheLine)
{
    // 70000 is beyond 16 bits, signed or unsigned, whereas 0xFFFF is accepted above as -1. The
    // quoted "text" fails only because this form of Assemble has no string table.
    struct Case {
        const char* text;
        int line;
        const char* error;
    } cases[] = {
        {"pushi 1\nfrobnicate", 2, "unknown mnemonic: frobnicate"},
        {"push.q 1", 1, "unknown type suffix: push.q"},
        {"b nowhere", 1, "unknown label: nowhere"},
        {"x:\nx:", 2, "bad or repeated label: x"},
        {"pushi 70000", 1, "bad 16-bit immediate: 70000"},
        {"push.v moon.3", 1, "unknown scope: moon"},
        {"push.s \"text\"", 1, "string constants need a string table"},
        {"push.s \"open", 1, "unterminated string"},
        {"add.i.i 3", 1, "add.i.i takes 0 operand(s)"},
        {"set.i.i around", 1, "unknown comparison: around"},
    };
    for (const Case& c : cases) {
        gamebuild::AsmUnit unit = gamebuild::Assemble(c.text);
        EXPECT_EQ(unit.error, c.error) << c.text;
        EXPECT_EQ(unit.errorLine, c.line) << c.text;
    }
}

}  // namespace
