// Math built-ins and the registrar of the whole math family. Double-precision
// functions read their arguments with TNGetReal; the trigonometric and geometry
// ones work in single precision (TNGetFloat) and snap tiny results to exactly
// 0 so that, say, dcos(90) compares equal to 0 in scripts. Every result is a
// real except min, max and choose, which hand back a copy of an argument.
#include "core/Function_Math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/Builtin.h"
#include "core/Error.h"
#include "core/Function_String.h"
#include "core/Function_Value.h"
#include "core/MemoryManager.h"
#include "core/RValue.h"
#include "core/Random.h"
#include "core/Timing.h"

static const double DEFAULT_EPSILON = 0.00001;
// Stays above 0 and below 1: math_set_epsilon ignores anything outside that range and replaces an
// exact 0. It is shared by the whole program, so a script's change lasts until Math_Reset or the
// next set.
double g_MathEpsilon = DEFAULT_EPSILON;

void Math_Reset() { g_MathEpsilon = DEFAULT_EPSILON; }

static const float PI_F = 3.1415927f;
// Keeps the double-precision degtorad and radtodeg on the same pi as the single-precision
// functions: degtorad(180) gives about 3.14159274, not 3.14159265.
static const double PI_SINGLE = 3.1415927410125732;  // pi rounded to a float, widened
static const float SNAP_LIMIT = 0.00001f;

// The float nearest to pi is not exact, so cosf at 90 degrees gives about -0.00000004, which
// becomes 0 here. The limit itself is kept, and NaN passes through because its comparison is
// false.
static float Snap(float value) { return std::fabs(value) < SNAP_LIMIT ? 0.0f : value; }

static void SetFloat(RValue* result, float value) { RValue_SetReal(result, (double)value); }

// ---- Random numbers ----

void F_Random(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    double x = TNGetReal(args, 0);
    RValue_SetReal(result, Random_Real(1) * x);
}

void F_RandomRange(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    double a = TNGetReal(args, 0);
    double b = TNGetReal(args, 1);
    double f = Random_Real(1);
    // The ends may come in either order, since the draw is scaled by the distance and added to the
    // lower one. random_range(10, 4) with f = 0.5 gives 4 + 0.5 * 6 = 7.
    RValue_SetReal(result, a < b ? a + f * (b - a) : b + f * (a - b));
}

void F_IRandom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The argument and the draw are 64-bit integers, but the result is a double, which is exact
    // for whole numbers up to 2^53.
    RValue_SetReal(result, (double)Random_IntUpTo(TNGetInt64(args, 0)));
}

void F_IRandomRange(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    int64_t a = TNGetInt64(args, 0);
    int64_t b = TNGetInt64(args, 1);
    RValue_SetReal(result, (double)Random_IntRange(a, b));
}

void F_RandomUseOldVersion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // A positive integer switches the old version on; 0 and negative values switch it off.
    Random_SetOldVersion(TNGetInt32(args, 0) > 0);
    RValue_SetReal(result, 0);
}

void F_RandomSetSeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Read wide and keep the low 32 bits: a seed of -1 must become 4294967295,
    // which the saturating unsigned getter would turn into 0.
    Random_Seed((uint32_t)(uint64_t)TNGetInt64(args, 0));
    RValue_SetReal(result, 0);
}

void F_RandomGetSeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, (double)Random_GetSeed());
}

void F_Randomize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, (double)Random_SeedFromTime(Timing_GetTime() + Timing_GetBaseTime()));
}

// ---- Double precision ----

void F_Abs(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, std::fabs(TNGetReal(args, 0)));
}

void F_Round(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    double x = TNGetReal(args, 0);
    // Rounded through a 64-bit integer (ties to even). Values beyond that range
    // are integers already and NaN stays NaN, instead of the integer
    // conversion's garbage.
    if (std::isnan(x) || std::fabs(x) >= 9223372036854775808.0) {
        RValue_SetReal(result, x);
        return;
    }
    // Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives
    // 4. The guard above uses 2^63, the first positive value a 64-bit integer cannot hold.
    RValue_SetReal(result, (double)std::llrint(x));
}

void F_Floor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, std::floor(TNGetReal(args, 0)));
}

void F_Ceil(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, std::ceil(TNGetReal(args, 0)));
}

void F_Sign(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    double x = TNGetReal(args, 0);
    // Negative zero counts as 0. NaN fails both tests and so ends at -1.
    RValue_SetReal(result, x > 0 ? 1.0 : (x == 0 ? 0.0 : -1.0));
}

