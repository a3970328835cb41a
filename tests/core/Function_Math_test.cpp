/*
 * Calls the math builtins through their function pointers and compares results, mostly without
 * tolerance, because rounding is part of the behaviour under test. Plain numeric cases sit in
 * tables that ExpectRealCases runs, while BuiltinCall serves cases that look at the kind, text or
 * shared strings of a result. Some builtins calculate in double precision and others in single
 * precision, and the tables are split along that line. The random generator and the epsilon are
 * global state, so tests that change them restore or reset them. The last test checks the names,
 * the order and the argument counts under which the family is registered.
 */
#include "core/Function_Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "BuiltinCall.h"
#include "ValueTestSupport.h"
#include "core/Random.h"
#include "vm/Code_Function.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Saves the generator's state when created and puts it back when it goes out of scope. Since the
// destructor does the work, the state also returns when an ASSERT leaves the test early.
struct RandomRestore {
    RandomState saved;
    RandomRestore() { Random_GetState(&saved); }
    ~RandomRestore() { Random_SetState(&saved); }
};

// One call with real arguments and a real result. The first field labels the case in failure
// messages.
struct RealCase {
    const char* what;
    BuiltinFunctionProc function;
    std::vector<double> args;
    double expected;
};

// Calls the builtins directly with the argument count and array. A tolerance of 0 asks for exact
// equality, which still treats -0 and 0 as equal but would fail for a NaN result.
void ExpectRealCases(const RealCase* cases, size_t count, double tolerance)
{
    for (size_t c = 0; c < count; c++) {
        const RealCase& test = cases[c];
        // An empty list is a valid case, as in mean(): the builtin gets a count of 0 and must not
        // read the array.
        std::vector<RValue> args;
        for (double v : test.args) args.push_back(Real(v));
        RValue result = Real(0);
        test.function(&result, nullptr, nullptr, (int)args.size(), args.data());
        EXPECT_EQ(result.kind, (uint32_t)KIND_REAL) << test.what;
        if (tolerance == 0)
            EXPECT_EQ(result.val, test.expected) << test.what;
        else
            EXPECT_NEAR(result.val, test.expected, tolerance) << test.what;
        RValue_Release(&result);
    }
}

TEST(FunctionMath, DoublePrecisionResults)
{
    // Halves round to the even neighbour: 0.5 gives 0, 2.5 gives 2 and 3.5 gives 4. Values beyond
    // the 64-bit integer range, such as 1e300, come back unchanged. An even count gives the upper
    // middle value as median: 5, 1, 4, 2 sorts to 1, 2, 4, 5 and gives 4. In clamp the upper bound
    // has the last word, so clamp(5,10,0) gives 0. NaN counts as negative for sign.
    const RealCase cases[] = {
        {"abs(-3)", F_Abs, {-3}, 3},
        {"round(0.5)", F_Round, {0.5}, 0},
        {"round(1.5)", F_Round, {1.5}, 2},
        {"round(2.5)", F_Round, {2.5}, 2},
        {"round(3.5)", F_Round, {3.5}, 4},
        {"round(-1.5)", F_Round, {-1.5}, -2},
        {"round(-0.5)", F_Round, {-0.5}, 0},
        {"round(2.6)", F_Round, {2.6}, 3},
        {"round(1e300)", F_Round, {1e300}, 1e300},
        {"round(-1e19)", F_Round, {-1e19}, -1e19},
        {"floor(-1.5)", F_Floor, {-1.5}, -2},
        {"ceil(1.2)", F_Ceil, {1.2}, 2},
        {"sign(-0)", F_Sign, {-0.0}, 0},
        {"sign(7)", F_Sign, {7}, 1},
        {"sign(-7)", F_Sign, {-7}, -1},
        {"sign(NaN)", F_Sign, {kNaN}, -1},
        {"frac(-2.25)", F_Frac, {-2.25}, -0.25},
        {"frac(3)", F_Frac, {3}, 0},
        {"sqrt(9)", F_Sqrt, {9}, 3},
        {"sqr(-4)", F_Sqr, {-4}, 16},
        {"exp(0)", F_Exp, {0}, 1},
        {"ln(1)", F_Ln, {1}, 0},
        {"log2(8)", F_Log2, {8}, std::log(8.0) / 0.6931471805599453},
        {"log10(1000)", F_Log10, {1000}, 3},
        {"power(2,10)", F_Power, {2, 10}, 1024},
        {"logn(2,8)", F_LogN, {2, 8}, std::log(8.0) / std::log(2.0)},
        {"degtorad(180)", F_DegToRad, {180}, 3.1415927410125732},
        {"radtodeg(pi)", F_RadToDeg, {3.1415927410125732}, 180},
        {"mean()", F_Mean, {}, 0},
        {"mean(1,2,3,4)", F_Mean, {1, 2, 3, 4}, 2.5},
        {"median()", F_Median, {}, 0},
        {"median(5,1,4,2)", F_Median, {5, 1, 4, 2}, 4},
        {"median(9,3,6)", F_Median, {9, 3, 6}, 6},
        {"median(NaN,1,2)", F_Median, {kNaN, 1, 2}, 2},
        {"clamp(5,10,0)", F_Clamp, {5, 10, 0}, 0},
        {"clamp(-1,0,10)", F_Clamp, {-1, 0, 10}, 0},
        {"clamp(11,0,10)", F_Clamp, {11, 0, 10}, 10},
        {"clamp(5,0,10)", F_Clamp, {5, 0, 10}, 5},
        {"lerp(10,20,0.25)", F_Lerp, {10, 20, 0.25}, 12.5},
        {"dot_product", F_DotProduct, {1, 2, 3, 4}, 11},
        {"dot_product_3d", F_DotProduct3D, {1, 2, 3, 4, 5, 6}, 32},
    };
    // Zero tolerance matters for degtorad(180): the expected 3.1415927410125732 is pi rounded to
    // single precision, which differs from the double value in the eighth digit.
    ExpectRealCases(cases, std::size(cases), 0);
}

