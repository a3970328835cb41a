/*
 * Checks the script conversions to number, text, 32-bit integer, boolean and object, and the
 * comparisons built on them. The first tests use plain values and need no object model. The later
 * ones run on the JSTest fixture, because objects convert by calling their own valueOf and
 * toString. Most of the conversions return a status, 0 for success and 1 for failure, and write
 * the answer through an out parameter. The tests therefore preload out with a value that cannot be
 * the right answer, to show whether it was written.
 */
#include "vm/JS_Conversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "JSTestSupport.h"
#include "core/ValueTestSupport.h"
#include "vm/JS_String.h"
#include "core/RValue_Convert.h"

namespace {

// Converts one text and returns the number. The preloaded -123 is no expected result in the table,
// so a conversion that reports success without writing is caught.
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
    // A hexadecimal text without a sign is gathered in 32 bits and read as signed: 0xFFFFFFFF
    // gives -1, and 0x100000001 keeps only its low 32 bits, giving 1. With a sign in front strtod
    // does the work, so "-0x10" gives -16. Empty or blank text is 0, while a prefix or sign with
    // no digits after it is NaN.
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
        // NaN never compares equal, so these rows need their own test.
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
    // The bits are copied out because undefined must give this exact NaN pattern, and a test for
    // NaN alone would accept others.
    uint64_t bits;
    memcpy(&bits, &out.val, sizeof bits);
    EXPECT_EQ(bits, 0x7FFFFFFFFFFFFFFFull);

    RValue null = OfKind(KIND_NULL, 0);
    JS_ToNumber(&out, &null);
    EXPECT_EQ(out.val, 0.0);

    // The payload is the unsigned 32-bit form of -9, 0xFFFFFFF7. The result is -9 only if it is
    // read back as a signed 32-bit number and not as 4294967287.
    RValue int32 = OfKind(KIND_INT32, (uint32_t)-9);
    JS_ToNumber(&out, &int32);
    EXPECT_EQ(out.val, -9.0);

    // A string value may have no record at all; it converts like empty text.
    RValue nullText = OfKind(KIND_STRING, 0);
    JS_ToNumber(&out, &nullText);
    EXPECT_EQ(out.val, 0.0);

    // Kinds without a number leave out as it was.
    RValue array = ArrayOf({{1}});
    out = Real(42);
    // The status is still 0 although nothing was written, so a caller cannot learn from it that
    // the kind has no number. It has to preload out itself.
    EXPECT_EQ(JS_ToNumber(&out, &array), 0);
    EXPECT_EQ(out.val, 42.0);
    RValue_Release(&array);
}

TEST(JS_ToNumber, ReplacesAStringHeldByOut)
{
    // Here out owns a string when the call begins, so the conversion has to replace a live value
    // and not just fill a blank one. Afterwards out is a plain real, which needs no release.
    RValue out = Str("held");
    RValue value = Str("3");
    JS_ToNumber(&out, &value);
    EXPECT_EQ(RValue_Kind(&out), KIND_REAL);
    EXPECT_EQ(out.val, 3.0);
    RValue_Release(&value);
}


using jstest::JSTest;
using jstest::KindValue;
using jstest::ObjectValue;
using jstest::RealValue;
using jstest::StringValue;
using jstest::TextOf;
using jstest::UnsetValue;

// Requires success, copies the text and drops the reference the conversion handed out.
std::string ToText(const RValue& value)
{
    RValue out = UnsetValue();
    EXPECT_EQ(JS_ToString(&out, &value), 0);
    std::string text = TextOf(out);
    RValue_Release(&out);
    return text;
}

TEST(JS_ToString, TextOfPrimitiveKinds)
{
    struct Case {
        RValue value;
        const char* text;
    } cases[] = {
        {RealValue(NAN), "NaN"},
        {RealValue(-NAN), "NaN"},
        {RealValue(INFINITY), "Infinity"},
        {RealValue(-INFINITY), "-Infinity"},
        {RealValue(-0.0), "0"},
        {RealValue(0.5), "0.5"},
        {RealValue(1e21), "1e+21"},
        {KindValue(KIND_INT32, 5), "5"},
        {KindValue(KIND_INT64, -1234567890123LL), "-1234567890123"},
        {KindValue(KIND_UNDEFINED), "undefined"},
        {KindValue(KIND_NULL), "null"},
        {RealValue(1) /* patched below */, "true"},
        {KindValue(KIND_BOOL), "false"},
        {KindValue(KIND_PTR, 1), "[[unknown]]"},
        {KindValue(KIND_UNSET), "[[unknown]]"},
    };
    // Turns the RealValue(1) row into a boolean that keeps its val of 1.0, which reads as "true".
    // The index is fixed, so a row inserted above it has to move this number too.
    cases[11].value.kind = KIND_BOOL;
    for (const Case& c : cases) EXPECT_EQ(ToText(c.value), c.text) << c.text;

    RValue array = ArrayOf({{1}});
    // An array is no error here: it converts with status 0 to the same placeholder text as the
    // other kinds without a text form.
    EXPECT_EQ(ToText(array), "[[unknown]]");
    RValue_Release(&array);
}