void F_Frac(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    double whole;
    // modf cuts towards zero and the fraction keeps the sign of the argument: frac(-2.75) is
    // -0.75, where subtracting the floor would give 0.25.
    RValue_SetReal(result, std::modf(TNGetReal(args, 0), &whole));
}

void F_Sqrt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    double x = TNGetReal(args, 0);
    // Written as a negated test so that NaN, which compares false with everything, is reported
    // along with the negative numbers.
    if (!(x >= 0)) {
        Error_Report("Cannot apply sqrt to negative number.", 0);
        RValue_SetReal(result, 0);
        return;
    }
    RValue_SetReal(result, std::sqrt(x));
}

void F_Sqr(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    double x = TNGetReal(args, 0);
    RValue_SetReal(result, x * x);
}

void F_Exp(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, std::exp(TNGetReal(args, 0)));
}

void F_Ln(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Unlike sqrt, the logarithms do not check their argument: 0 gives minus infinity and a
    // negative number gives NaN, with no error reported.
    RValue_SetReal(result, std::log(TNGetReal(args, 0)));
}

void F_Log2(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Changes base by dividing by the natural logarithm of 2, so a power of two can come out a
    // rounding error away from a whole number.
    RValue_SetReal(result, std::log(TNGetReal(args, 0)) / 0.6931471805599453);
}

void F_Log10(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, std::log10(TNGetReal(args, 0)));
}

void F_DegToRad(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, TNGetReal(args, 0) * PI_SINGLE / 180);
}

void F_RadToDeg(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, TNGetReal(args, 0) * 180 / PI_SINGLE);
}

void F_Power(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    double x = TNGetReal(args, 0);
    double n = TNGetReal(args, 1);
    // Follows pow: an exponent of 0 gives 1 for any base, and a negative base with a fractional
    // exponent gives NaN.
    RValue_SetReal(result, std::pow(x, n));
}

void F_LogN(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    double n = TNGetReal(args, 0);
    double x = TNGetReal(args, 1);
    // The base is the first argument: logn(2, 8) is ln 8 / ln 2, about 3. A base of 1 has
    // logarithm 0, so the division gives an infinity or NaN.
    RValue_SetReal(result, std::log(x) / std::log(n));
}

void F_Mean(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Without arguments the division below would be 0 / 0, which is NaN; scripts get 0 instead.
    if (argc <= 0) {
        RValue_SetReal(result, 0);
        return;
    }
    double sum = 0;
    for (int i = 0; i < argc; i++) sum += TNGetReal(args, i);
    RValue_SetReal(result, sum / argc);
}

// Orders by the sign of the difference; NaN sorts last so the order stays a
// strict weak one and the sort cannot run off its range.
static bool MedianLess(double a, double b)
{
    // Tested first so that two NaNs tie: if each were less than the other, the order would be
    // contradictory.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    // Two equal infinities subtract to NaN, which is not below 0, so they count as equal.
    return a - b < 0;
}

void F_Median(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (argc <= 0) {
        RValue_SetReal(result, 0);
        return;
    }
    double* values = (double*)MEMORY_ALLOC(sizeof(double) * argc);
    // Sorting works on this copy of the numbers, so the caller's arguments keep their order.
    for (int i = 0; i < argc; i++) values[i] = TNGetReal(args, i);
    std::stable_sort(values, values + argc, MedianLess);
    // An even count takes the upper of the two middle values, without averaging: 1, 2, 3, 4 gives
    // index 2, so 3. NaNs sit at the end and still count: NaN, 1, 2 sorts to 1, 2, NaN and gives
    // 2.
    double median = values[argc / 2];
    MEMORY_FREE(values);
    RValue_SetReal(result, median);
}

// min and max: the result is a copy of the winning argument, kind and all.
static void PickExtreme(RValue* result, int argc, RValue* args, bool wantLeast)
{
    if (argc <= 0) {
        RValue_SetReal(result, 0);
        return;
    }
    // The first argument is the winner until a later one beats it, so a single argument is
    // returned as it is.
    RValue_Copy(result, &args[0]);
    double best = TNGetReal(args, 0);
    for (int i = 1; i < argc; i++) {
        double value = TNGetReal(args, i);
        // Strict comparison, so among equal values the earliest argument wins, which matters when
        // they differ in kind. A NaN in first place is never beaten, and a later NaN never wins.
        if (wantLeast ? value < best : value > best) {
            RValue_Copy(result, &args[i]);
            best = value;
        }
    }
}

