/*
 * Tests cGDECL-style calls through cCDECL, a bridge that loads a shared library by name, finds an
 * export by name or by "#ordinal", passes up to sixteen arguments as pointer-sized cells and
 * returns the result as the requested kind. It also turns a plain function or a method of a
 * CdeclCallbackObject into a callable address. Each test makes its own bridge over the testlib
 * library that SetUp registers. The fixture's own bridge reads testlib_calls, so a failed call
 * that still reached library code shows up as a changed count. Failures are checked as CdeclError
 * values with a number, a source and a description, and the last test compares the bridge's zlib
 * results with direct zlib calls.
 */
#include "imaging/cCDECL.h"

#include "platform/kernel_modules.h"
#include "platform/kernel_version.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace winstub;

namespace {

// Library name most tests resolve; SetUp registers it with the built test library's path before
// any bridge loads it.
constexpr const char* testlib = "testlib.dll";

// std::get throws if the bridge returned another alternative, so a wrong result kind makes the
// test fail rather than read the wrong bytes.
int32_t asLong(const CallResult& result)
{
    return std::get<int32_t>(result);
}

// Reads an rtCurrency result, the 64-bit alternative of CallResult.
int64_t asCurrency(const CallResult& result)
{
    return std::get<int64_t>(result);
}

class CdeclBridge : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Ordinal 5 is mapped to testlib_fifth here, which the "#5" and "#05" lookups rely on;
        // "#6" has no mapping and must fail.
        registerSharedLibrary(testlib, SNIPWELL_TESTLIB_PATH, {{5, "testlib_fifth"}});
        // Holding the library keeps its call counter alive while bridges load and free it.
        m_counter = std::make_unique<cCDECL>();
        // The first reading loads testlib into the counter bridge, so loads made by later bridges
        // come on top of this one.
        calls();
    }

    // Tests only compare two readings, so only calls made in between that reached the library
    // change the difference.
    int64_t calls() { return asCurrency(m_counter->CallFunc(testlib, rtCurrency, "testlib_calls", {})); }

    std::unique_ptr<cCDECL> m_counter;
};

// One expected failure: a label for SCOPED_TRACE, the call to make on a fresh bridge, and the
// CdeclError fields it must raise; the number is written unsigned and compared as int32_t.
struct ErrorRow {
    const char* what;
    std::function<void(cCDECL&)> call;
    uint32_t number;
    const char* source;
    const char* description;
};

// Builds count integer arguments 0, 1, ..., count - 1; testlib_nibbles turns cells(16) into one
// 64-bit value, so a change in argument order changes that value.
std::vector<ParamValue> cells(size_t count)
{
    std::vector<ParamValue> values;
    for (size_t i = 0; i < count; ++i)
        values.emplace_back(int(i));
    return values;
}

// Ordinals are counted from the end of this list, so ordinal 1 is the second lambda (sum,
// recording its arguments) and ordinal 2 the first (difference).
class TwoMethods : public CdeclCallbackObject {
public:
    std::vector<Method> callbackMethods() const override
    {
        return {
            [](CdeclCallbackObject&, std::span<const intptr_t> arguments, int32_t& result) {
                // Difference of the first two cells, cut to 32 bits: 30 and 12 give 18.
                result = int32_t(arguments[0] - arguments[1]);
            },
            [](CdeclCallbackObject& self, std::span<const intptr_t> arguments, int32_t& result) {
                auto& object = static_cast<TwoMethods&>(self);
                // Recording the cells lets the test check that the adapter passed 30 and 12 in
                // that order.
                object.seen.assign(arguments.begin(), arguments.end());
                result = int32_t(arguments[0] + arguments[1]);
            },
        };
    }
    std::vector<intptr_t> seen;
};

// A list of count identical methods, used to find the limit: 511 methods are accepted, 512 are
// refused even for ordinal 1.
class ManyMethods : public CdeclCallbackObject {
public:
    explicit ManyMethods(size_t count) : m_count(count) {}
    std::vector<Method> callbackMethods() const override
    {
        return std::vector<Method>(m_count, [](CdeclCallbackObject&, std::span<const intptr_t>,
                                               int32_t& result) { result = 1; });
    }

private:
    size_t m_count;
};

// Plain target for CallPointer and CallbackCdecl; the 64-bit return lets rtCurrency show a
// negative result such as 1 - 8 = -7.
int64_t subtract(intptr_t a, intptr_t b)
{
    return a - b;
}

// Sets the thread's last error inside the callee, so the bridge has to read it right after the
// call returns for LastError to report 77.
int32_t setsLastError()
{
    SetLastError(77);
    return 0;
}

