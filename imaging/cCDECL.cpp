/*
 * Calls native functions with libffi, each argument passed as a pointer-sized signed integer, and
 * builds callback entry points that native code can call. CallFunc loads and caches a library and
 * an export by name or "#ordinal"; CallPointer takes a raw address instead. Both turn their
 * ParamValues into cells through fillArgBlock and end in CallCommon, which prepares the call, runs
 * it, records the last error and narrows the result to the requested kind. m_hLibrary,
 * m_LibraryName, m_FunctionName and m_Target form a cache shared by these calls. Callback adapters
 * live in m_ThunkPage slots chosen by index, and every failure is thrown as a CdeclError.
 */
#include "imaging/cCDECL.h"

#include "platform/codepage.h"
#include "platform/kernel_modules.h"
#include "platform/kernel_version.h"

#include <ffi.h>

#include <cmath>
#include <cstring>

namespace {

// The numbers run on from 0x80040000 with no gaps, because raise reads their descriptions by
// offset from the first one; the table below must keep the same order.
constexpr uint32_t errorDllFailedLoad = 0x80040000u;
constexpr uint32_t errorFunctionNotFound = 0x80040001u;
constexpr uint32_t errorTooManyParametersCallFunc = 0x80040002u;
constexpr uint32_t errorTooManyParametersCallPointer = 0x80040003u;
constexpr uint32_t errorUnknownReturnType = 0x80040004u;
constexpr uint32_t errorInvalidParameterCdecl = 0x80040005u;
constexpr uint32_t errorInvalidParameterObj = 0x80040006u;
constexpr uint32_t errorOrdinalNotFound = 0x80040007u;

// Indexed by number - 0x80040000.
constexpr const char* errorDescriptions[] = {
    "DLL failed load",     "Function not found", "Too many parameters", "Too many parameters",
    "Unknown return type", "Invalid parameter",  "Invalid parameter",   "Ordinal not found",
};

// The runtime's own error for a value that does not convert to an integer.
constexpr int32_t errorOverflow = 6;

// Beyond this many methods the walk over an object's methods gives up.
constexpr size_t methodWalkLimit = 511;

// The unsigned number is reinterpreted as a signed 32-bit value, so callers see a negative error
// number. It must lie in the range declared above, or the index falls outside the description
// table.
[[noreturn]] void raise(uint32_t number, const char* member)
{
    throw CdeclError(static_cast<int32_t>(number), std::string("cCallFunc2.") + member,
                     errorDescriptions[number - errorDllFailedLoad]);
}

// Only ASCII A to Z are folded, byte by byte; any other byte, including each byte of a multi-byte
// UTF-8 letter, must match exactly.
bool sameNameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = char(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Every argument and every integer return is declared with this one pointer-sized type: 64 bits on
// a 64-bit build, 32 bits otherwise.
ffi_type* cellType()
{
    static_assert(sizeof(intptr_t) == 8 || sizeof(intptr_t) == 4);
    return sizeof(intptr_t) == 8 ? &ffi_type_sint64 : &ffi_type_sint32;
}

// "#" and a number is an ordinal, passed on in the form GetProcAddress reads.
bool exportName(const std::string& strFunction, std::string& name)
{
    // A plain name is converted from UTF-8 to the narrow code page. If that conversion fails, no
    // lookup happens and the caller reports the function as not found.
    if (strFunction.empty() || strFunction[0] != '#')
        return winstub::utf8ToNarrow(strFunction, name);
    uint64_t ordinal = 0;
    size_t digits = 0;
    for (size_t i = 1; i < strFunction.size(); ++i) {
        const char c = strFunction[i];
        if (c < '0' || c > '9')
            return false;
        // The bound is checked after every digit, so "#65536" is rejected and no string of digits,
        // however long, can overflow. Leading zeros are accepted: "#007" is passed on as "#7".
        ordinal = ordinal * 10 + uint64_t(c - '0');
        if (ordinal > 0xFFFF)
            return false;
        ++digits;
    }
    // A bare "#" with no digits is rejected.
    if (digits == 0)
        return false;
    name.assign(1, '#');
    name += std::to_string(ordinal);
    return true;
}

} // namespace

// Raw cells pass through unchanged. Numbers are rounded to the nearest integer under the current
// rounding mode, which by default rounds ties to even, so 2.5 becomes 2. On a 32-bit build the
// second check also rejects values such as 3e9.
bool ParamValue::toCell(intptr_t& cell) const
{
    if (!m_isNumber) {
        cell = m_cell;
        return true;
    }
    const double rounded = std::nearbyint(m_number);
    // Both bounds are exact powers of two; NaN fails both comparisons.
    constexpr double lower = -9223372036854775808.0;
    constexpr double upper = 9223372036854775808.0;
    if (!(rounded >= lower && rounded < upper))
        return false;
    const int64_t value = static_cast<int64_t>(rounded);
    if (value < INTPTR_MIN || value > INTPTR_MAX)
        return false;
    cell = static_cast<intptr_t>(value);
    return true;
}

// Owns a libffi closure together with the cif and argument types it reads. These are members, so
// they live exactly as long as the closure, which the destructor frees.
struct cCDECL::Adapter {
    ~Adapter()
    {
        if (closure)
            ffi_closure_free(closure);
    }

