// Core types shared by every unit of a deliverable: the tracked allocator and the debug
// switches, the trace reporter with its debug-monitor client, the failure-report macros, the
// platform base object and the counted pointers.
//
// Everything here is compiled into each deliverable; module-wide state is held in inline
// variables, which stay private to a plug-in because plug-ins hide their symbols.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

#include "utb/trmmem.h"
#include "utb/trmstring.h"
#include "utb/utb.h"
#include "win/com.h"
#include "win/debug.h"
#include "win/module.h"
#include "win/msgbox.h"
#include "win/profile.h"
#include "win/strings.h"
#include "win/text.h"
#include "win/types.h"
#include "win/window.h"

// ---------------------------------------------------------------------------------------------
// Tracked allocation

// The allocator of the utility runtime, looked up once; null until the first allocation.
inline TrmMem* gpTrmMem = nullptr;

// The allocator behind every container block and every object handed to the platform. The
// runtime must have been loaded by the platform: without it the process is stopped.
inline TrmMem* GetTrmMem() {
    if (gpTrmMem)
        return gpTrmMem;
    HMODULE utb = GetModuleHandleW(u"Utb.DLL");
    // A runtime without the allocator export is as unusable as no runtime at all.
    auto* slot = utb ? reinterpret_cast<TrmMem**>(GetProcAddress(utb, kUtbOrdinalTrmMem)) : nullptr;
    if (!slot) {
        MessageBoxA(nullptr, "Utb.DLL not loaded, program terminating...", "TrmMem",
                    MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST);
        TerminateProcess(GetCurrentProcess(), 0xFFFFFFFF);
        return nullptr;
    }
    gpTrmMem = *slot;
    return gpTrmMem;
}

// Class-level allocation through TrmMem, tagged with the declaring header and line. The
// allocation is noexcept so that a refused block makes `new` yield null without constructing.
#define TRM_DECLARE_TRMMEM_OPERATORS(file, line)                          \
    static void* operator new(std::size_t size) noexcept {               \
        return GetTrmMem()->Alloc(size, file, line, 0);                  \
    }                                                                     \
    static void operator delete(void* block) noexcept {                  \
        GetTrmMem()->Free(block, file, line, 0);                         \
    }                                                                     \
    static void* operator new(std::size_t, void* where) noexcept {       \
        return where;                                                     \
    }                                                                     \
    static void operator delete(void*, void*) noexcept {}

// ---------------------------------------------------------------------------------------------
// Debug switches of "utb.ini" beside the module

inline constexpr DWORD kTrmJumpArrOnAdd = 1;
inline constexpr DWORD kTrmJumpArrOnRemove = 2;
inline constexpr DWORD kTrmDefecateMem = 4;
inline constexpr DWORD kTrmIniPathSize = 2048;

inline DWORD gTrmMemIniFlags = 0;
inline bool gTrmMemIniRead = false;

// Fills `path` with "utb.ini" in the folder of the module that holds this code; false when the
// module's path cannot be had or has no folder part.
inline bool TrmModuleIniPath(WCHAR* path, DWORD size) {
    std::memset(path, 0, size * sizeof(WCHAR));
    // The executable itself is not a table module: its null handle names the executable.
    HMODULE module = trm::ModuleFromAddress(&gTrmMemIniFlags);
    if (GetModuleFileNameW(module, path, size) == 0)
        return false;
    WCHAR* slash = nullptr;
    for (WCHAR* c = path; *c; ++c) {
        if (*c == u'\\')
            slash = c;
    }
    if (!slash)
        return false;
    WCHAR* name = slash + 1;
    lstrcpynW(name, u"utb.ini", static_cast<int>(size - (name - path)));
    return true;
}

// The switch word, read from the ini file on the first call only.
inline DWORD TrmMemIniFlags() {
    if (gTrmMemIniRead)
        return gTrmMemIniFlags;
    gTrmMemIniRead = true;
    WCHAR path[kTrmIniPathSize];
    if (!TrmModuleIniPath(path, kTrmIniPathSize))
        return 0;
    if (GetPrivateProfileIntW(u"utb", u"JumpArrOnAdd", 0, path) != 0)
        gTrmMemIniFlags |= kTrmJumpArrOnAdd;
    if (GetPrivateProfileIntW(u"utb", u"JumpArrOnRemove", 0, path) != 0)
        gTrmMemIniFlags |= kTrmJumpArrOnRemove;
    if (GetPrivateProfileIntW(u"utb", u"DefecateMem", 0, path) != 0)
        gTrmMemIniFlags |= kTrmDefecateMem;
    return gTrmMemIniFlags;
}