TEST(JS_ToString, StringComesBackAsTheSameRecord)
{
    RValue text = StringValue("abc");
    RValue out = UnsetValue();
    EXPECT_EQ(JS_ToString(&out, &text), 0);
    EXPECT_EQ(out.pRefString, text.pRefString);
    // The text is shared, not copied: one reference belongs to text and one to out, and both are
    // released below.
    EXPECT_EQ(text.pRefString->refCount, 2);
    RValue_Release(&out);
    RValue_Release(&text);
}

TEST(JS_ToInt32, WrapsAndTruncates)
{
    // 4294967301 is 2^32 + 5, so both results are 5. 2147483648 is 2^31, which wraps to the
    // negative limit when signed and stays as it is when unsigned. -1.5 is first cut to -1, whose
    // unsigned form is 4294967295. NaN and infinity give 0.
    struct Case {
        double value;
        double int32;
        double uint32;
    } cases[] = {
        {4294967301.0, 5, 5},
        {2147483648.0, -2147483648.0, 2147483648.0},
        {-1.5, -1, 4294967295.0},
        {-2147483649.0, 2147483647.0, 2147483647.0},
        {NAN, 0, 0},
        {INFINITY, 0, 0},
        {-0.0, 0, 0},
        {1e300, 0, 4294967295.0},  // the unsigned path saturates at the 64-bit limit first
    };
    for (const Case& c : cases) {
        RValue value = RealValue(c.value);
        // 99 is in no row, so an unwritten result shows.
        RValue out = RealValue(99);
        EXPECT_EQ(JS_ToInt32(&out, &value), 0);
        EXPECT_EQ(out.val, c.int32) << c.value;
        EXPECT_EQ(JS_ToUint32(&out, &value), 0);
        EXPECT_EQ(out.val, c.uint32) << c.value;
    }
}

TEST(JS_ToBoolean, ByKind)
{
    RValue empty = StringValue("");
    RValue zero = StringValue("0");
    RValue truth = KindValue(KIND_BOOL);
    // A boolean keeps its truth as a double in val, so it is set there and not through the integer
    // payload.
    truth.val = 1.0;
    // Text is judged by length and not by content, so "0" is true and "" is false. A string
    // without a record is false, while a value of object kind is true even with a null pointer.
    struct Case {
        RValue value;
        bool expected;
    } cases[] = {
        {KindValue(KIND_INT32, 0), false}, {KindValue(KIND_INT32, 2), true}, {RealValue(NAN), false},
        {RealValue(-0.5), true},           {empty, false},                   {zero, true},
        {KindValue(KIND_STRING, 0), false}, {KindValue(KIND_UNDEFINED), false}, {KindValue(KIND_NULL), false},
        {ObjectValue(nullptr), true},      {truth, true},                    {KindValue(KIND_BOOL), false},
    };
    for (const Case& c : cases) EXPECT_EQ(JS_ToBoolean(&c.value), c.expected) << RValue_Kind(&c.value);
    RValue_Release(&empty);
    RValue_Release(&zero);
}

