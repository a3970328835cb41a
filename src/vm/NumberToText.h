// Number to text for the script-object model: the shortest decimal digits that
// read back to the same double, laid out with a sign, a point and, outside the
// fixed-form range, an exponent. The digits come from the standard library's
// shortest round-trip conversion; only the layout is ours. No state.
#pragma once

// Size of the caller's buffer that every finite value fits.
const int NUMBER_TEXT_BUFFER = 256;

// Writes the text of a finite value other than zero and returns the position
// of its terminating zero byte; null when the buffer is too small.
char* NumberToText(char* buffer, double value, int bufferSize);

// Lays out the digits d1..dn (no leading or trailing zeros) of the value
// 0.d1..dn x 10^point: exponent form when point < -5 or point > n + 20, else
// fixed form ("0." and zeros below 1, zeros appended to integers). Returns the
// end of the text, or null when it does not fit.
char* NumberToText_Layout(char* buffer, const char* digits, const char* digitsEnd, int point, bool negative,
                          int bufferSize);
