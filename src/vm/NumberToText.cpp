// Number to text: std::to_chars gives the shortest round-trip digits in
// scientific form; they are taken apart and laid out here.
#include "vm/NumberToText.h"

#include <charconv>
#include <cstddef>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Turns a double into text in two stages. NumberToText takes the digits and the exponent from the
// library's scientific form, and NumberToText_Layout places the sign, point, zeros or exponent in
// the caller's buffer. A result that does not fit comes back as null, in which case the buffer may
// already hold part of the text.
static char* WriteDecimal(char* out, char* end, int number)
{
    std::to_chars_result result = std::to_chars(out, end, number);
    return result.ec == std::errc() ? result.ptr : nullptr;
}

char* NumberToText_Layout(char* buffer, const char* digits, const char* digitsEnd, int point, bool negative,
                          int bufferSize)
{
    int count = (int)(digitsEnd - digits);
    if (buffer == nullptr || count <= 0 || bufferSize < count + 6) return nullptr;
    char* out = buffer;
    char* end = buffer + bufferSize - 1;  // room for the terminating zero
    if (negative) *out++ = '-';

    // With the digits 123, point 2 gives 12.3, point 5 gives 12300, point -2 gives 0.00123 and
    // point 30 gives 1.23e+29.
    if (point < -5 || point > count + 20) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            memcpy(out, digits + 1, (size_t)(count - 1));
            out += count - 1;
        }
        *out++ = 'e';
        *out++ = point > 0 ? '+' : '-';
        // The exponent form puts one digit before the point, so its exponent is one less than
        // point. For 1e-7 point is -6, and 1 - (-6) writes 7 after the minus sign.
        out = WriteDecimal(out, end, point > 0 ? point - 1 : 1 - point);
        if (out == nullptr) return nullptr;
    } else if (point <= 0) {
        if (end - out < 2 + (std::ptrdiff_t)(-point) + count) return nullptr;
        *out++ = '0';
        *out++ = '.';
        memset(out, '0', (size_t)(-point));
        out += -point;
        memcpy(out, digits, (size_t)count);
        out += count;
    } else if (point < count) {
        if (end - out < count + 1) return nullptr;
        memcpy(out, digits, (size_t)point);
        out += point;
        *out++ = '.';
        memcpy(out, digits + point, (size_t)(count - point));
        out += count - point;
    } else {
        if (end - out < point) return nullptr;
        memcpy(out, digits, (size_t)count);
        out += count;
        memset(out, '0', (size_t)(point - count));
        out += point - count;
    }
    *out = 0;
    return out;
}

char* NumberToText(char* buffer, double value, int bufferSize)
{
    // Scientific form "d[.ddd]e±x": the shortest digits that read back to the
    // same double, nearest to it among those of that length.
    char scientific[64];
    std::to_chars_result result =
        std::to_chars(scientific, scientific + sizeof scientific - 1, std::fabs(value), std::chars_format::scientific);
    if (result.ec != std::errc()) return nullptr;
    *result.ptr = 0;

    // A shortest round-trip double has at most 17 significant digits, so 32 places are enough.
    char digits[32];
    int count = 0;
    const char* p = scientific;
    for (; *p && *p != 'e'; p++) {
        if (*p != '.') digits[count++] = *p;
    }
    int exponent = *p == 'e' ? atoi(p + 1) : 0;
    while (count > 1 && digits[count - 1] == '0') count--;
    return NumberToText_Layout(buffer, digits, digits + count, exponent + 1, std::signbit(value), bufferSize);
}