TEST(JS_StrictEquals, ByKind)
{
    RValue a = StringValue("x");
    RValue b = StringValue("x");
    RValue c = StringValue("y");
    // Numeric kinds compare by value across kinds, so an int32 5 equals a real 5. The strings a
    // and b are made separately and still match by their text. Iterators and pointers are unequal
    // even with identical payloads.
    struct Case {
        RValue x, y;
        bool expected;
    } cases[] = {
        {RealValue(0.0), RealValue(-0.0), true},
        {RealValue(NAN), RealValue(NAN), false},
        {KindValue(KIND_INT32, 5), KindValue(KIND_INT32, 5), true},
        {KindValue(KIND_INT32, 5), RealValue(5), true},
        {KindValue(KIND_INT64, 7), KindValue(KIND_INT32, 7), true},
        {a, b, true},
        {a, c, false},
        {KindValue(KIND_NULL), KindValue(KIND_UNDEFINED), false},
        {KindValue(KIND_UNDEFINED), KindValue(KIND_UNDEFINED), true},
        {KindValue(KIND_ITERATOR, 1), KindValue(KIND_ITERATOR, 1), false},
        {KindValue(KIND_PTR, 1), KindValue(KIND_PTR, 1), false},
    };
    for (const Case& t : cases) EXPECT_EQ(JS_StrictEquals(&t.x, &t.y), t.expected) << RValue_Kind(&t.x);
    RValue_Release(&a);
    RValue_Release(&b);
    RValue_Release(&c);
}

TEST(JS_Equals, PrimitiveRules)
{
    RValue one = StringValue("1");
    RValue truth = KindValue(KIND_BOOL);
    truth.val = 1.0;
    // Strings and booleans are compared with a number by value, so "1" and true both equal 1. Null
    // equals undefined but not 0.
    struct Case {
        RValue x, y;
        double expected;
    } cases[] = {
        {KindValue(KIND_NULL), KindValue(KIND_UNDEFINED), 1},
        {KindValue(KIND_UNDEFINED), KindValue(KIND_NULL), 1},
        {one, RealValue(1), 1},
        {RealValue(1), one, 1},
        {truth, RealValue(1), 1},
        {RealValue(2), truth, 0},
        {KindValue(KIND_INT32, 5), KindValue(KIND_INT32, 5), 1},
        {KindValue(KIND_INT32, 5), RealValue(5), 1},
        {KindValue(KIND_INT32, 5), one, 0},
        {KindValue(KIND_NULL), RealValue(0), 0},
        {RealValue(NAN), RealValue(NAN), 0},
    };
    for (const Case& c : cases) {
        double out = -1;
        // The 0 is the status; the answer is the 1 or 0 written to out.
        EXPECT_EQ(JS_Equals(&out, &c.x, &c.y), 0);
        EXPECT_EQ(out, c.expected) << RValue_Kind(&c.x) << " == " << RValue_Kind(&c.y);
    }
    RValue_Release(&one);
}

TEST(JS_LessThan, StringsAndNumbers)
{
    // Text is ordered character by character: "B" comes before "a", and a text that is the
    // beginning of another is the smaller one. If a number is NaN the result is undefined and not
    // false, which is why each row also names the expected kind.
    struct Case {
        const char* x;  // null: use the numbers
        const char* y;
        double nx, ny;
        uint32_t kind;
        double expected;
    } cases[] = {
        {"abc", "abd", 0, 0, KIND_REAL, 1},
        {"ab", "abc", 0, 0, KIND_REAL, 1},
        {"abc", "ab", 0, 0, KIND_REAL, 0},
        {"abc", "abc", 0, 0, KIND_REAL, 0},
        {"\xC3\xA9", "z", 0, 0, KIND_REAL, 0},  // é (U+00E9) after z
        {"B", "a", 0, 0, KIND_REAL, 1},
        {nullptr, nullptr, 1, NAN, KIND_UNDEFINED, 0},
        {nullptr, nullptr, -INFINITY, -1e308, KIND_REAL, 1},
        {nullptr, nullptr, 0.0, -0.0, KIND_REAL, 0},
        {nullptr, nullptr, 1, 2, KIND_REAL, 1},
    };
    for (const Case& c : cases) {
        RValue x = c.x ? StringValue(c.x) : RealValue(c.nx);
        RValue y = c.y ? StringValue(c.y) : RealValue(c.ny);
        RValue out = UnsetValue();
        EXPECT_EQ(JS_LessThan(&out, &x, &y, true), 0);
        EXPECT_EQ(RValue_Kind(&out), c.kind);
        // The number is read only when a real is expected, since an undefined result carries no
        // answer in val.
        if (c.kind == KIND_REAL) EXPECT_EQ(out.val, c.expected) << (c.x ? c.x : "") << " < " << (c.y ? c.y : "");
        RValue_Release(&x);
        RValue_Release(&y);
    }
}

class JS_ConversionObjects : public JSTest {};

