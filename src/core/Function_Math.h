// The math family of built-ins: arithmetic, trigonometry, aggregates,
// interpolation, geometry and the random-number built-ins. InitMathFunctions
// registers the whole family, string (Function_String.h) and value built-ins
// (Function_Value.h) included, in the order the game file's function table
// expects. Game thread only.
#pragma once

// Declaring the two types is enough here because the prototypes take them only by pointer. A
// source file that reads a value's kind or payload also needs core/RValue.h.
struct RValue;
struct CInstance;

// The comparison epsilon the interpreter's number comparisons use.
extern double g_MathEpsilon;
// The epsilon back to its start-up value.
void Math_Reset();

// The function table relies on this order, so an entry added or dropped midway would move the ones
// after it out of place. No status comes back, so a caller cannot tell from the call itself
// whether registration succeeded.
void InitMathFunctions();

// The built-ins from here on share one signature, so a single function-pointer type can hold any
// of them. The answer goes back through result, and args points at argc consecutive values, with
// args[0] as the first script argument. Parameters that a body does not use, such as self and
// other, must stay in the list to keep the type the same.
void F_Random(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RandomRange(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IRandom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IRandomRange(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RandomUseOldVersion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RandomSetSeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RandomGetSeed(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Randomize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// The signature carries no fixed argument count, so the compiler cannot catch a script call with
// too few arguments. Only argc tells a body how many entries of args it may read.
void F_Abs(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Round(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Floor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Ceil(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sign(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Frac(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sqrt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sqr(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Exp(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Ln(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Log2(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Log10(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Sin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Cos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Tan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArcSin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArcCos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArcTan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArcTan2(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DSin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DCos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DTan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DArcSin(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DArcCos(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DArcTan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DArcTan2(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DegToRad(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_RadToDeg(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Power(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LogN(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Min(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Max(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Mean(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Median(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Choose(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Clamp(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Lerp(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Each coordinate or component arrives as its own RValue in args, not as a vector type, so the
// order of the arguments is part of the contract with scripts and cannot be checked by the
// compiler.
void F_PointDistance(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PointDirection(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LengthDirX(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LengthDirY(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PointDistance3D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DotProduct(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DotProductNormalised(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DotProduct3D(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DotProduct3DNormalised(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The epsilon is one global double, not a setting per instance or per script. A change to
// g_MathEpsilon therefore affects every later comparison that reads it, until it is written again
// or Math_Reset restores the start-up value.
void F_MathSetEpsilon(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MathGetEpsilon(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AngleDifference(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