void F_Min(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PickExtreme(result, argc, args, true);
}

void F_Max(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    PickExtreme(result, argc, args, false);
}

void F_Choose(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (argc <= 0) {
        RValue_SetReal(result, 0);
        return;
    }
    uint32_t k = Random_Int(argc);
    // Keeps the index inside args whatever the draw returns; k is unsigned, so the upper end is
    // the one to check.
    if (k >= (uint32_t)argc) k = argc - 1;
    RValue_Copy(result, &args[k]);
}

void F_Clamp(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    double x = TNGetReal(args, 0);
    double lo = TNGetReal(args, 1);
    double hi = TNGetReal(args, 2);
    double m = x < lo ? lo : x;
    // The upper bound is applied last and wins when the bounds are swapped: clamp(5, 10, 3) is
    // first raised to 10, then cut to 3. A NaN x passes both tests unchanged.
    RValue_SetReal(result, m > hi ? hi : m);
}

void F_Lerp(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    double a = TNGetReal(args, 0);
    double b = TNGetReal(args, 1);
    double t = TNGetReal(args, 2);
    // The amount is not limited to 0..1, so values outside extrapolate: lerp(10, 20, 1.5) gives 10
    // + 10 * 1.5 = 25.
    RValue_SetReal(result, a + (b - a) * t);
}

void F_DotProduct(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    double x1 = TNGetReal(args, 0), y1 = TNGetReal(args, 1);
    double x2 = TNGetReal(args, 2), y2 = TNGetReal(args, 3);
    RValue_SetReal(result, x1 * x2 + y1 * y2);
}

void F_DotProduct3D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    double x1 = TNGetReal(args, 0), y1 = TNGetReal(args, 1), z1 = TNGetReal(args, 2);
    double x2 = TNGetReal(args, 3), y2 = TNGetReal(args, 4), z2 = TNGetReal(args, 5);
    RValue_SetReal(result, x1 * x2 + y1 * y2 + z1 * z2);
}

void F_MathSetEpsilon(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // A value below 0, of 1 or more, or NaN leaves the current epsilon in place; the script gets 0
    // back either way.
    double e = TNGetReal(args, 0);
    // An epsilon of exactly 0 would make float noise unequal; the smallest kept is 1e-11.
    if (e >= 0 && e < 1) g_MathEpsilon = e == 0 ? 1e-11 : e;
    RValue_SetReal(result, 0);
}

void F_MathGetEpsilon(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    RValue_SetReal(result, g_MathEpsilon);
}

// ---- Single precision ----

void F_Sin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetFloat(result, Snap(sinf(TNGetFloat(args, 0))));
}

void F_Cos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetFloat(result, Snap(cosf(TNGetFloat(args, 0))));
}

void F_Tan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetFloat(result, Snap(tanf(TNGetFloat(args, 0))));
}

void F_DSin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Degrees become radians in single precision, which puts 180 degrees slightly off the true pi;
    // the snap then turns the tiny sine into exactly 0.
    SetFloat(result, Snap(sinf(TNGetFloat(args, 0) * PI_F / 180.0f)));
}

void F_DCos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetFloat(result, Snap(cosf(TNGetFloat(args, 0) * PI_F / 180.0f)));
}

void F_DTan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The snap catches results near 0, not poles: dtan(90) comes out as a very large finite number
    // because the angle is not exactly half of pi.
    SetFloat(result, Snap(tanf(TNGetFloat(args, 0) * PI_F / 180.0f)));
}

// arcsin and arccos share their range check and message; degrees scale the
// angle before the snap.
static void InverseTrig(RValue* result, RValue* args, bool cosine, bool degrees)
{
    float x = TNGetFloat(args, 0);
    // The check sees the value already in single precision, so a double such as 1.00000001 has
    // become 1 and passes. NaN fails both comparisons, goes on to the inverse function and comes
    // back as NaN.
    if (x < -1.0f || x > 1.0f) {
        Error_Report(cosine ? "Error in function arccos()." : "Error in function arcsin().", 0);
        RValue_SetReal(result, 0);
        return;
    }
    float angle = cosine ? acosf(x) : asinf(x);
    // Because the limit then applies to degrees, darcsin(0.000001) keeps its roughly 0.000057,
    // while arcsin(0.000001) is snapped to 0.
    if (degrees) angle = angle * 180.0f / PI_F;
    SetFloat(result, Snap(angle));
}

