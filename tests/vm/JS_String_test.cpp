/*
 * Checks how the JS string support turns UTF-8 text into UTF-16 code units and back. The
 * free-standing tests feed units or text straight to the conversion functions, while the fixture
 * builds String objects and reads their properties by name. Length, index names and charAt all
 * count units rather than bytes or characters, so a character above U+FFFF takes two positions.
 * Results come back through an RValue that starts unset, and the text is copied out before that
 * value is released.
 */
#include "vm/JS_String.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "JSTestSupport.h"
#include "vm/JS_Conversion.h"

namespace {

using jstest::JSTest;
using jstest::RealValue;
using jstest::StringValue;
using jstest::TextOf;
using jstest::UnsetValue;

// Passes each unit as one real argument, so an empty vector calls the function with a count of 0.
// The text is copied into a std::string before the release, so it outlives the RValue.
std::string FromUnits(std::vector<double> units)
{
    std::vector<RValue> args;
    for (double unit : units) args.push_back(RealValue(unit));
    RValue out = UnsetValue();
    JS_StringFromCharCodes(&out, nullptr, nullptr, (int)args.size(), args.data());
    std::string text = TextOf(out);
    RValue_Release(&out);
    return text;
}

TEST(JS_StringFromCharCodes, CombinesSurrogatesAndStopsAtZero)
{
    // Units are taken modulo 65536, so 0x10041 becomes 0x41, 'A'. A zero unit ends the text, which
    // loses the 67 after it, and NAN counts as zero and ends it too. 0xE000 is the first unit past
    // the surrogate range and is encoded alone.
    struct Case {
        std::vector<double> units;
        const char* text;
    } cases[] = {
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{65, 0x10041}, "AA"},
        {{0}, ""},
        {{66, 0, 67}, "B"},
        {{0xE000}, "\xEE\x80\x80"},
        {{0xD83D}, "\xED\xA0\xBD"},               // a lone high surrogate as the last unit
        {{0xDE00, 65}, "\xED\xB8\x80" "A"},       // a low surrogate without a high one
        {{0xD83D, 65}, "A"},                      // a high surrogate before a non-surrogate is dropped
        {{NAN, 65}, ""},
        {{-1, 65.9}, "\xEF\xBF\xBF" "A"},         // -1 modulo 65536, 65.9 truncated
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FromUnits(c.units), c.text);
}

TEST(JS_StringCodeUnitAt, WalksUnits)
{
    // The literal is split because "\x80b" would be read as one longer hex escape.
    const char* text = "a\xF0\x9F\x98\x80" "b";  // a U+1F600 b
    // Index 4 is the end of the text and index 5 lies beyond it; both answer 0.
    uint16_t expected[] = {'a', 0xD83D, 0xDE00, 'b', 0, 0};
    for (int i = 0; i < 6; i++) EXPECT_EQ(JS_StringCodeUnitAt(text, i), expected[i]) << i;
    EXPECT_EQ(JS_StringCodeUnitAt(text, -1), 0);
    EXPECT_EQ(JS_StringCodeUnitAt(nullptr, 0), 0);
}

TEST(C_UTF16String, CountsAndEncodesUnits)
{
    // Seven bytes give four units: one for h, one for the two-byte 0xE9 and a surrogate pair for
    // the four-byte character.
    C_UTF16String units("h\xC3\xA9\xF0\x9F\x98\x80");
    ASSERT_EQ(units.count, 4);
    EXPECT_EQ(units.units[0], 'h');
    EXPECT_EQ(units.units[1], 0xE9);
    EXPECT_EQ(units.units[2], 0xD83D);
    EXPECT_EQ(units.units[3], 0xDE00);
    C_UTF16String empty("");
    EXPECT_EQ(empty.count, 0);
}

class JS_StringObjects : public JSTest {
protected:
    // The argument is released before the object is used, so later reads depend on what the object
    // itself keeps.
    TNObjectBase* Make(const char* text)
    {
        RValue argument = StringValue(text);
        RValue result = UnsetValue();
        EXPECT_EQ(JS_NewStringObject(&result, nullptr, nullptr, 1, &argument), 0);
        RValue_Release(&argument);
        return result.pObj;
    }