void AnswerFortyTwo(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(result, 42); }
void AnswerText(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_SetString(result, "text"); }
// Returns the object it was called on, which arrives typed as an instance pointer and is cast
// back. This gives the tests a method whose answer is not a primitive.
void AnswerSelf(RValue* result, CInstance* self, CInstance*, int, RValue*)
{
    // The fields are overwritten directly, so whatever result held has to be released first.
    RValue_Release(result);
    result->kind = KIND_OBJECT;
    result->pObj = reinterpret_cast<TNObjectBase*>(self);
}

TEST_F(JS_ConversionObjects, ObjectsConvertThroughTheirMethodsInHintOrder)
{
    TNObjectBase* object = NewObject();
    TNObjectBase_AddObject(object, "valueOf", NativeFunction(AnswerFortyTwo), 6);
    TNObjectBase_AddObject(object, "toString", NativeFunction(AnswerText), 6);
    RValue value = ObjectValue(object);

    RValue out = UnsetValue();
    // A conversion to number asks valueOf first and gets 42; the conversion to text below asks
    // toString first and gets "text".
    EXPECT_EQ(JS_ToNumber(&out, &value), 0);
    EXPECT_EQ(out.val, 42.0);
    EXPECT_EQ(ToText(value), "text");

    // A method answering an object is passed over for the next one.
    TNObjectBase_AddObject(object, "valueOf", NativeFunction(AnswerSelf), 6);
    EXPECT_EQ(JS_ToNumber(&out, &value), 0);
    EXPECT_TRUE(std::isnan(out.val));  // "text" read as a number

    double equal = -1;
    RValue text = StringValue("text");
    // The object's valueOf still answers an object, so the comparison also falls back to toString,
    // and "text" is compared with "text".
    EXPECT_EQ(JS_Equals(&equal, &text, &value), 0);
    EXPECT_EQ(equal, 1.0);
    RValue_Release(&text);
}

TEST_F(JS_ConversionObjects, ObjectsWithoutMethodsFail)
{
    TNObjectBase* bare = JS_AllocObject();  // no hooks at all: every read is unset
    RValue value = ObjectValue(bare);
    RValue out = RealValue(7);
    EXPECT_EQ(JS_ToNumber(&out, &value), 1);
    // A failed conversion leaves out as it was, so a caller that ignores the status would go on
    // with the old value.
    EXPECT_EQ(out.val, 7.0);
    out = UnsetValue();
    EXPECT_EQ(JS_ToString(&out, &value), 1);
    EXPECT_TRUE(JS_IsUnset(&out));

    // The comparisons throw their TypeError; no handler exists, so it is reported.
    RValue one = RealValue(1);
    EXPECT_EQ(JS_LessThan(&out, &one, &value, true), 1);
    EXPECT_EQ(ThrownMessage(), "Comparison failed to convert left argument to primitive value.");
    double equal = -1;
    EXPECT_EQ(JS_Equals(&equal, &value, &one), 1);
    EXPECT_EQ(ThrownMessage(), "Failed to convert left-hand-side of == to a primitive.");
    ASSERT_NE(Error_GetLastText(), nullptr);
    EXPECT_NE(std::string(Error_GetLastText()).find("Unable to find a handler for exception [object Error]"),
              std::string::npos);
}

TEST_F(JS_ConversionObjects, MethodsWithoutRoutinesGiveThePrimitiveOrTheClass)
{
    // In contrast to the bare object above, a NewObject has conversion methods to find, but they
    // hold no routine; the text is then made from the object's class.
    RValue plain = ObjectValue(NewObject());
    EXPECT_EQ(ToText(plain), "[object Object]");

    RValue number = RealValue(2.5);
    RValue wrapper = UnsetValue();
    EXPECT_EQ(F_JS_ToObject(&wrapper, &number), 0);
    // A wrapper takes the same route but holds a primitive, so its text is that of the 2.5 and not
    // a class name.
    EXPECT_EQ(ToText(wrapper), "2.5");
    EXPECT_TRUE(JS_HasClass(wrapper.pObj, "Number"));
    EXPECT_EQ(JS_GetPrototypeObject(wrapper.pObj), NumberPrototype);
}