// Each unit keeps its own copy of the switches, taken while the module is initialised.
[[maybe_unused]] static const bool gTrmDefecateMem = (TrmMemIniFlags() & kTrmDefecateMem) != 0;
[[maybe_unused]] static const bool gTrmJumpArrOnAdd = (TrmMemIniFlags() & kTrmJumpArrOnAdd) != 0;
[[maybe_unused]] static const bool gTrmJumpArrOnRemove = (TrmMemIniFlags() & kTrmJumpArrOnRemove) != 0;

// 0 not decided yet, -1 off, 1 on.
inline INT gTrmAssertState = 0;

// Assertions are on only while a debug monitor runs and "trmassert" asks for them; decided once.
inline bool TrmAssertEnabled() {
    if (gTrmAssertState != 0)
        return gTrmAssertState > 0;
    gTrmAssertState = -1;
    if (!FindWindowW(u"_indebmon", nullptr))
        return false;
    auto path = std::make_unique<WCHAR[]>(kTrmIniPathSize);
    if (!TrmModuleIniPath(path.get(), kTrmIniPathSize))
        return false;
    if (GetPrivateProfileIntW(u"utb", u"trmassert", 0, path.get()) == 0)
        return false;
    gTrmAssertState = 1;
    return true;
}

inline bool gTrmAssert = TrmAssertEnabled();

// ---------------------------------------------------------------------------------------------
// Trace reporter and debug-monitor client

inline constexpr UINT kTrmMonitorMessage = 0x5002;
inline constexpr INT kTrmMonitorMagic = 1916;
inline constexpr INT kTrmMonitorKindFlag = 0x100;
inline constexpr INT kTrmExePathSize = 256;

// Kinds and colours of the reports this system sends.
inline constexpr INT kTrmKindError = 2;
inline constexpr INT kTrmColourError = 255;
inline constexpr INT kTrmKindWarning = 0x8040000;
inline constexpr INT kTrmColourWarning = 190;
inline constexpr INT kTrmColourSelfInsert = 25790;
inline constexpr INT kTrmKindStatus = 0xC080000;

// One report as the monitor receives it: sent by address, valid while SendMessageW runs.
struct TrmMonitorRecord {
    DWORD processId;
    DWORD threadId;
    DWORD textLength;  // wide characters, without the terminator
    DWORD reserved1;
    const WCHAR* text;
    DWORD fileLength;  // bytes, without the terminator; 0 without a file
    DWORD reserved2;
    const char* file;
    INT line;
    INT kind;
    INT colour;
    INT magic;
    const WCHAR* exeName;
    INT exeNameLength;
    DWORD reserved3;
};

static_assert(sizeof(TrmMonitorRecord) == 72);
static_assert(offsetof(TrmMonitorRecord, text) == 16);
static_assert(offsetof(TrmMonitorRecord, file) == 32);
static_assert(offsetof(TrmMonitorRecord, exeName) == 56);

// The client of the debug monitor: one per trace entry point, connected on its first report.
struct TrmDebugMonitor {
    TrmDebugMonitor() = default;
    // The base name points into the client's own path.
    TrmDebugMonitor(const TrmDebugMonitor&) = delete;
    TrmDebugMonitor& operator=(const TrmDebugMonitor&) = delete;

    DWORD m_processId = 0;
    WCHAR m_exePath[kTrmExePathSize] = {};
    WCHAR* m_baseName = nullptr;
    INT m_baseNameLength = 0;
    HWND m_monitor = nullptr;

    void Connect() {
        m_monitor = FindWindowW(u"_indebmon", nullptr);
        m_processId = GetCurrentProcessId();
        m_baseName = nullptr;
        GetModuleFileNameW(nullptr, m_exePath, kTrmExePathSize);
        // A path without a folder part is its own base name.
        m_baseName = m_exePath;
        for (WCHAR* c = m_exePath; *c; ++c) {
            if (*c == u'\\')
                m_baseName = c + 1;
        }
        m_baseNameLength = static_cast<INT>(trm::StrLen(m_baseName));
    }