void F_ArcSin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The two flags are cosine, then degrees; the four wrappers differ in nothing else.
    InverseTrig(result, args, false, false);
}

void F_ArcCos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    InverseTrig(result, args, true, false);
}

void F_DArcSin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    InverseTrig(result, args, false, true);
}

void F_DArcCos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    InverseTrig(result, args, true, true);
}

void F_ArcTan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetFloat(result, Snap(atanf(TNGetFloat(args, 0))));
}

void F_DArcTan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    SetFloat(result, Snap(atanf(TNGetFloat(args, 0)) * 180.0f / PI_F));
}

void F_ArcTan2(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // y comes first, as in atan2f. Both signs matter, so the result covers the full circle from
    // -pi to pi; (0, 0) gives 0 and not an error.
    float y = TNGetFloat(args, 0);
    float x = TNGetFloat(args, 1);
    SetFloat(result, Snap(atan2f(y, x)));
}

void F_DArcTan2(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float y = TNGetFloat(args, 0);
    float x = TNGetFloat(args, 1);
    // Ranges from -180 to 180 in the mathematical sense, with y upwards. point_direction takes two
    // points instead, flips y and answers in 0 to 360.
    SetFloat(result, Snap(atan2f(y, x) * 180.0f / PI_F));
}

void F_PointDistance(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // The arguments are x1, y1, x2, y2, so the second point starts at index 2. From (0, 0) to (3,
    // 4) the result is 5.
    float dx = TNGetFloat(args, 2) - TNGetFloat(args, 0);
    float dy = TNGetFloat(args, 3) - TNGetFloat(args, 1);
    SetFloat(result, sqrtf(dx * dx + dy * dy));
}

void F_PointDistance3D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // With three coordinates to a point, the second one starts at index 3.
    float dx = TNGetFloat(args, 3) - TNGetFloat(args, 0);
    float dy = TNGetFloat(args, 4) - TNGetFloat(args, 1);
    float dz = TNGetFloat(args, 5) - TNGetFloat(args, 2);
    SetFloat(result, sqrtf(dx * dx + dy * dy + dz * dz));
}

void F_PointDirection(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float dx = TNGetFloat(args, 2) - TNGetFloat(args, 0);
    float dy = TNGetFloat(args, 3) - TNGetFloat(args, 1);
    float direction;
    // Vertical and zero-length lines are handled apart, so straight up and straight down give
    // exactly 90 and 270, free of atan2f rounding.
    if (dx != 0.0f) {
        // Screen y grows downwards: flip the mathematical angle.
        float a = atan2f(dy, dx) * 180.0f / PI_F;
        // Turns -180..180 into the 0..360 range: from (0, 0) to (10, 10), down and right on
        // screen, a is 45 and the result 315; to (10, -10), a is -45 and the result 45.
        direction = a > 0 ? 360.0f - a : -a;
    } else if (dy > 0) {
        // A larger y is lower on the screen, so this is straight down.
        direction = 270.0f;
    } else if (dy < 0) {
        direction = 90.0f;
    } else {
        // Both points are the same; there is no direction, and 0 stands in for it.
        direction = 0.0f;
    }
    SetFloat(result, direction);
}

// Snaps a product that lies just beyond an integer (away from zero) to it.
static float SnapLengthDir(float value)
{
    float whole = truncf(value);
    // Truncation goes towards zero, so 5.00003 becomes 5 while 4.99997 stays: its whole part is 4
    // and the gap is nearly 1. Values within 0.0001 of 0 become 0 from either side. The limit is
    // fixed and does not grow with the length.
    return std::fabs(value - whole) < 0.0001f ? whole : value;
}

void F_LengthDirX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float length = TNGetFloat(args, 0);
    float direction = TNGetFloat(args, 1);
    // With length 100 and direction 90, the cosine's error gives about -0.000004, which is snapped
    // to 0.
    SetFloat(result, SnapLengthDir(length * cosf(direction * PI_F / 180.0f)));
}

void F_LengthDirY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float length = TNGetFloat(args, 0);
    float direction = TNGetFloat(args, 1);
    // The angle is negated because screen y grows downwards: length 10 in direction 90 gives -10,
    // which is up. This keeps it in step with point_direction, so a direction from there can be
    // used here directly.
    SetFloat(result, SnapLengthDir(length * sinf(direction * -PI_F / 180.0f)));
}

