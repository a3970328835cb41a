// Values the benchmark programs build their inputs from.
#pragma once

#include "core/RValue.h"

inline RValue MakeReal(double real)
{
    RValue value;
    value.v64 = 0;
    value.flags = 0;
    value.kind = KIND_REAL;
    value.val = real;
    return value;
}