// Casts any function pointer to the bridge's FnAddr type.
FnAddr address(auto* function)
{
    return reinterpret_cast<FnAddr>(function);
}

} // namespace

TEST_F(CdeclBridge, RaisesEveryErrorWithItsNumberSourceAndDescription)
{
    // Seventeen is one more than the sixteen arguments a call may take.
    const std::vector<ParamValue> seventeen = cells(17);
    auto object = std::make_shared<TwoMethods>();
    // Callback slots run from 1 to 60 and parameter counts from 0 to 60. Object ordinals run from
    // 1 to the method count, and CallbackObj refuses a null object.
    const ErrorRow rows[] = {
        {"missing library", [](cCDECL& c) { c.CallFunc("nowhere.dll", rtLong, "f", {}); },
         0x80040000u, "cCallFunc2.CallFunc", "DLL failed load"},
        {"missing export", [](cCDECL& c) { c.CallFunc(testlib, rtLong, "testlib_none", {}); },
         0x80040001u, "cCallFunc2.CallFunc", "Function not found"},
        {"missing ordinal", [](cCDECL& c) { c.CallFunc(testlib, rtLong, "#6", {}); },
         0x80040001u, "cCallFunc2.CallFunc", "Function not found"},
        {"17 arguments", [&](cCDECL& c) { c.CallFunc(testlib, rtLong, "testlib_nibbles", seventeen); },
         0x80040002u, "cCallFunc2.CallFunc", "Too many parameters"},
        {"17 arguments by pointer", [&](cCDECL& c) { c.CallPointer(rtLong, address(&subtract), seventeen); },
         0x80040003u, "cCallFunc2.CallPointer", "Too many parameters"},
        {"return type 7", [](cCDECL& c) { c.CallFunc(testlib, 7, "testlib_noargs", {}); },
         0x80040004u, "cCallFunc2.CallCommon", "Unknown return type"},
        {"return type -1", [](cCDECL& c) { c.CallPointer(-1, address(&subtract), {1, 2}); },
         0x80040004u, "cCallFunc2.CallCommon", "Unknown return type"},
        {"slot 61", [](cCDECL& c) { c.CallbackCdecl(address(&subtract), 2, 61); },
         0x80040005u, "cCallFunc2.CallbackCdecl", "Invalid parameter"},
        {"slot 0", [](cCDECL& c) { c.CallbackCdecl(address(&subtract), 2, 0); },
         0x80040005u, "cCallFunc2.CallbackCdecl", "Invalid parameter"},
        {"61 parameters", [](cCDECL& c) { c.CallbackCdecl(address(&subtract), 61); },
         0x80040005u, "cCallFunc2.CallbackCdecl", "Invalid parameter"},
        {"negative parameters", [](cCDECL& c) { c.CallbackCdecl(address(&subtract), -1); },
         0x80040005u, "cCallFunc2.CallbackCdecl", "Invalid parameter"},
        {"object slot 61", [&](cCDECL& c) { c.CallbackObj(0, object, 2, 1, false, 61); },
         0x80040006u, "cCallFunc2.CallbackObj", "Invalid parameter"},
        {"object negative parameters", [&](cCDECL& c) { c.CallbackObj(0, object, -1); },
         0x80040006u, "cCallFunc2.CallbackObj", "Invalid parameter"},
        {"no object", [](cCDECL& c) { c.CallbackObj(0, nullptr, 0); },
         0x80040006u, "cCallFunc2.CallbackObj", "Invalid parameter"},
        {"ordinal 3 of 2", [&](cCDECL& c) { c.CallbackObj(0, object, 2, 3); },
         0x80040007u, "cCallFunc2.CallbackObj", "Ordinal not found"},
        {"ordinal 0", [&](cCDECL& c) { c.CallbackObj(0, object, 2, 0); },
         0x80040007u, "cCallFunc2.CallbackObj", "Ordinal not found"},
        {"512 methods", [](cCDECL& c) { c.CallbackObj(0, std::make_shared<ManyMethods>(512), 0, 1); },
         0x80040007u, "cCallFunc2.CallbackObj", "Ordinal not found"},
    };
    for (const ErrorRow& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh bridge per row keeps a library or target cached by an earlier row from changing
        // the outcome.
        cCDECL bridge;
        try {
            row.call(bridge);
            // Reached only if the call returned normally instead of raising.
            ADD_FAILURE() << "nothing raised";
        } catch (const CdeclError& error) {
            EXPECT_EQ(error.number, static_cast<int32_t>(row.number));
            EXPECT_EQ(error.source, row.source);
            EXPECT_EQ(error.description, row.description);
        }
    }
    // Pins the signed reading callers see for the base number: 0x80040000 as int32_t is
    // -2147221504.
    EXPECT_EQ(static_cast<int32_t>(0x80040000u), -2147221504);
    // A list of 511 methods is still walked.
    cCDECL bridge;
    // With 511 methods, ordinal 511 counts back to the first method and still yields an adapter
    // address.
    EXPECT_NE(bridge.CallbackObj(0, std::make_shared<ManyMethods>(511), 0, 511), nullptr);
}