void F_DotProductNormalised(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x1 = TNGetFloat(args, 0), y1 = TNGetFloat(args, 1);
    float x2 = TNGetFloat(args, 2), y2 = TNGetFloat(args, 3);
    // The product of both lengths, so the result is the cosine of the angle between the vectors:
    // (3, 4) and (4, 3) give 24 / 25 = 0.96. Neither vector may be zero, as 0 / 0 is NaN.
    float lengths = sqrtf(x1 * x1 + y1 * y1) * sqrtf(x2 * x2 + y2 * y2);
    SetFloat(result, (x1 * x2 + y1 * y2) / lengths);
}

void F_DotProduct3DNormalised(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float x1 = TNGetFloat(args, 0), y1 = TNGetFloat(args, 1), z1 = TNGetFloat(args, 2);
    float x2 = TNGetFloat(args, 3), y2 = TNGetFloat(args, 4), z2 = TNGetFloat(args, 5);
    // As in the two-dimensional form, neither vector may be zero. (1, 2, 2) and (2, 1, 2) have
    // length 3 each, so their result is 8 / 9.
    float lengths = sqrtf(x1 * x1 + y1 * y1 + z1 * z1) * sqrtf(x2 * x2 + y2 * y2 + z2 * z2);
    SetFloat(result, (x1 * x2 + y1 * y2 + z1 * z2) / lengths);
}

void F_AngleDifference(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    float a = TNGetFloat(args, 0);
    float b = TNGetFloat(args, 1);
    // Gives the shortest signed turn from b to a, from -180 up to but not including 180. fmodf
    // keeps the sign of its argument, so 540 is added to make the value positive before the second
    // wrap. For a = 10 and b = 350: -340 + 540 = 200, minus 180 is 20. Opposite angles give -180.
    SetFloat(result, fmodf(fmodf(a - b, 360.0f) + 540.0f, 360.0f) - 180.0f);
}

// ---- Registration ----

struct MathFunctionEntry {
    // Points to a string literal, which lives as long as the program. Two names may share one
    // function, as min and min3 do.
    const char* name;
    BuiltinFunctionProc function;
    // -1 stands on min, max, mean, median and choose, whose functions take the number of values
    // from argc.
    int argumentCount;
    // Passed on unchanged when registering; it is 1 for clamp and lerp and 0 for the other
    // entries.
    int flag;
};