    // Tells apart a name that is no index, which leaves the value unset, from an index past the
    // end, which answers undefined.
    std::string Read(TNObjectBase* object, const char* name)
    {
        RValue out = UnsetValue();
        JS_StringGetOwnProperty(object, &out, name);
        std::string text = JS_IsUnset(&out) ? "<unset>"
                           : RValue_Kind(&out) == KIND_UNDEFINED ? "<undefined>"
                                                                  : TextOf(out);
        RValue_Release(&out);
        return text;
    }
};

TEST_F(JS_StringObjects, IndexNamesAnswerOneUnitStrings)
{
    TNObjectBase* object = Make("h\xC3\xA9llo");
    EXPECT_EQ(TNObjectBase_FindOwnValue(object, "length")->val, 5.0);
    for (const char* name : {"0", "1", "2", "3", "4"}) {
        RValue* index = TNObjectBase_FindOwnValue(object, name);
        ASSERT_NE(index, nullptr) << name;
        EXPECT_EQ(index->flags, 7u);
    }
    // "01" and "-1" are not index names and stay unset, while "7" is a proper index beyond the
    // five units.
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"1", "\xC3\xA9"}, {"0", "h"}, {"4", "o"}, {"01", "<unset>"}, {"-1", "<unset>"},
        {"7", "<undefined>"}, {"x", "<unset>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Read(object, c.name), c.text) << c.name;

    RValue value = UnsetValue();
    JS_StringGetOwnProperty(object, &value, "1");
    EXPECT_EQ(value.flags, PROP_ENUMERABLE);
    RValue_Release(&value);
    EXPECT_EQ(Read(object, "length"), "<kind 0>");  // the own real, not an index
}

TEST_F(JS_StringObjects, UnitsAboveTheBasicPlaneCountTwice)
{
    // Each half of the pair is read as a lone surrogate and encoded in three bytes, so 0xD83D
    // gives ED A0 BD.
    TNObjectBase* object = Make("\xF0\x9F\x98\x80");
    EXPECT_EQ(TNObjectBase_FindOwnValue(object, "length")->val, 2.0);
    EXPECT_EQ(Read(object, "0"), "\xED\xA0\xBD");
    EXPECT_EQ(Read(object, "1"), "\xED\xB8\x80");
}

TEST_F(JS_StringObjects, WithoutArgumentTheTextIsEmpty)
{
    RValue result = UnsetValue();
    EXPECT_EQ(JS_NewStringObject(&result, nullptr, nullptr, 0, nullptr), 0);
    EXPECT_EQ(TNObjectBase_FindOwnValue(result.pObj, "length")->val, 0.0);
    EXPECT_EQ(TextOf(*TNObjectBase_FindOwnValue(result.pObj, "[[PrimitiveValue]]")), "");
    RValue* units = TNObjectBase_FindOwnValue(result.pObj, "[[PrimitiveValue_UTF16]]");
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->flags, RVALUE_FLAG_OWNED);
    EXPECT_EQ(JS_GetPrototypeObject(result.pObj), StringPrototype);
}

TEST_F(JS_StringObjects, CharAtReadsTheObjectsText)
{
    TNObjectBase* object = Make("abc");
    // The index is truncated, so 2.9 reads unit 2, and NAN counts as 0. The length itself, 3, and
    // negative indexes give empty text.
    struct Case {
        double index;
        const char* text;
    } cases[] = {{1, "b"}, {2.9, "c"}, {NAN, "a"}, {3, ""}, {-1, ""}};
    for (const Case& c : cases) {
        RValue index = RealValue(c.index);
        RValue out = UnsetValue();
        JS_StringCharAt(&out, object, &index);
        EXPECT_EQ(TextOf(out), c.text) << c.index;
        RValue_Release(&out);
    }
}

TEST_F(JS_StringObjects, ConversionFailureThrows)
{
    // This object has no conversion to a string; the call then returns 1 instead of 0 and leaves
    // the message to be read as thrown.
    RValue bare = jstest::ObjectValue(JS_AllocObject());
    RValue result = UnsetValue();
    EXPECT_EQ(JS_NewStringObject(&result, nullptr, nullptr, 1, &bare), 1);
    EXPECT_EQ(ThrownMessage(), "Could not convert argument to a string in new String");
}

}  // namespace