TEST_F(CdeclBridge, PassesUpToSixteenArgumentsInOrderAndNoneBeyond)
{
    cCDECL bridge;
    EXPECT_EQ(asCurrency(bridge.CallFunc(testlib, rtCurrency, "testlib_nibbles", cells(16))),
              int64_t(0xFEDCBA9876543210ull));

    // The refused seventeen-argument call must not reach the library, so the counter stays where
    // it was.
    const int64_t before = calls();
    EXPECT_THROW(bridge.CallFunc(testlib, rtCurrency, "testlib_nibbles", cells(17)), CdeclError);
    EXPECT_EQ(calls(), before);

    EXPECT_EQ(asLong(bridge.CallFunc(testlib, rtLong, "testlib_noargs", {})), 42);
    EXPECT_EQ(asLong(bridge.CallFunc(testlib, rtLong, "#5", {})), 5);
    // The ordinal is read as a number, so the leading zero in "#05" still finds ordinal 5.
    EXPECT_EQ(asLong(bridge.CallFunc(testlib, rtLong, "#05", {})), 5);
}

TEST_F(CdeclBridge, ConvertsArgumentsIntoPointerSizedCells)
{
    cCDECL bridge;
    auto echo = [&](ParamValue value) {
        return asCurrency(bridge.CallFunc(testlib, rtCurrency, "testlib_echo", {value}));
    };
    // A full 64-bit value comes back unchanged, so each cell here is 64 bits wide.
    EXPECT_EQ(echo(int64_t(0x7FFFFFFF12345678)), 0x7FFFFFFF12345678);
    EXPECT_EQ(echo(-1), -1);
    // An unsigned 32-bit value is widened with zeros, not its sign: 0xFFFFFFFF stays positive.
    EXPECT_EQ(echo(uint32_t(0xFFFFFFFFu)), 0xFFFFFFFF);
    int local = 0;
    EXPECT_EQ(echo(&local), reinterpret_cast<intptr_t>(&local));
    // A null pointer goes in as the cell value 0.
    EXPECT_EQ(echo(nullptr), 0);
    // Fractions round to the nearest integer, ties to even.
    EXPECT_EQ(echo(2.5), 2);
    EXPECT_EQ(echo(3.5), 4);
    EXPECT_EQ(echo(-2.5), -2);
    EXPECT_EQ(echo(1.4f), 1);
    // NaN, 1e300 and -1e19 (below the smallest 64-bit integer) cannot become a cell; each raises
    // number 6 with CallFunc as its source.
    for (double unfit : {std::nan(""), 1e300, -1e19}) {
        try {
            echo(unfit);
            ADD_FAILURE() << unfit;
        } catch (const CdeclError& error) {
            EXPECT_EQ(error.number, 6);
            EXPECT_EQ(error.source, "cCallFunc2.CallFunc");
        }
    }
}

TEST_F(CdeclBridge, GivesEachKindOfResult)
{
    cCDECL bridge;
    auto wide = [&](int32_t kind) { return bridge.CallFunc(testlib, kind, "testlib_wide", {}); };
    // One 64-bit return read at each width keeps only its low bytes: 0xF0, 0xDEF0, 0x9ABCDEF0.
    EXPECT_EQ(std::get<uint8_t>(wide(rtByte)), 0xF0);
    EXPECT_EQ(std::get<int16_t>(wide(rtInteger)), int16_t(0xDEF0));
    EXPECT_EQ(std::get<int32_t>(wide(rtLong)), int32_t(0x9ABCDEF0));
    EXPECT_EQ(std::get<int64_t>(wide(rtCurrency)), int64_t(0x123456789ABCDEF0));
    // Exact float comparison: the bridge must hand back the float the library computed, not a
    // value widened and narrowed again.
    EXPECT_EQ(std::get<float>(bridge.CallFunc(testlib, rtSingle, "testlib_third", {7})), 7.0f / 3.0f);
    EXPECT_EQ(std::get<double>(bridge.CallFunc(testlib, rtDouble, "testlib_ratio", {1, 8})), 0.125);

    intptr_t cell = 0;
    // rtNone yields std::monostate; the value written through the pointer argument shows the call
    // still ran.
    const CallResult none = bridge.CallFunc(testlib, rtNone, "testlib_store", {&cell, 99});
    EXPECT_TRUE(std::holds_alternative<std::monostate>(none));
    EXPECT_EQ(cell, 99);

    // FastCall is only remembered: there is one calling convention here.
    bridge.FastCall(true);
    EXPECT_TRUE(bridge.FastCall());
    EXPECT_EQ(asLong(bridge.CallFunc(testlib, rtLong, "testlib_noargs", {})), 42);
}

