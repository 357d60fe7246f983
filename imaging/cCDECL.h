#pragma once
// Calls C entry points of libraries loaded at run time (zlib, which is optional), by library and
// export name or by address, with up to 16 arguments and a chosen kind of result. This is a
// 64-bit build: every argument travels in a pointer-sized cell, so zlib's unsigned long lengths
// arrive whole. Failures are raised as CdeclError; callers catch them.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

enum CdeclReturnType : int32_t {
    rtByte = 0,    // low byte of the result
    rtInteger,     // 16-bit signed
    rtLong,        // 32-bit signed, the only kind the image library uses
    rtCurrency,    // 64-bit integer
    rtSingle,      // 32-bit float
    rtDouble,      // 64-bit float
    rtNone,        // no value
};

using FnAddr = void (*)();

// Empty for rtNone, otherwise the value of the kind asked for.
using CallResult = std::variant<std::monostate, uint8_t, int16_t, int32_t, int64_t, float, double>;

// One argument. Integers and addresses pass unchanged; a number with a fraction is rounded to the
// nearest integer, ties to even, when the call is made, and one that does not fit raises.
class ParamValue {
public:
    template <std::integral T>
    ParamValue(T value) : m_cell(static_cast<intptr_t>(value)) {}
    template <class T>
    ParamValue(T* address) : m_cell(reinterpret_cast<intptr_t>(address)) {}
    ParamValue(std::nullptr_t) {}
    ParamValue(double value) : m_number(value), m_isNumber(true) {}

    // False when a number has no integer form in a cell.
    bool toCell(intptr_t& cell) const;

private:
    intptr_t m_cell = 0;
    double m_number = 0;
    bool m_isNumber = false;
};

// The one failure the bridge raises: the number (0x80040000 and up), the source
// ("cCallFunc2." and the member) and the description.
struct CdeclError : std::exception {
    CdeclError(int32_t number, std::string source, std::string description)
        : number(number), source(std::move(source)), description(std::move(description))
    {
    }
    const char* what() const noexcept override { return description.c_str(); }

    int32_t number;
    std::string source;
    std::string description;
};

// An object foreign code may call through CallbackObj. Its methods come in declaration order;
// each receives the object, the copied arguments and the cell it writes its result into.
class CdeclCallbackObject {
public:
    using Method = void (*)(CdeclCallbackObject& self, std::span<const intptr_t> arguments,
                            int32_t& result);
    virtual ~CdeclCallbackObject() = default;
    virtual std::vector<Method> callbackMethods() const = 0;
};

class cCDECL {
public:
    cCDECL();
    ~cCDECL();
    cCDECL(const cCDECL&) = delete;
    cCDECL& operator=(const cCDECL&) = delete;

    // x86-64 has a single calling convention, so the setting is kept and changes nothing.
    bool FastCall() const { return m_FastCall; }
    void FastCall(bool BValue) { m_FastCall = BValue; }
    int32_t LastError() const { return m_LastError; }

    CallResult CallFunc(const std::string& strDLL, int32_t ReturnType,
                        const std::string& strFunction, std::span<const ParamValue> ParamLongs);
    CallResult CallFunc(const std::string& strDLL, int32_t ReturnType,
                        const std::string& strFunction, std::initializer_list<ParamValue> ParamLongs)
    {
        return CallFunc(strDLL, ReturnType, strFunction,
                        std::span<const ParamValue>(ParamLongs.begin(), ParamLongs.size()));
    }
    CallResult CallPointer(int32_t ReturnType, FnAddr fnAddress,
                           std::span<const ParamValue> ParamLongs);
    CallResult CallPointer(int32_t ReturnType, FnAddr fnAddress,
                           std::initializer_list<ParamValue> ParamLongs)
    {
        return CallPointer(ReturnType, fnAddress,
                           std::span<const ParamValue>(ParamLongs.begin(), ParamLongs.size()));
    }
    // An entry point in slot nIndex (1..60) that forwards nParams pointer-sized arguments to
    // nModFuncAddr and hands its result back.
    FnAddr CallbackCdecl(FnAddr nModFuncAddr, int32_t nParams, int32_t nIndex = 1);
    // An entry point in slot nIndex that calls a method of objCallback, nOrdinal counted from the
    // end of its method list (1 = the last), and returns the method's 32-bit result. objType and
    // bCDECL have no counterpart here: the list is the object's own, and x86-64 has one calling
    // convention.
    FnAddr CallbackObj(int32_t objType, std::shared_ptr<CdeclCallbackObject> objCallback,
                       int32_t nParams, int32_t nOrdinal = 1, bool bCDECL = false,
                       int32_t nIndex = 1);

private:
    static constexpr int maximumArguments = 16;
    static constexpr int adapterSlots = 60;

    struct ArgBlock {
        int32_t count = 0;
        std::array<intptr_t, maximumArguments> cells{};
    };
    struct Adapter;

    CallResult CallCommon(int32_t ReturnType, const ArgBlock& block);
    static ArgBlock fillArgBlock(std::span<const ParamValue> ParamLongs, const char* member);
    FnAddr installAdapter(std::unique_ptr<Adapter> adapter, int32_t nIndex, const char* member,
                          uint32_t errorNumber);

    bool m_FastCall = false;
    int32_t m_LastError = 0;
    bool m_UseUnicode = false;
    // The libffi closures of the adapter slots stand in for the executable page; the result kinds
    // are chosen per call, so there is no method table to remember.
    std::array<std::unique_ptr<Adapter>, adapterSlots> m_ThunkPage;
    uint32_t m_hLibrary = 0;
    std::string m_LibraryName;
    std::string m_FunctionName;
    FnAddr m_Target = nullptr;   // what the next call reaches; null = none
};