    ffi_closure* closure = nullptr;
    void* code = nullptr;
    ffi_cif cif{};
    std::vector<ffi_type*> argumentTypes;
    int32_t parameterCount = 0;
    FnAddr target = nullptr;                       // CallbackCdecl
    std::shared_ptr<CdeclCallbackObject> object;   // CallbackObj
    CdeclCallbackObject::Method method = nullptr;

    // Makes the onward call with the closure's own cif, so the forwarded call has the same
    // argument count and pointer-sized integer return the caller used.
    static void forwardCall(ffi_cif* cif, void* result, void** arguments, void* data)
    {
        auto* adapter = static_cast<Adapter*>(data);
        ffi_arg value = 0;
        ffi_call(cif, adapter->target, &value, arguments);
        *static_cast<ffi_arg*>(result) = value;
    }

    // Each raw argument is copied into a vector of cells before the method runs. The method's
    // 32-bit result is stored sign-extended into the wider return register, and any exception
    // yields 0.
    static void methodCall(ffi_cif*, void* result, void** arguments, void* data)
    {
        auto* adapter = static_cast<Adapter*>(data);
        int32_t cell = 0;
        // Nothing may unwind through the foreign caller's frames.
        try {
            std::vector<intptr_t> copied(size_t(adapter->parameterCount));
            for (int32_t i = 0; i < adapter->parameterCount; ++i)
                std::memcpy(&copied[size_t(i)], arguments[i], sizeof(intptr_t));
            adapter->method(*adapter->object, copied, cell);
        } catch (...) {
            cell = 0;
        }
        *static_cast<ffi_sarg*>(result) = cell;
    }
};


// If user32 or either export cannot be found, m_UseUnicode keeps its initial value.
cCDECL::cCDECL()
{
    // Wide names for LoadLibrary only when the desktop is a Unicode window.
    const winstub::HMODULE user32 = winstub::LoadLibraryA("user32");
    if (user32 != 0) {
        auto isWindowUnicode = reinterpret_cast<winstub::BOOL (*)(winstub::HWND)>(
            winstub::GetProcAddress(user32, "IsWindowUnicode"));
        auto getDesktopWindow = reinterpret_cast<winstub::HWND (*)()>(
            winstub::GetProcAddress(user32, "GetDesktopWindow"));
        if (isWindowUnicode && getDesktopWindow)
            m_UseUnicode = isWindowUnicode(getDesktopWindow()) != 0;
        winstub::FreeLibrary(user32);
    }
}

cCDECL::~cCDECL()
{
    if (m_hLibrary != 0)
        winstub::FreeLibrary(m_hLibrary);
}

CallResult cCDECL::CallFunc(const std::string& strDLL, int32_t ReturnType,
                            const std::string& strFunction, std::span<const ParamValue> ParamLongs)
{
    bool libraryChanged = false;
    // The new library is loaded before the old one is freed, so a failed load raises an error and
    // leaves the previous library, name and target in place.
    if (!sameNameIgnoringCase(strDLL, m_LibraryName)) {
        winstub::HMODULE library = 0;
        if (m_UseUnicode) {
            library = winstub::LoadLibraryW(strDLL);
        } else {
            std::string narrow;
            if (winstub::utf8ToNarrow(strDLL, narrow))
                library = winstub::LoadLibraryA(narrow);
        }
        if (library == 0)
            raise(errorDllFailedLoad, "CallFunc");
        if (m_hLibrary != 0)
            winstub::FreeLibrary(m_hLibrary);
        m_hLibrary = library;
        m_LibraryName = strDLL;
        // The old target lived in the library just freed: forget it and its name, so a failed
        // lookup below can never leave a call into unloaded code behind.
        m_Target = nullptr;
        m_FunctionName.clear();
        libraryChanged = true;
    }

    // The export is looked up again when the name differs (compared case-sensitively), when the
    // library has just changed, or when no target is cached.
    if (strFunction != m_FunctionName || libraryChanged || !m_Target) {
        std::string name;
        winstub::FARPROC address = nullptr;
        if (m_hLibrary != 0 && exportName(strFunction, name))
            address = winstub::GetProcAddress(m_hLibrary, name);
        if (!address)
            raise(errorFunctionNotFound, "CallFunc");
        m_Target = address;
        m_FunctionName = strFunction;
    }

    // The argument count is checked only after the lookup, so lookup errors are reported first,
    // and the newly cached target is kept even if this call is refused.
    if (ParamLongs.size() > size_t(maximumArguments))
        raise(errorTooManyParametersCallFunc, "CallFunc");
    return CallCommon(ReturnType, fillArgBlock(ParamLongs, "CallFunc"));
}

CallResult cCDECL::CallPointer(int32_t ReturnType, FnAddr fnAddress,
                               std::span<const ParamValue> ParamLongs)
{
    if (ParamLongs.size() > size_t(maximumArguments))
        raise(errorTooManyParametersCallPointer, "CallPointer");
    // The arguments are converted before m_Target changes, so an overflow error leaves the
    // previously cached target and name untouched.
    const ArgBlock block = fillArgBlock(ParamLongs, "CallPointer");
    // The next CallFunc must look its export up again.
    m_FunctionName.clear();
    m_Target = fnAddress;
    return CallCommon(ReturnType, block);
}

cCDECL::ArgBlock cCDECL::fillArgBlock(std::span<const ParamValue> ParamLongs, const char* member)
{
    ArgBlock block;
    block.count = int32_t(ParamLongs.size());
    for (size_t i = 0; i < ParamLongs.size(); ++i) {
        if (!ParamLongs[i].toCell(block.cells[i]))
            throw CdeclError(errorOverflow, std::string("cCallFunc2.") + member, "Overflow");
    }
    return block;
}

CallResult cCDECL::CallCommon(int32_t ReturnType, const ArgBlock& block)
{
    // The last error is cleared before validation and read right after ffi_call, so m_LastError
    // reflects only the called function.
    winstub::SetLastError(0);
    if (ReturnType < rtByte || ReturnType > rtNone)
        raise(errorUnknownReturnType, "CallCommon");
    // A call without a target (CallPointer with no address) would jump to address 0.
    if (!m_Target)
        raise(errorFunctionNotFound, "CallCommon");

    ffi_type* returnType = cellType();
    if (ReturnType == rtSingle)
        returnType = &ffi_type_float;
    else if (ReturnType == rtDouble)
        returnType = &ffi_type_double;
    else if (ReturnType == rtNone)
        returnType = &ffi_type_void;

    std::array<ffi_type*, maximumArguments> types;
    std::array<void*, maximumArguments> values;
    // Only the first block.count entries are filled, and libffi reads no more than that; a call
    // with no arguments works too.
    for (int32_t i = 0; i < block.count; ++i) {
        types[size_t(i)] = cellType();
        values[size_t(i)] = const_cast<intptr_t*>(&block.cells[size_t(i)]);
    }
    ffi_cif cif;
    if (ffi_prep_cif(&cif, FFI_DEFAULT_ABI, unsigned(block.count), returnType, types.data()) != FFI_OK)
        raise(errorUnknownReturnType, "CallCommon");

    // Large enough for every kind libffi may write.
    union {
        ffi_arg integer;
        float single;
        double real;
    } result{};
    ffi_call(&cif, m_Target, &result, values.data());
    m_LastError = int32_t(winstub::GetLastError());

    // The integer kinds take the low bits of the register result, as the stub stored them.
    const uint64_t bits = uint64_t(result.integer);
    switch (ReturnType) {
    case rtByte:
        return uint8_t(bits & 0xFFu);
    case rtInteger:
        return int16_t(uint16_t(bits & 0xFFFFu));
    case rtLong:
        return int32_t(uint32_t(bits & 0xFFFFFFFFu));
    case rtCurrency:
        return int64_t(bits);
    case rtSingle:
        return result.single;
    case rtDouble:
        return result.real;
    default:
        return std::monostate{};
    }
}

// nIndex picks slot nIndex - 1. Installing into an occupied slot destroys the previous adapter and
// its closure, so the entry address returned earlier for that slot must no longer be called.
FnAddr cCDECL::CallbackCdecl(FnAddr nModFuncAddr, int32_t nParams, int32_t nIndex)
{
    if (nIndex < 1 || nIndex > adapterSlots || nParams < 0 || nParams > adapterSlots)
        raise(errorInvalidParameterCdecl, "CallbackCdecl");
    auto adapter = std::make_unique<Adapter>();
    adapter->parameterCount = nParams;
    adapter->target = nModFuncAddr;
    return installAdapter(std::move(adapter), nIndex, "CallbackCdecl", errorInvalidParameterCdecl);
}

FnAddr cCDECL::CallbackObj(int32_t /*objType*/, std::shared_ptr<CdeclCallbackObject> objCallback,
                           int32_t nParams, int32_t nOrdinal, bool /*bCDECL*/, int32_t nIndex)
{
    if (nIndex < 1 || nIndex > adapterSlots || nParams < 0 || nParams > adapterSlots || !objCallback)
        raise(errorInvalidParameterObj, "CallbackObj");
    const std::vector<CdeclCallbackObject::Method> methods = objCallback->callbackMethods();
    // Ordinals count from the end of the method list: with 5 methods, ordinal 1 picks index 4 and
    // ordinal 2 picks index 3. A null entry at the chosen position is rejected.
    if (methods.size() > methodWalkLimit || nOrdinal < 1 || size_t(nOrdinal) > methods.size()
        || !methods[methods.size() - size_t(nOrdinal)])
        raise(errorOrdinalNotFound, "CallbackObj");

    auto adapter = std::make_unique<Adapter>();
    adapter->parameterCount = nParams;
    adapter->object = std::move(objCallback);
    adapter->method = methods[methods.size() - size_t(nOrdinal)];
    return installAdapter(std::move(adapter), nIndex, "CallbackObj", errorInvalidParameterObj);
}

// Any raise here destroys the adapter, freeing any closure it allocated, before the slot is
// touched, so the slot keeps its previous adapter. Object callbacks return a 32-bit signed
// integer; forwarding ones return a pointer-sized integer.
FnAddr cCDECL::installAdapter(std::unique_ptr<Adapter> adapter, int32_t nIndex, const char* member,
                              uint32_t errorNumber)
{
    const bool forwards = adapter->object == nullptr;
    adapter->argumentTypes.assign(size_t(adapter->parameterCount), cellType());
    ffi_type* returnType = forwards ? cellType() : &ffi_type_sint32;
    if (ffi_prep_cif(&adapter->cif, FFI_DEFAULT_ABI, unsigned(adapter->parameterCount), returnType,
                     adapter->argumentTypes.data()) != FFI_OK)
        raise(errorNumber, member);
    adapter->closure = static_cast<ffi_closure*>(ffi_closure_alloc(sizeof(ffi_closure), &adapter->code));
    if (!adapter->closure)
        raise(errorNumber, member);
    auto handler = forwards ? &Adapter::forwardCall : &Adapter::methodCall;
    if (ffi_prep_closure_loc(adapter->closure, &adapter->cif, handler, adapter.get(), adapter->code)
        != FFI_OK)
        raise(errorNumber, member);
    const FnAddr entry = reinterpret_cast<FnAddr>(adapter->code);
    // Moving the unique_ptr keeps the same Adapter object, so the adapter.get() pointer bound into
    // the closure stays valid.
    m_ThunkPage[size_t(nIndex - 1)] = std::move(adapter);
    return entry;
}