TEST_F(CdeclBridge, LoadsALibraryOncePerNameWhateverItsCase)
{
    {
        cCDECL bridge;
        // Measured from here because the fixture's counter bridge already holds one load.
        const int countBefore = moduleLoadCount(testlib);
        bridge.CallFunc("TestLib.DLL", rtLong, "testlib_noargs", {});
        bridge.CallFunc("testlib.dll", rtLong, "testlib_noargs", {});
        // Names that differ only in case share one load.
        EXPECT_EQ(moduleLoadCount(testlib), countBefore + 1);

        // A failed load keeps the library that was loaded.
        EXPECT_THROW(bridge.CallFunc("nowhere.dll", rtLong, "testlib_noargs", {}), CdeclError);
        // After the failed load, a call in any case of the old name still reaches testlib without
        // loading it again.
        EXPECT_EQ(asLong(bridge.CallFunc("TESTLIB.dll", rtLong, "testlib_noargs", {})), 42);
        EXPECT_EQ(moduleLoadCount(testlib), countBefore + 1);
    }
    EXPECT_EQ(moduleLoadCount(testlib), 1);   // only the counter's load is left
}

// After (A, f), a failed lookup in a newly loaded B must leave no target: the same name in B is
// then looked up in B and never reaches A's code, which was freed with A.
TEST_F(CdeclBridge, ChangingTheLibraryForgetsTheOldTarget)
{
    cCDECL bridge;
    EXPECT_EQ(asLong(bridge.CallFunc(testlib, rtLong, "testlib_noargs", {})), 42);
    const int64_t before = calls();
    // zlib1.dll loads, but the export is missing, so the bridge now has no target.
    EXPECT_THROW(bridge.CallFunc("zlib1.dll", rtLong, "no_such_export", {}), CdeclError);
    try {
        // The old export name must be looked up in zlib1.dll and fail as not found, instead of
        // calling testlib's code.
        bridge.CallFunc("zlib1.dll", rtLong, "testlib_noargs", {});
        ADD_FAILURE() << "called the old target";
    } catch (const CdeclError& error) {
        EXPECT_EQ(error.number, static_cast<int32_t>(0x80040001u));
    }
    // Neither failed call reached testlib.
    EXPECT_EQ(calls(), before);
    // Also after a successful switch: the same export name in B is B's.
    EXPECT_EQ(asLong(bridge.CallFunc(testlib, rtLong, "testlib_noargs", {})), 42);
    EXPECT_THROW(bridge.CallFunc("zlib.dll", rtLong, "testlib_noargs", {}), CdeclError);
    // Only the successful testlib_noargs call in between reached the library.
    EXPECT_EQ(calls(), before + 1);
}

TEST_F(CdeclBridge, CallPointerMakesTheNextCallFuncLookUpAgain)
{
    cCDECL bridge;
    EXPECT_EQ(asLong(bridge.CallFunc(testlib, rtLong, "testlib_noargs", {})), 42);
    // Calls subtract directly by address: 10 - 3 = 7.
    EXPECT_EQ(asCurrency(bridge.CallPointer(rtCurrency, address(&subtract), {10, 3})), 7);
    // Same library and name as before the pointer call, yet the export must be looked up again
    // rather than reusing the address.
    EXPECT_EQ(asLong(bridge.CallFunc(testlib, rtLong, "testlib_noargs", {})), 42);
    // No address, no call.
    EXPECT_THROW(bridge.CallPointer(rtLong, nullptr, {}), CdeclError);
}

TEST_F(CdeclBridge, TakesTheLastErrorRightAfterTheCall)
{
    cCDECL bridge;
    bridge.CallPointer(rtLong, address(&setsLastError), {});
    EXPECT_EQ(bridge.LastError(), 77);
    // The 5 set before the call is not what LastError reports afterwards.
    SetLastError(5);
    bridge.CallFunc(testlib, rtLong, "testlib_noargs", {});
    EXPECT_EQ(bridge.LastError(), 0);
}