TEST(FunctionMath, SinglePrecisionResults)
{
    const double pi = 3.141592653589793;
    // Tiny remainders snap to the whole number: in single precision the sine of pi is not quite 0,
    // yet exactly 0 is expected. Angles are in degrees with y growing downwards, so the direction
    // to (1,1) is 315 and lengthdir_y(10,90) is -10. angle_difference wraps into -180 up to but
    // not including 180: 10 - 350 is -340, and adding 360 gives 20.
    const RealCase exact[] = {
        {"sin(pi) snaps", F_Sin, {pi}, 0},
        {"sin(NaN)", F_Sin, {kNaN}, 0},
        {"sin(inf)", F_Sin, {kInf}, 0},
        {"cos(pi/2) snaps", F_Cos, {pi / 2}, 0},
        {"dcos(90)", F_DCos, {90}, 0},
        {"dsin(180)", F_DSin, {180}, 0},
        {"dsin(90)", F_DSin, {90}, 1},
        {"dtan(0)", F_DTan, {0}, 0},
        {"arctan(0)", F_ArcTan, {0}, 0},
        {"arctan2(0,1)", F_ArcTan2, {0, 1}, 0},
        {"darctan2(1,0)", F_DArcTan2, {1, 0}, 90},
        {"darcsin(1)", F_DArcSin, {1}, 90},
        {"darccos(1)", F_DArcCos, {1}, 0},
        {"arccos(1)", F_ArcCos, {1}, 0},
        {"point_direction(0,0,1,1)", F_PointDirection, {0, 0, 1, 1}, 315},
        {"point_direction(0,0,1,-1)", F_PointDirection, {0, 0, 1, -1}, 45},
        {"point_direction(0,0,0,5)", F_PointDirection, {0, 0, 0, 5}, 270},
        {"point_direction(0,0,0,-5)", F_PointDirection, {0, 0, 0, -5}, 90},
        {"point_direction(0,0,0,0)", F_PointDirection, {0, 0, 0, 0}, 0},
        {"point_direction(0,0,-1,0)", F_PointDirection, {0, 0, -1, 0}, 180},
        {"point_direction(0,0,2,0)", F_PointDirection, {0, 0, 2, 0}, 0},
        {"lengthdir_x(10,90)", F_LengthDirX, {10, 90}, 0},
        {"lengthdir_y(10,90)", F_LengthDirY, {10, 90}, -10},
        {"lengthdir_x(10,180)", F_LengthDirX, {10, 180}, -10},
        {"lengthdir_y(10,270)", F_LengthDirY, {10, 270}, 10},
        {"angle_difference(10,350)", F_AngleDifference, {10, 350}, 20},
        {"angle_difference(350,10)", F_AngleDifference, {350, 10}, -20},
        {"angle_difference(0,180)", F_AngleDifference, {0, 180}, -180},
        {"point_distance", F_PointDistance, {1, 1, 4, 5}, 5},
        {"point_distance_3d", F_PointDistance3D, {0, 0, 0, 2, 3, 6}, 7},
        {"dot_product_normalised(1,0,0,1)", F_DotProductNormalised, {1, 0, 0, 1}, 0},
        {"dot_product_normalised(2,0,3,0)", F_DotProductNormalised, {2, 0, 3, 0}, 1},
        {"dot_product_3d_normalised", F_DotProduct3DNormalised, {0, 0, 2, 0, 0, -5}, -1},
    };
    ExpectRealCases(exact, std::size(exact), 0);

    // Results that are single-precision values widened, not double ones.
    const RealCase widened[] = {
        {"sin(1)", F_Sin, {1}, (double)sinf(1.0f)},
        {"tan(0.5)", F_Tan, {0.5}, (double)tanf(0.5f)},
        {"arcsin(0.5)", F_ArcSin, {0.5}, (double)asinf(0.5f)},
        {"dtan(45)", F_DTan, {45}, (double)tanf(45.0f * 3.1415927f / 180.0f)},
        {"lengthdir_x(3,30)", F_LengthDirX, {3, 30}, (double)(3.0f * cosf(30.0f * 3.1415927f / 180.0f))},
    };
    // A double calculation would differ from these values in the later digits, and zero tolerance
    // makes that visible.
    ExpectRealCases(widened, std::size(widened), 0);
}

