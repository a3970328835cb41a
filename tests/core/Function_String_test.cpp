/*
 * Drives the string builtins through their raw calling convention and checks the results against
 * tables of literal cases. Each test passes rows to ExpectTexts or ExpectNumbers, which copy the
 * arguments, call the builtin with null in the two pointer slots after the result, compare, then
 * release the result and the arguments. Cases that report a message or need very long output go
 * through BuiltinCall instead. The tables fix two habits of the builtins: positions count from 1,
 * and most operations work in code points while the byte functions and a few others work in bytes.
 */
#include "core/Function_String.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "BuiltinCall.h"
#include "ValueTestSupport.h"

namespace {

// One row of a text table. The expected value is a C string, so it ends at its first zero byte and
// cannot describe a result with an embedded zero.
struct TextCase {
    const char* what;
    BuiltinFunctionProc function;
    std::vector<RValue> args;  // owned by the case until the call takes them
    const char* expected;
};

// Runs each case and compares the resulting string byte for byte.
void ExpectTexts(std::initializer_list<TextCase> cases)
{
    for (const TextCase& c : cases) {
        // Elements of an initializer_list are const, so the builtin gets a separate vector whose
        // entries it may modify.
        std::vector<RValue> args = c.args;
        RValue result = Real(0);
        c.function(&result, nullptr, nullptr, (int)args.size(), args.data());
        // ASSERT leaves this helper at the first result of the wrong kind. The string member is
        // read below, and it would be meaningless for another kind. The remaining rows of the
        // table are then not run.
        ASSERT_EQ(RValue_Kind(&result), (uint32_t)KIND_STRING) << c.what;
        const char* text = result.pRefString && result.pRefString->text ? result.pRefString->text : "";
        EXPECT_EQ(std::string(text), std::string(c.expected)) << c.what;
        // The stored length has to agree with the terminator. For chr(0) this means a length of 0,
        // not a one-byte string holding a zero.
        EXPECT_EQ(result.pRefString->length, (int)strlen(text)) << c.what;
        RValue_Release(&result);
        for (RValue& arg : args) RValue_Release(&arg);
    }
}

struct NumberCase {
    const char* what;
    BuiltinFunctionProc function;
    std::vector<RValue> args;
    double expected;
};

// Results are compared exactly, without a tolerance, because the tables hold whole numbers that a
// double represents precisely. Both checks are EXPECT, so a failing row still releases its values
// and the next row runs.
void ExpectNumbers(std::initializer_list<NumberCase> cases)
{
    for (const NumberCase& c : cases) {
        std::vector<RValue> args = c.args;
        RValue result = Real(0);
        c.function(&result, nullptr, nullptr, (int)args.size(), args.data());
        EXPECT_EQ(result.kind, (uint32_t)KIND_REAL) << c.what;
        EXPECT_EQ(result.val, c.expected) << c.what;
        RValue_Release(&result);
        for (RValue& arg : args) RValue_Release(&arg);
    }
}

// Builds a value whose kind says string but which has no string record behind it. It differs from
// Str(""), and the tables use it to require that a builtin treats the missing record as empty text
// instead of following the null pointer.
RValue NullString()
{
    RValue value = Undefined();
    value.kind = KIND_STRING;
    value.pRefString = nullptr;
    return value;
}

// Four code points in five bytes, so a result of 4 or 5 tells which unit a builtin counts in.
const char* const kCafe = "caf\xC3\xA9";  // café
// Three bytes that decode to 0x20AC, which is 8364 in decimal.
const char* const kEuro = "\xE2\x82\xAC";

TEST(FunctionString, CodesAndLengths)
{
    // chr encodes its number as UTF-8: 0xE9 splits into 3 and 0x29, giving C3 A9. ansi_char keeps
    // only the low byte, so 0x141 becomes 0x41, "A", and 256 becomes 0, an empty string.
    // string_char_at treats position 0 as 1 and gives an empty string past the end. The overlong
    // pair C1 81 carries the bits 1 and 1, and 1 * 64 + 1 is 65, "A".
    ExpectTexts({
        {"chr(65)", F_Chr, {Real(65)}, "A"},
        {"chr(0)", F_Chr, {Real(0)}, ""},
        {"chr(-1)", F_Chr, {Real(-1)}, "\x7F"},
        {"chr(0xE9)", F_Chr, {Real(0xE9)}, "\xC3\xA9"},
        {"chr(0x7FF)", F_Chr, {Real(0x7FF)}, "\xDF\xBF"},
        {"chr(0x20AC)", F_Chr, {Real(0x20AC)}, kEuro},
        {"chr(0xFFFF)", F_Chr, {Real(0xFFFF)}, "\xEF\xBF\xBF"},
        {"chr(0x1F600)", F_Chr, {Real(0x1F600)}, "\xF0\x9F\x98\x80"},
        {"ansi_char(0x141)", F_AnsiChar, {Real(0x141)}, "A"},
        {"ansi_char(0xE9)", F_AnsiChar, {Real(0xE9)}, "\xE9"},
        {"ansi_char(256)", F_AnsiChar, {Real(256)}, ""},
        {"string_char_at(abc,4)", F_StringCharAt, {Str("abc"), Real(4)}, ""},
        {"string_char_at(abc,0)", F_StringCharAt, {Str("abc"), Real(0)}, "a"},
        {"string_char_at(cafe,4)", F_StringCharAt, {Str(kCafe), Real(4)}, "\xC3\xA9"},
        // An overlong two-byte form is decoded and written again in short form.
        {"string_char_at(overlong)", F_StringCharAt, {Str("\xC1\x81"), Real(1)}, "A"},
    });
    // The two position functions differ at the edges. string_ord_at answers -1 past the end, while
    // string_byte_at clamps to the last byte, so position 99 of "abc" gives 'c'. Bytes come back
    // signed: C3 is 195, and 195 - 256 is -61. Both treat position 0 as the first.
    ExpectNumbers({
        {"ord(euro)", F_Ord, {Str(kEuro)}, 8364},
        {"ord(empty)", F_Ord, {Str("")}, 0},
        {"ord(missing)", F_Ord, {NullString()}, 0},
        {"string_length(C3 A9)", F_StringLength, {Str("\xC3\xA9")}, 1},
        {"string_byte_length(C3 A9)", F_StringByteLength, {Str("\xC3\xA9")}, 2},
        {"string_length(cafe)", F_StringLength, {Str(kCafe)}, 4},
        {"string_length(missing)", F_StringLength, {NullString()}, 0},
        // A sequence cut short by the end counts once and reads nothing beyond.
        {"string_length(cut)", F_StringLength, {Str("a\xE2\x82")}, 2},
        {"string_ord_at(abc,4)", F_StringOrdAt, {Str("abc"), Real(4)}, -1},
        {"string_ord_at(abc,0)", F_StringOrdAt, {Str("abc"), Real(0)}, 97},
        {"string_ord_at(cafe,4)", F_StringOrdAt, {Str(kCafe), Real(4)}, 0xE9},
        {"string_byte_at(C3,1)", F_StringByteAt, {Str("\xC3\xA9"), Real(1)}, -61},
        {"string_byte_at(abc,0)", F_StringByteAt, {Str("abc"), Real(0)}, 'a'},
        {"string_byte_at(abc,99)", F_StringByteAt, {Str("abc"), Real(99)}, 'c'},
        {"string_byte_at(empty)", F_StringByteAt, {Str(""), Real(1)}, 0},
    });
}

TEST(FunctionString, SearchingAndCounting)
{
    // string_pos takes the substring first and returns 0 for no match, which cannot be confused
    // with a position since those start at 1. string_count counts overlapping matches: "aa" starts
    // at three places in "aaaa". An empty substring yields the byte length of the text, hence 5
    // for the four-character kCafe.
    ExpectNumbers({
        {"string_pos(lo,hello)", F_StringPos, {Str("lo"), Str("hello")}, 4},
        {"string_pos(empty sub)", F_StringPos, {Str(""), Str("hello")}, 0},
        {"string_pos(in empty)", F_StringPos, {Str("a"), Str("")}, 0},
        {"string_pos(absent)", F_StringPos, {Str("xyz"), Str("hello")}, 0},
        {"string_pos(longer than text)", F_StringPos, {Str("hello!"), Str("hello")}, 0},
        {"string_pos(code points)", F_StringPos, {Str("\xC3\xA9"), Str(kCafe)}, 4},
        {"string_pos(first of two)", F_StringPos, {Str("l"), Str("hello")}, 3},
        {"string_count(aa,aaaa)", F_StringCount, {Str("aa"), Str("aaaa")}, 3},
        {"string_count(empty,abc)", F_StringCount, {Str(""), Str("abc")}, 3},
        {"string_count(empty,cafe)", F_StringCount, {Str(""), Str(kCafe)}, 5},
        {"string_count(a,empty)", F_StringCount, {Str("a"), Str("")}, 0},
        {"string_count(ab,abxab)", F_StringCount, {Str("ab"), Str("abxab")}, 2},
        {"string_count(e-acute,cafe cafe)", F_StringCount, {Str("\xC3\xA9"), Str("caf\xC3\xA9 caf\xC3\xA9")}, 2},
        {"string_count(missing,missing)", F_StringCount, {NullString(), NullString()}, 0},
    });
}

TEST(FunctionString, BuildingNewStrings)
{
    // Out-of-range positions are handled per function: string_copy reads 0 as 1, string_delete
    // returns the text unchanged, and string_insert clamps to either end. With the largest int as
    // count, position plus count no longer fits an int, yet the rest must still be deleted.
    // Repeating eight bytes that often would need over 17 billion bytes and gives an empty string.
    // Replacement runs left to right and never rescans its output, so "aaa" with "aa" to "b" is
    // "ba". The letter and digit filters keep ASCII only.
    ExpectTexts({
        {"string_copy(hello,0,2)", F_StringCopy, {Str("hello"), Real(0), Real(2)}, "he"},
        {"string_copy(hello,4,10)", F_StringCopy, {Str("hello"), Real(4), Real(10)}, "lo"},
        {"string_copy(hello,9,2)", F_StringCopy, {Str("hello"), Real(9), Real(2)}, ""},
        {"string_copy(hello,2,-1)", F_StringCopy, {Str("hello"), Real(2), Real(-1)}, ""},
        {"string_copy(cafe,3,2)", F_StringCopy, {Str(kCafe), Real(3), Real(2)}, "f\xC3\xA9"},
        {"string_delete(abcdef,2,3)", F_StringDelete, {Str("abcdef"), Real(2), Real(3)}, "aef"},
        {"string_delete(abc,0,1)", F_StringDelete, {Str("abc"), Real(0), Real(1)}, "abc"},
        {"string_delete(abc,4,1)", F_StringDelete, {Str("abc"), Real(4), Real(1)}, "abc"},
        {"string_delete(abc,2,0)", F_StringDelete, {Str("abc"), Real(2), Real(0)}, "abc"},
        {"string_delete(abc,2,99)", F_StringDelete, {Str("abc"), Real(2), Real(99)}, "a"},
        {"string_delete(int max count)", F_StringDelete, {Str("abc"), Real(3), Real(2147483647.0)}, "ab"},
        {"string_delete(cafe!,3,1)", F_StringDelete, {Str("caf\xC3\xA9!"), Real(3), Real(1)}, "ca\xC3\xA9!"},
        {"string_insert(X,abc,1)", F_StringInsert, {Str("X"), Str("abc"), Real(1)}, "Xabc"},
        {"string_insert(X,abc,99)", F_StringInsert, {Str("X"), Str("abc"), Real(99)}, "abcX"},
        {"string_insert(X,abc,-5)", F_StringInsert, {Str("X"), Str("abc"), Real(-5)}, "Xabc"},
        {"string_insert(X,cafe,4)", F_StringInsert, {Str("X"), Str(kCafe), Real(4)}, "cafX\xC3\xA9"},
        {"string_insert(missing,abc,2)", F_StringInsert, {NullString(), Str("abc"), Real(2)}, "abc"},
        // Re-encoding a cut-short sequence writes more bytes than it read: the
        // block must grow with it.
        {"string_insert(re-encoded)", F_StringInsert, {Str("X"), Str("\xE2"), Real(1)}, "X\xE2\x80\x80"},
        {"string_repeat(ab,3)", F_StringRepeat, {Str("ab"), Real(3)}, "ababab"},
        {"string_repeat(ab,0)", F_StringRepeat, {Str("ab"), Real(0)}, ""},
        {"string_repeat(ab,-2)", F_StringRepeat, {Str("ab"), Real(-2)}, ""},
        {"string_repeat(too long)", F_StringRepeat, {Str("abcdefgh"), Real(2147483647.0)}, ""},
        {"string_letters", F_StringLetters, {Str("a1-B2 c\xC3\xA9Z")}, "aBcZ"},
        {"string_digits", F_StringDigits, {Str("a1-B2 c\xC3\xA9" "9")}, "129"},
        {"string_lettersdigits", F_StringLettersDigits, {Str("a1-B2 _z!")}, "a1B2z"},
        {"string_replace", F_StringReplace, {Str("one two one"), Str("one"), Str("1")}, "1 two one"},
        {"string_replace_all", F_StringReplaceAll, {Str("one two one"), Str("one"), Str("1")}, "1 two 1"},
        {"string_replace_all(aaa,aa,b)", F_StringReplaceAll, {Str("aaa"), Str("aa"), Str("b")}, "ba"},
        {"string_replace_all(to longer)", F_StringReplaceAll, {Str("a.b.c"), Str("."), Str("...")}, "a...b...c"},
        {"string_replace_all(none)", F_StringReplaceAll, {Str("abc"), Str("x"), Str("y")}, "abc"},
        {"string_replace_all(empty find)", F_StringReplaceAll, {Str("abc"), Str(""), Str("y")}, "abc"},
        {"string_replace_all(to empty)", F_StringReplaceAll, {Str("banana"), Str("an"), Str("")}, "ba"},
        {"string_replace(code points)", F_StringReplace, {Str(kCafe), Str("\xC3\xA9"), Str("e")}, "cafe"},
        {"string_replace(missing text)", F_StringReplace, {NullString(), Str("a"), Str("b")}, ""},
    });
}

TEST(FunctionString, SetByteAt)
{
    // Positions here count bytes from 1. Writing a zero byte shortens the string: "abc" with 0 at
    // position 2 must become "a" with a length of 1, which ExpectTexts also checks. Values are cut
    // to their low byte, so 0x158 stores 0x58, "X".
    ExpectTexts({
        {"string_set_byte_at(abc,2,0)", F_StringSetByteAt, {Str("abc"), Real(2), Real(0)}, "a"},
        {"string_set_byte_at(abc,3,0x158)", F_StringSetByteAt, {Str("abc"), Real(3), Real(0x158)}, "abX"},
    });
    // Valid positions in "abc" are 1 to 3, so these are the first one past the end, the one just
    // before the start, and a negative one.
    const struct {
        int index;
    } outside[] = {{4}, {0}, {-1}};
    for (auto c : outside) {
        // The capture has to exist before the call, because BuiltinCall runs the builtin while it
        // is being constructed.
        ErrorCapture capture;
        BuiltinCall call(F_StringSetByteAt, {Str("abc"), Real(c.index), Real(65)});
        EXPECT_EQ(call.Text(), "abc") << c.index;
        // The message is read through Error_GetLastMessage, while the capture has to stay empty: a
        // bad position leaves the text unchanged and records a message without raising an error.
        // ASSERT comes first because the next line needs a non-null string.
        ASSERT_NE(Error_GetLastMessage(), nullptr) << c.index;
        EXPECT_STREQ(Error_GetLastMessage(), "string_set_byte_at : index beyond end of string");
        EXPECT_TRUE(capture.errors().empty()) << "reported, not fatal";
    }
}

TEST(FunctionString, CaseMappingLeavesTheLocaleAlone)
{
    // A null second argument only queries the locale. The name is copied into a std::string
    // because a later setlocale call may overwrite the storage it returns.
    std::string before = setlocale(LC_ALL, nullptr);
    // Mapping goes beyond ASCII to accented Latin, Greek and Cyrillic. The sharp s stays as it is,
    // since its usual capital form is two letters. Some literals are split in two because a
    // following "e" or "E" would otherwise be read as part of the hex escape.
    ExpectTexts({
        {"string_upper(ascii)", F_StringUpper, {Str("Hello, World 42")}, "HELLO, WORLD 42"},
        {"string_lower(ascii)", F_StringLower, {Str("Hello, World 42")}, "hello, world 42"},
        {"string_upper(latin)", F_StringUpper, {Str("stra\xC3\x9F" "e \xC3\xA9t\xC3\xA9")}, "STRA\xC3\x9F" "E \xC3\x89T\xC3\x89"},
        {"string_lower(greek)", F_StringLower, {Str("\xCE\xA3\xCE\x9F\xCE\xA6")}, "\xCF\x83\xCE\xBF\xCF\x86"},
        {"string_upper(cyrillic)", F_StringUpper, {Str("\xD0\xB4\xD0\xB0")}, "\xD0\x94\xD0\x90"},
        {"string_lower(missing)", F_StringLower, {NullString()}, ""},
    });
    // Compares the state after the calls, so a builtin that switched the locale and did not
    // restore it fails here.
    EXPECT_EQ(std::string(setlocale(LC_ALL, nullptr)), before);
}

TEST(FunctionString, Format)
{
    // The field width is total plus decimals, and the point takes up one place of it: 4 and 2 give
    // six characters, "  3.14". A negative total left-aligns. The width is a minimum, so 1234.5
    // with total 0 is printed whole. The tie -2.5 rounds to the even -2, and a string argument is
    // returned without formatting.
    ExpectTexts({
        {"string_format(3.14159,4,2)", F_StringFormat, {Real(3.14159), Real(4), Real(2)}, "  3.14"},
        {"string_format(-2.5,1,0)", F_StringFormat, {Real(-2.5), Real(1), Real(0)}, "-2"},
        {"string_format(1234.5,0,1)", F_StringFormat, {Real(1234.5), Real(0), Real(1)}, "1234.5"},
        {"string_format(7,-4,0) left-aligns", F_StringFormat, {Real(7), Real(-4), Real(0)}, "7   "},
        {"string_format(string)", F_StringFormat, {Str("as is"), Real(10), Real(3)}, "as is"},
    });
    // A width far past any fixed buffer: the text is sized to the result.
    BuiltinCall wide(F_StringFormat, {Real(1), Real(600), Real(2)});
    std::string text = wide.Text();
    // 600 plus 2 decimals makes 602 characters. This is an ASSERT because substr below throws if
    // the text is shorter than 598.
    ASSERT_EQ(text.size(), 602u);
    EXPECT_EQ(text.substr(598), "1.00");
    EXPECT_EQ(text.find_first_not_of(' '), 598u);

    BuiltinCall precise(F_StringFormat, {Real(1e300), Real(0), Real(300)});
    // 1e300 has 301 digits before the point, followed by the point itself and 300 decimals.
    EXPECT_EQ(precise.Text().size(), 301u + 1 + 300);

    // Widths and decimals past the bound print at the bound.
    const struct {
        double total, decimals;
        // Total and decimals are each limited to 65535. The third row is longer than that because
        // the digit 1 and the point stand in front of 65535 decimals, giving 65537.
        size_t length;
        const char* tail;
    } bounded[] = {
        {2147483647.0, 0, 65535, " 1"},
        {-2147483647.0, 0, 65535, "  "},
        {0, 2147483647.0, 65537, "00"},
    };
    for (const auto& b : bounded) {
        BuiltinCall call(F_StringFormat, {Real(1), Real(b.total), Real(b.decimals)});
        std::string out = call.Text();
        EXPECT_EQ(out.size(), b.length) << b.total << "," << b.decimals;
        // The last two characters show the alignment: a right-aligned number ends in " 1", a
        // left-aligned one in spaces, and the long fraction in zeros.
        EXPECT_EQ(out.substr(out.size() - 2), b.tail);
    }
}

}  // namespace