TEST_F(JS_ConversionObjects, ToObjectMakesWrappers)
{
    RValue out = UnsetValue();
    RValue undefined = KindValue(KIND_UNDEFINED);
    // Undefined has no wrapper: the call fails with 1 and leaves out unset.
    EXPECT_EQ(F_JS_ToObject(&out, &undefined), 1);
    EXPECT_TRUE(JS_IsUnset(&out));

    RValue int32 = KindValue(KIND_INT32, 5);
    EXPECT_EQ(F_JS_ToObject(&out, &int32), 0);
    RValue* primitive = TNObjectBase_FindOwnValue(out.pObj, "[[PrimitiveValue]]");
    ASSERT_NE(primitive, nullptr);
    // The wrapped integer is widened: the primitive is stored as a real 5.
    EXPECT_EQ(RValue_Kind(primitive), KIND_REAL);
    EXPECT_EQ(primitive->val, 5.0);

    RValue truth = KindValue(KIND_BOOL);
    truth.val = 1;
    EXPECT_EQ(F_JS_ToObject(&out, &truth), 0);
    EXPECT_TRUE(JS_HasClass(out.pObj, "Boolean"));
    EXPECT_EQ(TNObjectBase_FindOwnValue(out.pObj, "[[PrimitiveValue]]")->val, 1.0);
    // Slot 0 of the wrapper holds an object whose "constructor" leads back to the wrapper, so the
    // two refer to each other.
    RValue* slot = GetVarRef(out.pObj, 0);
    ASSERT_EQ(RValue_Kind(slot), KIND_OBJECT);
    EXPECT_EQ(slot->flags, 6u);
    EXPECT_EQ(TNObjectBase_FindOwnValue(slot->pObj, "constructor")->pObj, out.pObj);

    RValue text = StringValue("h\xC3\xA9llo");
    EXPECT_EQ(F_JS_ToObject(&out, &text), 0);
    EXPECT_TRUE(JS_HasClass(out.pObj, "String"));
    RValue_Release(&text);
}

TEST_F(JS_ConversionObjects, ObjectFunction)
{
    RValue result = UnsetValue();
    // Without arguments the argument pointer is null, so the count has to be checked before it is
    // read.
    JS_ObjectConstructor(&result, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(RValue_Kind(&result), KIND_OBJECT);
    EXPECT_TRUE(JS_HasClass(result.pObj, "Object"));

    RValue same = UnsetValue();
    JS_ObjectConstructor(&same, nullptr, nullptr, 1, &result);
    // An object argument comes back as the very same object, while the number below is wrapped.
    EXPECT_EQ(same.pObj, result.pObj);

    RValue number = RealValue(3);
    JS_ObjectConstructor(&same, nullptr, nullptr, 1, &number);
    EXPECT_TRUE(JS_HasClass(same.pObj, "Number"));

    RValue null = KindValue(KIND_NULL);
    JS_ObjectConstructor(&same, nullptr, nullptr, 1, &null);
    // Null is treated like a missing argument and gives a fresh plain object.
    EXPECT_NE(same.pObj, result.pObj);
    EXPECT_TRUE(JS_HasClass(same.pObj, "Object"));
}

TEST_F(JS_ConversionObjects, TextFormAppendsCallableToStringOncePerConversion)
{
    TNObjectBase* object = NewObject();
    TNObjectBase_AddObject(object, "toString", NativeFunction(AnswerText), 6);
    // Starts with three reals, which own nothing, so the elements can be overwritten below without
    // releasing them.
    RValue array = ArrayOf({{0, 0, 0}});
    array.pRefArray->rows[0].elements[0] = ObjectValue(object);
    // The same object is stored twice on purpose: its second place in the array stays empty, which
    // gives the two adjacent commas in the expected text.
    array.pRefArray->rows[0].elements[1] = ObjectValue(object);
    array.pRefArray->rows[0].elements[2] = ObjectValue(NewObject());  // toString holds no routine: nothing
    // Smaller than the 16 characters of the result, so the buffer has to grow during the call.
    // That is why cursor, buffer and capacity are all passed by address.
    int capacity = 8;
    char* buffer = (char*)MEMORY_ALLOC(capacity);
    buffer[0] = 0;
    char* cursor = buffer;
    RValue_AppendText(&cursor, &buffer, &capacity, &array);
    EXPECT_STREQ(buffer, "{ { text,, },  }");
    // Set from buffer again, because growing may have moved the block. The text is cut to empty
    // too, so the second run starts clean and must expand the object anew.
    cursor = buffer;
    buffer[0] = 0;
    RValue_AppendText(&cursor, &buffer, &capacity, &array);  // a new conversion expands it again
    EXPECT_STREQ(buffer, "{ { text,, },  }");
    MEMORY_FREE(buffer);
    RValue_Release(&array);
}

}  // namespace