TEST_F(CdeclBridge, CdeclAdaptersForwardTheirArguments)
{
    using Entry = int64_t (*)(intptr_t, intptr_t);
    cCDECL bridge;
    // Slot 60 is the highest accepted; the adapter takes two cells and forwards them to subtract:
    // 10 - 4 = 6.
    const FnAddr slot60 = bridge.CallbackCdecl(address(&subtract), 2, 60);
    ASSERT_NE(slot60, nullptr);
    EXPECT_EQ(reinterpret_cast<Entry>(slot60)(10, 4), 6);
    // The adapter can itself be called through CallPointer: 1 - 8 = -7.
    EXPECT_EQ(asCurrency(bridge.CallPointer(rtCurrency, slot60, {1, 8})), -7);

    // Rebuilding one slot leaves the others as they were.
    const FnAddr slot1 = bridge.CallbackCdecl(address(&subtract), 2, 1);
    // Slot 60 is rebuilt for another function with no parameters while slot 1 keeps its target.
    bridge.CallbackCdecl(address(&setsLastError), 0, 60);
    EXPECT_EQ(reinterpret_cast<Entry>(slot1)(5, 1), 4);
}

TEST_F(CdeclBridge, ObjectAdaptersCallTheMethodCountedFromTheEnd)
{
    using Entry = int32_t (*)(intptr_t, intptr_t);
    cCDECL bridge;
    auto object = std::make_shared<TwoMethods>();
    // The default ordinal picks the last method, the sum: 30 + 12 = 42.
    const auto last = reinterpret_cast<Entry>(bridge.CallbackObj(0, object, 2));
    // Ordinal 2 in slot 2 picks the first method, the difference: 30 - 12 = 18.
    const auto first = reinterpret_cast<Entry>(bridge.CallbackObj(0, object, 2, 2, true, 2));
    EXPECT_EQ(last(30, 12), 42);
    EXPECT_EQ(object->seen, (std::vector<intptr_t>{30, 12}));
    EXPECT_EQ(first(30, 12), 18);
}

TEST_F(CdeclBridge, ReachesZlibWithZlibsOwnAnswers)
{
    cCDECL bridge;
    const char* check = "123456789";
    // A zero seed, the text pointer and its length 9 go in as three cells.
    const CallResult crc = bridge.CallFunc("zlib1.dll", rtLong, "crc32", {0, check, 9});
    EXPECT_EQ(asLong(crc), -873187034);
    // Read as unsigned, the rtLong result equals zlib's own crc32 of the same bytes.
    EXPECT_EQ(uint32_t(asLong(crc)), ::crc32(0, reinterpret_cast<const Bytef*>(check), 9));

    std::vector<uint8_t> source(5000);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t((i * 7) % 251);
    uLong packedLength = ::compressBound(source.size());
    std::vector<uint8_t> packed(packedLength);
    // packedLength goes in by address; compress2 overwrites it with the compressed size.
    ASSERT_EQ(asLong(bridge.CallFunc("zlib1.dll", rtLong, "compress2",
                                     {packed.data(), &packedLength, source.data(),
                                      uLong(source.size()), 9})),
              Z_OK);
    uLong referenceLength = ::compressBound(source.size());
    std::vector<uint8_t> reference(referenceLength);
    ASSERT_EQ(::compress2(reference.data(), &referenceLength, source.data(), source.size(), 9), Z_OK);
    // Same input and level as the direct call, so length and bytes must match exactly.
    EXPECT_EQ(packedLength, referenceLength);
    packed.resize(packedLength);
    reference.resize(referenceLength);
    EXPECT_EQ(packed, reference);

    // The capacity goes in and uncompress overwrites it with the restored length.
    uLong restoredLength = source.size();
    std::vector<uint8_t> restored(restoredLength);
    EXPECT_EQ(asLong(bridge.CallFunc("zlib1.dll", rtLong, "uncompress",
                                     {restored.data(), &restoredLength, packed.data(), packedLength})),
              Z_OK);
    EXPECT_EQ(restoredLength, source.size());
    EXPECT_EQ(restored, source);

    // A destination that is too small is zlib's own error, passed back unchanged.
    uLong shortLength = 10;
    std::vector<uint8_t> tooSmall(shortLength);
    EXPECT_EQ(asLong(bridge.CallFunc("zlib1.dll", rtLong, "uncompress",
                                     {tooSmall.data(), &shortLength, packed.data(), packedLength})),
              Z_BUF_ERROR);
}
