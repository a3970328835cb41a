// Runtime conversions between script values, shaped on those of ECMAScript.
// Conversions that can run script code return a status: 0 done, 1 failed (the
// caller reports or throws), 2 a script exception is unwinding.
#pragma once

struct RValue;

// out := the value as a real. Strings follow the script grammar: surrounding
// white space, hexadecimal "0x" literals (32-bit, wrapping), "Infinity" with an
// optional sign, and otherwise the C library's decimal reader; anything left
// over gives NaN, an empty or blank text 0.
int JS_ToNumber(RValue* out, const RValue* value);
