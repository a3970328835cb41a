#include "vm/JS_Conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/ValueTestSupport.h"

namespace {

double StringNumber(const char* text)
{
    RValue value = Str(text);
    RValue out = Real(-123.0);
    EXPECT_EQ(JS_ToNumber(&out, &value), 0);
    EXPECT_EQ(RValue_Kind(&out), KIND_REAL);
    RValue_Release(&value);
    return out.val;
}

TEST(JS_ToNumber, StringGrammar)
{
    struct Case {
        const char* text;
        double expected;  // NAN: expect NaN
    } cases[] = {
        {" 12 ", 12},
        {"", 0},
        {" \t\r\n", 0},
        {"0x1A", 26},
        {"0X1a  ", 26},
        {"0x", NAN},
        {"0xg", NAN},
        {"0xFFFFFFFF", -1},
        {"0x100000001", 1},  // more than eight digits wrap
        {"0x7FFFFFFF", 2147483647},
        {"+Infinity", INFINITY},
        {"-Infinity", -INFINITY},
        {"Infinity", INFINITY},
        {"+infinity", INFINITY},  // strtod's own form after a sign
        {"infinity", NAN},
        {"1e3", 1000},
        {"-2.5e-1", -0.25},
        {".5", 0.5},
        {"+", NAN},
        {"12abc", NAN},
        {"1 2", NAN},
        {"abc", NAN},
        {"-0x10", -16},  // hexadecimal through strtod after a sign
        {"\xC2\xA0\xE2\x80\xA8", 0},            // U+00A0 and U+2028 only
        {"\xE3\x80\x80" "7\xE2\x80\x89", 7},    // ideographic space and thin space (Zs)
        {"\xEF\xBB\xBF" "5", 5},                // U+FEFF is a format character (Cf)
        {"\xC2\x85" "5", NAN},                  // U+0085 is not above U+00A0
    };
    for (const Case& c : cases) {
        double result = StringNumber(c.text);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(result)) << '"' << c.text << "\" gave " << result;
        } else {
            EXPECT_EQ(result, c.expected) << '"' << c.text << '"';
        }
    }
}

TEST(JS_ToNumber, OtherKinds)
{
    RValue out = Real(0);
    RValue undefined = Undefined();
    EXPECT_EQ(JS_ToNumber(&out, &undefined), 0);
    uint64_t bits;
    memcpy(&bits, &out.val, sizeof bits);
    EXPECT_EQ(bits, 0x7FFFFFFFFFFFFFFFull);

    RValue null = OfKind(KIND_NULL, 0);
    JS_ToNumber(&out, &null);
    EXPECT_EQ(out.val, 0.0);

    RValue int32 = OfKind(KIND_INT32, (uint32_t)-9);
    JS_ToNumber(&out, &int32);
    EXPECT_EQ(out.val, -9.0);

    RValue nullText = OfKind(KIND_STRING, 0);
    JS_ToNumber(&out, &nullText);
    EXPECT_EQ(out.val, 0.0);

    // Kinds without a number leave out as it was.
    RValue array = ArrayOf({{1}});
    out = Real(42);
    EXPECT_EQ(JS_ToNumber(&out, &array), 0);
    EXPECT_EQ(out.val, 42.0);
    RValue_Release(&array);
}

TEST(JS_ToNumber, ReplacesAStringHeldByOut)
{
    RValue out = Str("held");
    RValue value = Str("3");
    JS_ToNumber(&out, &value);
    EXPECT_EQ(RValue_Kind(&out), KIND_REAL);
    EXPECT_EQ(out.val, 3.0);
    RValue_Release(&value);
}

}  // namespace