// An angle of 0 has cosine 1, so the length itself reaches the snapping step.
TEST(FunctionMath, LengthDirSnapsOnlyJustBeyondAnInteger)
{
    // 1.99995 is just below 2: the fraction is large and the value stays.
    BuiltinCall below(F_LengthDirX, {Real(1.99995), Real(0)});
    EXPECT_EQ(below.Real(), (double)1.99995f);
    // 2.00005 lies just above 2 with a fraction of about 0.00005, which is small enough to be
    // dropped.
    BuiltinCall beyond(F_LengthDirX, {Real(2.00005), Real(0)});
    EXPECT_EQ(beyond.Real(), 2.0);
}

TEST(FunctionMath, DomainErrorsReportAndGiveZero)
{
    // NaN is refused by sqrt like a negative number. The degree forms report under the names of
    // the radian forms, so darcsin gives the arcsin message.
    struct Case {
        BuiltinFunctionProc function;
        double x;
        const char* message;
    };
    const Case cases[] = {
        {F_Sqrt, -1, "Cannot apply sqrt to negative number."},
        {F_Sqrt, kNaN, "Cannot apply sqrt to negative number."},
        {F_ArcSin, 2, "Error in function arcsin()."},
        {F_DArcSin, -1.5, "Error in function arcsin()."},
        {F_ArcCos, 1.01, "Error in function arccos()."},
        {F_DArcCos, -2, "Error in function arccos()."},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps a message from the previous one from being counted.
        ErrorCapture capture;
        BuiltinCall call(c.function, {Real(c.x)});
        EXPECT_EQ(call.Real(), 0.0) << c.message;
        ASSERT_NE(Error_GetLastMessage(), nullptr) << c.message;
        EXPECT_STREQ(Error_GetLastMessage(), c.message);
        // The message is stored as the last one, but nothing arrives in the list of the capture,
        // and the call still returns 0.
        EXPECT_TRUE(capture.errors().empty()) << "not fatal: the game goes on";
    }
}