    bool Send(const WCHAR* text, const char* file, INT line, INT kind, INT colour) {
        if (!m_monitor)
            return false;
        if (!IsWindow(m_monitor)) {
            m_monitor = FindWindowA("_indebmon", nullptr);
            if (!m_monitor)
                return false;
        }
        TrmMonitorRecord record;
        record.processId = m_processId;
        record.threadId = GetCurrentThreadId();
        record.textLength = static_cast<DWORD>(trm::StrLen(text));
        record.text = text;
        record.fileLength = file ? static_cast<DWORD>(std::strlen(file)) : 0;
        record.file = file;
        record.line = file ? line : 0;
        record.kind = kind | kTrmMonitorKindFlag;
        record.colour = colour & 0xFFFFFF;
        record.magic = kTrmMonitorMagic;
        record.exeName = m_baseName;
        record.exeNameLength = m_baseNameLength;
        SendMessageW(m_monitor, kTrmMonitorMessage, reinterpret_cast<WPARAM>(&record),
                     static_cast<LPARAM>(m_processId));
        return true;
    }

    bool SendA(const char* text, const char* file, INT line, INT kind, INT colour) {
        const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
        if (length <= 0)
            return false;
        // Short texts convert on the stack; a long one takes the heap rather than the stack.
        constexpr int kStackChars = 512;
        WCHAR local[kStackChars];
        std::unique_ptr<WCHAR[]> heap;
        WCHAR* wide = local;
        if (length > kStackChars) {
            heap = std::make_unique<WCHAR[]>(length);
            wide = heap.get();
        }
        if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, length) == 0)
            return false;
        return Send(wide, file, line, kind, colour);
    }
};

// The client of one entry point, connected when the entry point reports first.
struct TrmConnectedMonitor : TrmDebugMonitor {
    TrmConnectedMonitor() { Connect(); }
};

inline bool TrmTraceA(const char* text, INT kind, INT colour, const char* file, INT line) {
    static TrmConnectedMonitor client;
    if (!client.m_monitor)
        return false;
    return client.SendA(text, file, line, kind, colour);
}

inline bool TrmTraceW(const WCHAR* text, INT kind, INT colour, const char* file, INT line) {
    static TrmConnectedMonitor client;
    if (!client.m_monitor)
        return false;
    return client.Send(text, file, line, kind, colour);
}

inline bool TrmTraceS(TrmStringW text, INT kind, INT colour, const char* file, INT line) {
    static TrmConnectedMonitor client;
    if (!client.m_monitor)
        return false;
    return client.Send(text.GetString(), file, line, kind, colour);
}

// Reports a failed status; every report is counted by the runtime, monitor or not.
inline void TrmReportHResult(DWORD code, const WCHAR* macro, const char* file, INT line) {
    ++gTrmErrorCount;
    TrmStringW name(macro);
    TrmStringW text;
    if (code == 0xCCCCCCCC)
        text.Format(u"ERROR '%s'", name.GetString());
    else
        text.Format(u"ERROR(%X) '%s'", code, name.GetString());
    TrmTraceS(text, kTrmKindStatus, kTrmColourWarning, file, line);
}

// Failure reports: the step's file and line go to the monitor, then the caller returns the
// code, leaves its loop or goes on with the next pass.
#define ERRRET(code)                                                                    \
    do {                                                                                \
        TrmTraceW(u"ERRRET : ", kTrmKindError, kTrmColourError, __FILE__, __LINE__);    \
        return (code);                                                                  \
    } while (0)
// The loop forms are expressions (a statement expression may leave the loop around it), so
// that they read as one statement after an `if`, with or without an `else`.
#define ERRBREAK                                                                     \
    ({                                                                               \
        TrmTraceW(u"ERRBREAK : ", kTrmKindError, kTrmColourError, __FILE__, __LINE__); \
        break;                                                                       \
    })
#define ERRCONTINUE                                                                     \
    ({                                                                                  \
        TrmTraceW(u"ERRCONTINUE : ", kTrmKindError, kTrmColourError, __FILE__, __LINE__); \
        continue;                                                                       \
    })
// Status reports of a failed call.
#define ERRRET_VODOR(code)                                                             \
    do {                                                                               \
        const HRESULT trmFailedStatus = (code);                                        \
        TrmReportHResult(static_cast<DWORD>(trmFailedStatus), u"ERRRET vodor", __FILE__, \
                         __LINE__);                                                    \
        return trmFailedStatus;                                                        \
    } while (0)
#define ERRBREAK_VODOR(code)                                                                  \
    ({                                                                                        \
        TrmReportHResult(static_cast<DWORD>(code), u"ERRBREAK vodor", __FILE__, __LINE__); \
        break;                                                                                \
    })

