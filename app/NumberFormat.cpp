/*
 * Rounds a value through its 15-digit decimal text rather than in binary, and reads the number a
 * text starts with.
 */
#include "app/NumberFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace NumberFormat {

float roundTwoDecimals(double value)
{
    if (!std::isfinite(value))
        return float(value);
    // Negative zero also returns +0.
    if (value == 0)
        return 0.0f;
    // "d.dddddddddddddde±x": 15 significant digits as an integer mantissa and a power of ten.
    char text[40];
    // Only the magnitude is formatted and the sign returns at the end, so halves round away from
    // zero.
    std::snprintf(text, sizeof text, "%.14e", std::fabs(value));
    char* exponentMark = nullptr;
    int64_t mantissa = 0;
    for (char* c = text; *c; ++c) {
        if (*c == 'e') {
            exponentMark = c;
            break;
        }
        if (*c >= '0' && *c <= '9')
            mantissa = mantissa * 10 + (*c - '0');
    }
    if (!exponentMark)
        return float(value);
    const int exponent = std::atoi(exponentMark + 1);
    // value = mantissa x 10^(exponent - 14); in hundredths that is mantissa x 10^(exponent - 12).
    const int shift = exponent - 12;
    double hundredths;
    // From 1e12 up no hundredths remain to round; below -18 the divisor would overflow int64, and
    // a 15-digit mantissa rounds to 0 there anyway.
    if (shift >= 0) {
        hundredths = double(mantissa) * std::pow(10.0, shift);
    } else if (shift < -18) {
        hundredths = 0;
    } else {
        int64_t divisor = 1;
        for (int i = 0; i < -shift; ++i)
            divisor *= 10;
        int64_t quotient = mantissa / divisor;
        // For 2.675 the mantissa is 267500000000000 and the divisor 10^12: the quotient is 267,
        // twice the remainder equals the divisor, so the result is 268 and then 2.68.
        if (2 * (mantissa % divisor) >= divisor)
            ++quotient;
        hundredths = double(quotient);
    }
    const double rounded = hundredths / 100.0;
    return float(value < 0 ? -rounded : rounded);
}

double leadingNumber(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    std::string number;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        number += text[i++];
    bool point = false;
    bool digits = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            number += c;
            digits = true;
        } else if (c == '.' && !point) {
            number += c;
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or point yields 0, and " 12.5.3" yields 12.5.
    return digits ? std::strtod(number.c_str(), nullptr) : 0.0;
}

} // namespace NumberFormat