TEST(FunctionMath, MinAndMaxReturnACopyOfTheWinningArgument)
{
    {
        // The string is compared by its numeric value, so 2 is below "3". The winner keeps its own
        // kind and comes back as a real.
        BuiltinCall call(F_Min, {Str("3"), Real(2)});
        EXPECT_EQ(call.Kind(), (uint32_t)KIND_REAL);
        EXPECT_EQ(call.Real(), 2);
    }
    {
        // Now the string wins and comes back as a string, not as the number 1.
        BuiltinCall call(F_Min, {Str("1"), Real(2)});
        ASSERT_EQ(call.Text(), "1");
        EXPECT_EQ(call.result.pRefString, call.args[0].pRefString) << "shares the argument's record";
        // One reference belongs to the argument and one to the result. A result that did not count
        // its own would leave the record released once too often.
        EXPECT_EQ(call.result.pRefString->refCount, 2);
    }
    {
        BuiltinCall call(F_Max, {Real(4), Real(9), Real(9), Real(-1)});
        EXPECT_EQ(call.Real(), 9);
    }
    {
        // Ties keep the first argument.
        RValue seven = Undefined();
        seven.kind = KIND_INT32;
        seven.v32 = 7;
        // Int32 7 and real 7 are equal, so the kind of the result is what shows which argument was
        // returned.
        BuiltinCall call(F_Max, {seven, Real(7)});
        EXPECT_EQ(call.Kind(), (uint32_t)KIND_INT32);
    }
    {
        // With no arguments there is no winner to copy, and the result is the real 0.
        BuiltinCall none(F_Min, {});
        EXPECT_EQ(none.Kind(), (uint32_t)KIND_REAL);
        EXPECT_EQ(none.Real(), 0);
    }
}

TEST(FunctionMath, ChooseDrawsArgumentIndexFromTheGenerator)
{
    RandomRestore restore;
    Random_Seed(5);
    RandomState start;
    // The state is noted so that the same draws can be replayed through the builtin.
    Random_GetState(&start);
    uint32_t expected[6];
    // The argument index is one draw modulo the number of arguments. With three arguments, a draw
    // of 5 would pick index 2.
    for (uint32_t& k : expected) k = Random_Next() % 3;
    Random_SetState(&start);
    // Six calls in a row also check that choose takes exactly one draw per call. Taking more or
    // fewer would shift the later picks.
    for (uint32_t k : expected) {
        BuiltinCall call(F_Choose, {Real(10), Str("b"), Real(30)});
        if (k == 1)
            EXPECT_EQ(call.Text(), "b");
        else
            EXPECT_EQ(call.Real(), k == 0 ? 10 : 30);
    }
    BuiltinCall none(F_Choose, {});
    EXPECT_EQ(none.Real(), 0);
}