// Exhausted memory is the one condition the core raises: reported, then thrown as a status.
[[noreturn]] inline void TrmThrowOutOfMemory(const char* file, INT line) {
    TrmTraceA("E_CHECK_OUT_OF_MEMORY", kTrmKindWarning, kTrmColourWarning, file, line);
    throw static_cast<HRESULT>(E_OUTOFMEMORY);
}

// ---------------------------------------------------------------------------------------------
// Counted pointers

// Path of this header, for the class-level allocation of the platform base object.
inline constexpr const char* kTrmTypesFile = __FILE__;

// Misuse of a pointer holder: reported to the monitor, then a stop in an attached debugger.
inline void TrmAlert(const WCHAR* text) {
    TrmTraceW(text, kTrmKindWarning, kTrmColourWarning, nullptr, 0);
    if (IsDebuggerPresent())
        DebugBreak();
}

// Reference counting goes through the object's IUnknown where it has one.
template <class T>
void TrmAddRef(T* object) {
    if constexpr (std::is_base_of_v<IUnknown, T>)
        static_cast<IUnknown*>(object)->AddRef();
    else
        object->AddRef();
}

template <class T>
void TrmRelease(T* object) {
    if constexpr (std::is_base_of_v<IUnknown, T>)
        static_cast<IUnknown*>(object)->Release();
    else
        object->Release();
}

// The result of QueryInterface for `iid` in `*result` (null when refused); E_POINTER for no object.
inline HRESULT TrmQueryInterface(IUnknown* object, REFIID iid, void** result) {
    *result = nullptr;
    if (!object)
        return E_POINTER;
    return object->QueryInterface(iid, result);
}

// Owns one reference to an object reached by a run-time class check.
template <class T>
class TObjPtr {
public:
    TObjPtr() = default;
    TObjPtr(const TObjPtr& source) : p(source.p) {
        if (p)
            TrmAddRef(p);
    }
    ~TObjPtr() { Release(); }

    // The new reference is taken before the held one goes, so that reassigning the object that
    // only this holder keeps alive is safe; an object that is not a T is left alone.
    template <class U>
    T* operator=(U* object) {
        T* cast = object ? dynamic_cast<T*>(object) : nullptr;
        if (cast)
            TrmAddRef(cast);
        T* old = p;
        p = cast;
        if (old)
            TrmRelease(old);
        return p;
    }

    T* operator=(const TObjPtr& source) { return *this = source.p; }

    // Adopts the caller's reference.
    void Attach(T* object) {
        Release();
        if (!IsValid(object))
            return TrmAlert(u"ALERT! TObjPtr::Attach(ptr), [ptr] is invalid");
        p = object;
    }

    T* Detach() {
        T* object = p;
        p = nullptr;
        return object;
    }

    T* operator->() const { return Checked(u"ALERT! TObjPtr::operator ->(), this->p is invalid"); }
    operator T*() const { return Checked(u"ALERT! TObjPtr::operator T*(), this->p is invalid"); }

    bool operator!() const {
        if (!p)
            return true;
        if (IsValid(p))
            return false;
        TrmAlert(u"ALERT! TObjPtr::operator bool(), this->p is invalid");
        return true;
    }

    T* Get() const { return p; }
    T* GetInterfacePtr() const { return p; }

    void Release() {
        T* old = p;
        p = nullptr;
        if (old)
            TrmRelease(old);
    }

    // The validity hook of the checked accessors; every pointer passes.
    static bool IsValid(const T*) { return true; }

    T* p = nullptr;

private:
    T* Checked(const WCHAR* alert) const {
        if (IsValid(p))
            return p;
        TrmAlert(alert);
        return nullptr;
    }
};

// Owns one reference to a plain counted interface.
template <class I>
class TComPtr {
public:
    TComPtr() = default;
    TComPtr(I* object) : p(object) {
        if (p)
            TrmAddRef(p);
    }
    TComPtr(const TComPtr& source) : TComPtr(source.p) {}
    ~TComPtr() { Release(); }

    TComPtr& operator=(I* object) {
        if (object)
            TrmAddRef(object);
        I* old = p;
        p = object;
        if (old)
            TrmRelease(old);
        return *this;
    }
    TComPtr& operator=(const TComPtr& source) { return *this = source.p; }