// The order is data: the game file's function table is resolved against it.
static const MathFunctionEntry g_MathFunctions[] = {
    {"is_bool", F_IsBool, 1, 0},
    {"is_real", F_IsReal, 1, 0},
    {"is_string", F_IsString, 1, 0},
    {"is_array", F_IsArray, 1, 0},
    {"is_undefined", F_IsUndefined, 1, 0},
    {"is_int32", F_IsInt32, 1, 0},
    {"is_int64", F_IsInt64, 1, 0},
    {"is_ptr", F_IsPtr, 1, 0},
    {"is_vec3", F_IsVec3, 1, 0},
    {"is_vec4", F_IsVec4, 1, 0},
    {"is_matrix", F_IsMatrix, 1, 0},
    {"array_length_1d", F_ArrayLength1D, 1, 0},
    {"array_length_2d", F_ArrayLength2D, 2, 0},
    {"array_height_2d", F_ArrayHeight2D, 1, 0},
    {"array_get", F_ArrayGet, 2, 0},
    {"array_set", F_ArraySet, 3, 0},
    {"array_set_pre", F_ArraySetPre, 3, 0},
    {"array_set_post", F_ArraySetPost, 3, 0},
    {"array_get_2D", F_ArrayGet2D, 2, 0},
    {"array_set_2D", F_ArraySet2D, 3, 0},
    {"array_set_2D_pre", F_ArraySet2DPre, 3, 0},
    {"array_set_2D_post", F_ArraySet2DPost, 3, 0},
    {"random", F_Random, 1, 0},
    {"random_range", F_RandomRange, 2, 0},
    {"irandom", F_IRandom, 1, 0},
    {"irandom_range", F_IRandomRange, 2, 0},
    {"random_use_old_version", F_RandomUseOldVersion, 1, 0},
    {"random_set_seed", F_RandomSetSeed, 1, 0},
    {"random_get_seed", F_RandomGetSeed, 0, 0},
    {"randomize", F_Randomize, 0, 0},
    {"abs", F_Abs, 1, 0},
    {"round", F_Round, 1, 0},
    {"floor", F_Floor, 1, 0},
    {"ceil", F_Ceil, 1, 0},
    {"sign", F_Sign, 1, 0},
    {"frac", F_Frac, 1, 0},
    {"sqrt", F_Sqrt, 1, 0},
    {"sqr", F_Sqr, 1, 0},
    {"exp", F_Exp, 1, 0},
    {"ln", F_Ln, 1, 0},
    {"log2", F_Log2, 1, 0},
    {"log10", F_Log10, 1, 0},
    {"sin", F_Sin, 1, 0},
    {"cos", F_Cos, 1, 0},
    {"tan", F_Tan, 1, 0},
    {"arcsin", F_ArcSin, 1, 0},
    {"arccos", F_ArcCos, 1, 0},
    {"arctan", F_ArcTan, 1, 0},
    {"arctan2", F_ArcTan2, 2, 0},
    {"dsin", F_DSin, 1, 0},
    {"dcos", F_DCos, 1, 0},
    {"dtan", F_DTan, 1, 0},
    {"darcsin", F_DArcSin, 1, 0},
    {"darccos", F_DArcCos, 1, 0},
    {"darctan", F_DArcTan, 1, 0},
    {"darctan2", F_DArcTan2, 2, 0},
    {"degtorad", F_DegToRad, 1, 0},
    {"radtodeg", F_RadToDeg, 1, 0},
    {"power", F_Power, 2, 0},
    {"logn", F_LogN, 2, 0},
    {"min", F_Min, -1, 0},
    {"max", F_Max, -1, 0},
    {"min3", F_Min, 3, 0},
    {"max3", F_Max, 3, 0},
    {"mean", F_Mean, -1, 0},
    {"median", F_Median, -1, 0},
    {"choose", F_Choose, -1, 0},
    {"clamp", F_Clamp, 3, 1},
    {"lerp", F_Lerp, 3, 1},
    {"real", F_Real, 1, 0},
    {"string", F_String, 1, 0},
    {"int64", F_Int64, 1, 0},
    {"ptr", F_Ptr, 1, 0},
    {"string_format", F_StringFormat, 3, 0},
    {"chr", F_Chr, 1, 0},
    {"ansi_char", F_AnsiChar, 1, 0},
    {"ord", F_Ord, 1, 0},
    {"string_length", F_StringLength, 1, 0},
    {"string_pos", F_StringPos, 2, 0},
    {"string_copy", F_StringCopy, 3, 0},
    {"string_char_at", F_StringCharAt, 2, 0},
    {"string_ord_at", F_StringOrdAt, 2, 0},
    {"string_byte_length", F_StringByteLength, 1, 0},
    {"string_byte_at", F_StringByteAt, 2, 0},
    {"string_set_byte_at", F_StringSetByteAt, 3, 0},
    {"string_delete", F_StringDelete, 3, 0},
    {"string_insert", F_StringInsert, 3, 0},
    {"string_lower", F_StringLower, 1, 0},
    {"string_upper", F_StringUpper, 1, 0},
    {"string_repeat", F_StringRepeat, 2, 0},
    {"string_letters", F_StringLetters, 1, 0},
    {"string_digits", F_StringDigits, 1, 0},
    {"string_lettersdigits", F_StringLettersDigits, 1, 0},
    {"string_replace", F_StringReplace, 3, 0},
    {"string_replace_all", F_StringReplaceAll, 3, 0},
    {"string_count", F_StringCount, 2, 0},
    {"point_distance", F_PointDistance, 4, 0},
    {"point_direction", F_PointDirection, 4, 0},
    {"lengthdir_x", F_LengthDirX, 2, 0},
    {"lengthdir_y", F_LengthDirY, 2, 0},
    {"point_distance_3d", F_PointDistance3D, 6, 0},
    {"dot_product", F_DotProduct, 4, 0},
    {"dot_product_normalised", F_DotProductNormalised, 4, 0},
    {"dot_product_3d", F_DotProduct3D, 6, 0},
    {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6, 0},
    {"math_set_epsilon", F_MathSetEpsilon, 1, 0},
    {"math_get_epsilon", F_MathGetEpsilon, 0, 0},
    {"angle_difference", F_AngleDifference, 1, 0},
};

// Registers the table from front to back, including the type, array and string functions declared
// in other headers. An entry inserted, removed or moved shifts the position of those after it.
void InitMathFunctions()
{
    for (const MathFunctionEntry& entry : g_MathFunctions)
        Code_Function_Add(entry.name, entry.function, entry.argumentCount, entry.flag);
}