TEST(FunctionMath, RandomBuiltins)
{
    RandomRestore restore;
    {
        // The seed is kept as an unsigned 32-bit number, so -1 reads back as 4294967295.
        BuiltinCall seed(F_RandomSetSeed, {Real(-1)});
        EXPECT_EQ(seed.Real(), 0);
        BuiltinCall get(F_RandomGetSeed, {});
        EXPECT_EQ(get.Real(), 4294967295.0);
    }
    {
        // Seeding with 0 replays a fresh run's first draws.
        BuiltinCall seed(F_RandomSetSeed, {Real(0)});
        BuiltinCall first(F_Random, {Real(1)});
        // random(1) is the 32-bit draw divided by 2 to the power of 32. The first draw after seed
        // 0 therefore gives about 0.809, and 1 itself cannot be reached.
        EXPECT_EQ(first.Real(), 0xCF0C5FECu / 4294967296.0);
    }
    // The results are random, so many rounds check the limits instead of single values.
    for (int n = 0; n < 200; n++) {
        BuiltinCall zero(F_Random, {Real(0)});
        EXPECT_EQ(zero.Real(), 0);
        BuiltinCall one(F_Random, {Real(1)});
        EXPECT_GE(one.Real(), 0);
        EXPECT_LT(one.Real(), 1);
        // A negative limit mirrors the range: 0 can occur, -4 cannot.
        BuiltinCall negative(F_Random, {Real(-4)});
        EXPECT_LE(negative.Real(), 0);
        EXPECT_GT(negative.Real(), -4);
        // Bounds in the wrong order are swapped, so 2 can occur and 5 cannot.
        BuiltinCall range(F_RandomRange, {Real(5), Real(2)});
        EXPECT_GE(range.Real(), 2);
        EXPECT_LT(range.Real(), 5);
        BuiltinCall izero(F_IRandom, {Real(0)});
        EXPECT_EQ(izero.Real(), 0);
        // The integer forms include both ends: -3 and 0 are possible, and results are whole
        // numbers.
        BuiltinCall ineg(F_IRandom, {Real(-3)});
        EXPECT_TRUE(ineg.Real() <= 0 && ineg.Real() >= -3 && ineg.Real() == std::floor(ineg.Real()));
        BuiltinCall same(F_IRandomRange, {Real(7), Real(7)});
        EXPECT_EQ(same.Real(), 7);
        // The bounds are swapped here as well, and both ends belong to the range, which leaves 1,
        // 2 and 3.
        BuiltinCall swapped(F_IRandomRange, {Real(3), Real(1)});
        EXPECT_TRUE(swapped.Real() == 1 || swapped.Real() == 2 || swapped.Real() == 3);
    }
    {
        // randomize picks a seed that cannot be known beforehand, so its result is compared with
        // the seed that is read back.
        BuiltinCall randomize(F_Randomize, {});
        BuiltinCall get(F_RandomGetSeed, {});
        EXPECT_EQ(randomize.Real(), get.Real());
    }
    {
        BuiltinCall old(F_RandomUseOldVersion, {Real(1)});
        EXPECT_EQ(old.Real(), 0);
        EXPECT_TRUE(Random_GetOldVersion());
        // The switch is global, so it is turned off again before the test ends.
        BuiltinCall back(F_RandomUseOldVersion, {Real(0)});
        EXPECT_FALSE(Random_GetOldVersion());
    }
}

TEST(FunctionMath, Epsilon)
{
    struct Case {
        double set;
        double expected;
    };
    // Values between 0 and 1, both excluded, are taken as they are. Others set 1e-11 and do not
    // keep the previous value: after 0.5, setting 0 gives 1e-11.
    const Case cases[] = {{0.5, 0.5}, {0, 1e-11}, {2, 1e-11}, {-0.1, 1e-11}, {1, 1e-11}, {0.001, 0.001}};
    for (const Case& c : cases) {
        BuiltinCall set(F_MathSetEpsilon, {Real(c.set)});
        EXPECT_EQ(set.Real(), 0);
        BuiltinCall get(F_MathGetEpsilon, {});
        EXPECT_EQ(get.Real(), c.expected) << "after math_set_epsilon(" << c.set << ")";
    }
    // The epsilon outlives the calls, so it is reset here for the tests that follow.
    Math_Reset();
}