    I* operator->() const { return p; }
    I* Get() const { return p; }
    operator I*() const {
        if (IsValid(p))
            return p;
        TrmAlert(u"ALERT! TComPtr::operator T*(), this->p is invalid");
        return nullptr;
    }

    void Release() {
        I* old = p;
        p = nullptr;
        if (old)
            TrmRelease(old);
    }

    static bool IsValid(const I*) { return true; }

    I* p = nullptr;
};

// The interface id of an interface: its `kIid` member unless specialised.
template <class I>
inline constexpr const IID& TrmIidOf = I::kIid;
template <>
inline constexpr const IID& TrmIidOf<IUnknown> = IID_IUnknown;

// Owns one reference to the interface `iid` of an object, queried on assignment.
template <class I, const IID& iid = TrmIidOf<I>>
class TComQIPtr {
public:
    TComQIPtr() = default;
    TComQIPtr(IUnknown* object) { TrmQueryInterface(object, iid, reinterpret_cast<void**>(&p)); }
    TComQIPtr(const TComQIPtr& source) : p(source.p) {
        if (p)
            TrmAddRef(p);
    }
    ~TComQIPtr() { Release(); }

    TComQIPtr& operator=(const TComQIPtr& source) {
        Assign(source.p);
        return *this;
    }
    I* operator=(I* object)
        requires(!std::is_same_v<I, IUnknown>)
    {
        return Assign(object);
    }
    I* operator=(IUnknown* object) { return AssignUnknown(object); }

    // The new reference is taken before the old one goes; the held pointer changes nothing.
    I* Assign(I* object) {
        if (object == p)
            return p;
        I* old = p;
        p = object;
        if (p)
            TrmAddRef(p);
        if (old)
            TrmRelease(old);
        return p;
    }

    I* AssignUnknown(IUnknown* object) {
        if (object == Unknown(p))
            return p;
        I* old = p;
        p = nullptr;
        if constexpr (std::is_same_v<I, IUnknown>) {
            p = object;
            if (p)
                TrmAddRef(p);
        } else {
            TrmQueryInterface(object, iid, reinterpret_cast<void**>(&p));
        }
        if (old)
            TrmRelease(old);
        return p;
    }

    I* operator->() const { return p; }
    operator I*() const { return p; }
    I* GetInterfacePtr() const { return p; }
    bool operator!() const { return !p; }

    void Release() {
        I* old = p;
        p = nullptr;
        if (old)
            TrmRelease(old);
    }

    I* p = nullptr;

private:
    static IUnknown* Unknown(I* object) { return object ? static_cast<IUnknown*>(object) : nullptr; }
};

// ---------------------------------------------------------------------------------------------
// Tolerance comparisons of doubles. The boundaries (strict or inclusive) are relied on
// throughout; a NaN operand makes the four base tests false and their negations true.

inline bool IsEqualTol(double x, double y, double tol) {
    return std::fabs(y - x) <= tol;
}

// y lies within tol of the centre x, bounds included.
inline bool IsInRange(double x, double y, double tol) {
    return x - tol <= y && y <= x + tol;
}

inline bool IsNotEqualTol(double x, double y, double tol) {
    return !IsInRange(x, y, tol);
}

inline bool IsGreaterOrEqualTol(double x, double y, double tol) {
    return x >= y - tol;
}

inline bool IsGreaterTol(double x, double y, double tol) {
    return x - tol > y;
}

inline bool IsLessOrEqualTol(double x, double y, double tol) {
    return !IsGreaterTol(x, y, tol);
}

inline bool IsLessTol(double x, double y, double tol) {
    return !IsGreaterOrEqualTol(x, y, tol);
}

// The wall rings from p - 2q to p and from r - 2s to r overlap by more than 1e-4.
inline bool IsOverlapTol(double p, double q, double r, double s) {
    return p - 2 * q < r - 1e-4 && r - 2 * s < p - 1e-4;
}

// ---------------------------------------------------------------------------------------------
// Ids and kind codes

inline bool GuidEquals(const GUID& a, const GUID& b) {
    ULONGLONG halvesA[2];
    ULONGLONG halvesB[2];
    std::memcpy(halvesA, &a, sizeof halvesA);
    std::memcpy(halvesB, &b, sizeof halvesB);
    return halvesA[0] == halvesB[0] && halvesA[1] == halvesB[1];
}

// Connection codes of pipes with an external cone.
inline bool IsExternalConeKind(INT code) {
    return code == 1 || code == 3;
}
