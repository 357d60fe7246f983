// A small shared library that the cdecl bridge's tests load by module name, the way the image
// library loads zlib. Every export but testlib_calls counts its calls.

#include <cstdint>

#define TESTLIB_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int64_t callCount = 0;
}

TESTLIB_EXPORT int64_t testlib_calls()
{
    return callCount;
}

TESTLIB_EXPORT int32_t testlib_noargs()
{
    ++callCount;
    return 42;
}

// Argument i lands in hex digit i, so order and count show in one number.
TESTLIB_EXPORT int64_t testlib_nibbles(intptr_t a0, intptr_t a1, intptr_t a2, intptr_t a3,
                                       intptr_t a4, intptr_t a5, intptr_t a6, intptr_t a7,
                                       intptr_t a8, intptr_t a9, intptr_t a10, intptr_t a11,
                                       intptr_t a12, intptr_t a13, intptr_t a14, intptr_t a15)
{
    ++callCount;
    const intptr_t arguments[] = {a0, a1, a2, a3, a4, a5, a6, a7,
                                  a8, a9, a10, a11, a12, a13, a14, a15};
    uint64_t result = 0;
    for (int i = 0; i < 16; ++i)
        result |= uint64_t(arguments[i] & 15) << (4 * i);
    return int64_t(result);
}

TESTLIB_EXPORT intptr_t testlib_echo(intptr_t value)
{
    ++callCount;
    return value;
}

TESTLIB_EXPORT int64_t testlib_wide()
{
    ++callCount;
    return int64_t(0x123456789ABCDEF0ull);
}

TESTLIB_EXPORT float testlib_third(intptr_t value)
{
    ++callCount;
    return float(value) / 3.0f;
}

TESTLIB_EXPORT double testlib_ratio(intptr_t numerator, intptr_t denominator)
{
    ++callCount;
    return double(numerator) / double(denominator);
}

TESTLIB_EXPORT void testlib_store(intptr_t* cell, intptr_t value)
{
    ++callCount;
    *cell = value;
}

// Reached by the tests through ordinal 5 only.
TESTLIB_EXPORT int32_t testlib_fifth()
{
    ++callCount;
    return 5;
}