TEST(FunctionMath, RegistersTheWholeFamilyInOrder)
{
    // The rows stand in the order of registration, because they are matched by position. A count
    // of -1 means a varying number of arguments, and of all rows just clamp and lerp have flag 1.
    static const struct {
        const char* name;
        int argumentCount;
        int flag;
    } expected[] = {
        {"is_bool", 1, 0}, {"is_real", 1, 0}, {"is_string", 1, 0}, {"is_array", 1, 0}, {"is_undefined", 1, 0},
        {"is_int32", 1, 0}, {"is_int64", 1, 0}, {"is_ptr", 1, 0}, {"is_vec3", 1, 0}, {"is_vec4", 1, 0},
        {"is_matrix", 1, 0}, {"array_length_1d", 1, 0}, {"array_length_2d", 2, 0}, {"array_height_2d", 1, 0},
        {"array_get", 2, 0}, {"array_set", 3, 0}, {"array_set_pre", 3, 0}, {"array_set_post", 3, 0},
        {"array_get_2D", 2, 0}, {"array_set_2D", 3, 0}, {"array_set_2D_pre", 3, 0}, {"array_set_2D_post", 3, 0},
        {"random", 1, 0}, {"random_range", 2, 0}, {"irandom", 1, 0}, {"irandom_range", 2, 0},
        {"random_use_old_version", 1, 0}, {"random_set_seed", 1, 0}, {"random_get_seed", 0, 0},
        {"randomize", 0, 0}, {"abs", 1, 0}, {"round", 1, 0}, {"floor", 1, 0}, {"ceil", 1, 0}, {"sign", 1, 0},
        {"frac", 1, 0}, {"sqrt", 1, 0}, {"sqr", 1, 0}, {"exp", 1, 0}, {"ln", 1, 0}, {"log2", 1, 0},
        {"log10", 1, 0}, {"sin", 1, 0}, {"cos", 1, 0}, {"tan", 1, 0}, {"arcsin", 1, 0}, {"arccos", 1, 0},
        {"arctan", 1, 0}, {"arctan2", 2, 0}, {"dsin", 1, 0}, {"dcos", 1, 0}, {"dtan", 1, 0}, {"darcsin", 1, 0},
        {"darccos", 1, 0}, {"darctan", 1, 0}, {"darctan2", 2, 0}, {"degtorad", 1, 0}, {"radtodeg", 1, 0},
        {"power", 2, 0}, {"logn", 2, 0}, {"min", -1, 0}, {"max", -1, 0}, {"min3", 3, 0}, {"max3", 3, 0},
        {"mean", -1, 0}, {"median", -1, 0}, {"choose", -1, 0}, {"clamp", 3, 1}, {"lerp", 3, 1}, {"real", 1, 0},
        {"string", 1, 0}, {"int64", 1, 0}, {"ptr", 1, 0}, {"string_format", 3, 0}, {"chr", 1, 0},
        {"ansi_char", 1, 0}, {"ord", 1, 0}, {"string_length", 1, 0}, {"string_pos", 2, 0}, {"string_copy", 3, 0},
        {"string_char_at", 2, 0}, {"string_ord_at", 2, 0}, {"string_byte_length", 1, 0}, {"string_byte_at", 2, 0},
        {"string_set_byte_at", 3, 0}, {"string_delete", 3, 0}, {"string_insert", 3, 0}, {"string_lower", 1, 0},
        {"string_upper", 1, 0}, {"string_repeat", 2, 0}, {"string_letters", 1, 0}, {"string_digits", 1, 0},
        {"string_lettersdigits", 1, 0}, {"string_replace", 3, 0}, {"string_replace_all", 3, 0},
        {"string_count", 2, 0}, {"point_distance", 4, 0}, {"point_direction", 4, 0}, {"lengthdir_x", 2, 0},
        {"lengthdir_y", 2, 0}, {"point_distance_3d", 6, 0}, {"dot_product", 4, 0},
        {"dot_product_normalised", 4, 0}, {"dot_product_3d", 6, 0}, {"dot_product_3d_normalised", 6, 0},
        {"math_set_epsilon", 1, 0}, {"math_get_epsilon", 0, 0}, {"angle_difference", 1, 0},
    };
    // Guards the table itself: a row lost here would otherwise leave a builtin unchecked.
    ASSERT_EQ(std::size(expected), 108u);

    // Registration appends to the shared table, so the count before the call is the index of the
    // family's first entry. The test does not depend on what was registered earlier.
    int first = g_BuiltinFunctionCount;
    InitMathFunctions();
    ASSERT_EQ(g_BuiltinFunctionCount - first, 108);
    for (size_t i = 0; i < std::size(expected); i++) {
        const BuiltinFunctionEntry& entry = g_BuiltinFunctions[first + i];
        EXPECT_STREQ(entry.name, expected[i].name) << "entry " << i;
        EXPECT_EQ(entry.argumentCount, expected[i].argumentCount) << expected[i].name;
        EXPECT_EQ(entry.flag, expected[i].flag) << expected[i].name;
        EXPECT_NE(entry.function, nullptr) << expected[i].name;
        int id;
        // Being in the builtin table is not enough: the name also has to be found by the lookup of
        // the script functions.
        EXPECT_TRUE(Code_Function_Find(expected[i].name, &id)) << expected[i].name;
    }
    // min3 and max3 are min and max under other names.
    EXPECT_EQ(g_BuiltinFunctions[first + 62].function, (BuiltinFunctionProc)F_Min);
    EXPECT_EQ(g_BuiltinFunctions[first + 63].function, (BuiltinFunctionProc)F_Max);
}

}  // namespace
