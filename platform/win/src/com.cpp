/*
 * Maps ProgIDs and CLSIDs to factories in one process-wide table and creates objects from it,
 * beside GUID parsing and formatting, task memory and the COM initialisation count. RegisterProgId
 * fills the table, CLSIDFromProgID turns a name into a CLSID, and CoCreateInstance turns a CLSID
 * into an object through the registered factory. A mutex guards the table. The initialisation
 * count belongs to each thread and is not consulted when an object is created. The reset hook
 * makes hidden classes visible again but keeps the registrations.
 */
#include "win/com.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "win/eventlog.h"
#include "win/strings.h"
#include "win/text.h"

#include <unistd.h>

namespace {

constexpr std::size_t kGuidTextLength = 38;  // "{8-4-4-4-12}"
// Positions in the braced text: the brace is at 0 and eight digits fill 1 to 8, so the first
// hyphen stands at 9.
constexpr std::size_t kHyphens[] = {9, 14, 19, 24};

struct ProgIdClass {
    std::u16string progId;
    CLSID clsid;
    trm::ClassFactory factory;
    bool hidden = false;
};

// An entry pointer from the Find functions holds only while the lock is held, since a later
// push_back may move the entries.
struct ClassTable {
    std::mutex lock;
    std::vector<ProgIdClass> classes;
};

// The table is built on the first call, so static initialisers elsewhere can register classes
// whatever order they run in.
ClassTable& Classes() {
    static ClassTable table;
    return table;
}

// Case is ignored, so names that differ only in case are one ProgID. The view is copied because
// lstrcmpiW needs a terminated text.
bool SameProgId(const std::u16string& a, std::u16string_view b) {
    return lstrcmpiW(a.c_str(), std::u16string(b).c_str()) == 0;
}

// The caller holds the table's lock. Hidden entries are found too, or SetHidden could not restore
// them and RegisterProgId would add a duplicate.
ProgIdClass* FindProgId(std::vector<ProgIdClass>& classes, std::u16string_view progId) {
    for (auto& entry : classes) {
        if (SameProgId(entry.progId, progId))
            return &entry;
    }
    return nullptr;
}

// Hidden entries are passed over, so when two ProgIDs share a CLSID, hiding the first lets the
// second serve it.
ProgIdClass* FindClsid(std::vector<ProgIdClass>& classes, const CLSID& clsid) {
    for (auto& entry : classes) {
        if (!entry.hidden && entry.clsid == clsid)
            return &entry;
    }
    return nullptr;
}

// False means the ProgID was not registered; setting the state it already has still returns true.
bool SetHidden(std::u16string_view progId, bool hidden) {
    auto& table = Classes();
    std::lock_guard guard(table.lock);
    ProgIdClass* entry = FindProgId(table.classes, progId);
    if (!entry)
        return false;
    entry->hidden = hidden;
    return true;
}

void RestoreAllClasses() {
    auto& table = Classes();
    std::lock_guard guard(table.lock);
    for (auto& entry : table.classes)
        entry.hidden = false;
}

thread_local int tComInitCount = 0;

// Every class comes back for the whole process, but only the calling thread's count goes to zero.
void ResetCom() {
    RestoreAllClasses();
    tComInitCount = 0;
}

// Initialising this constant is what adds the hook; the comma expression merely supplies its
// value.
const bool gResetHooked = (trm::AddResetHook(ResetCom), true);

int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Reads `count` hex digits from `pos` on, or fails.
bool ReadHex(std::u16string_view text, std::size_t pos, std::size_t count, std::uint32_t& value) {
    value = 0;
    // Nothing here checks the text's length; ParseGuid tests the shape first, which keeps every
    // index in range.
    for (std::size_t i = pos; i < pos + count; ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0)
            return false;
        // Each digit moves the earlier ones up four bits: "1F" gives 1, then 0x1F. Eight digits
        // fill the value exactly.
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return true;
}

bool HasGuidShape(std::u16string_view text) {
    // The size is compared first because front() and back() are undefined on an empty view.
    if (text.size() != kGuidTextLength || text.front() != u'{' || text.back() != u'}')
        return false;
    for (std::size_t pos : kHyphens) {
        if (text[pos] != u'-')
            return false;
    }
    return true;
}

// Data4 is written while its digits are still being checked, so a failure can leave `guid` partly
// filled. Callers should parse into a scratch value, as CLSIDFromString does.
bool ParseGuid(std::u16string_view text, GUID& guid) {
    if (!HasGuidShape(text))
        return false;
    std::uint32_t data1 = 0, data2 = 0, data3 = 0;
    if (!ReadHex(text, 1, 8, data1) || !ReadHex(text, 10, 4, data2) || !ReadHex(text, 15, 4, data3))
        return false;
    // Data4: two bytes before the last hyphen, six after it.
    constexpr std::size_t kData4Offsets[] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        std::uint32_t byte = 0;
        if (!ReadHex(text, kData4Offsets[i], 2, byte))
            return false;
        guid.Data4[i] = static_cast<BYTE>(byte);
    }
    guid.Data1 = data1;
    guid.Data2 = static_cast<WORD>(data2);
    guid.Data3 = static_cast<WORD>(data3);
    return true;
}

// The digits of `value`, most significant first, `digits` of them in capitals.
void AppendHex(std::u16string& text, std::uint32_t value, int digits) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    // Four digits use the shifts 12, 8, 4 and 0, so 0x1F is written as 001F with its leading
    // zeros.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        text += kDigits[(value >> shift) & 0xF];
}

// Written digit by digit: every object the event log names is formatted so, and a formatted
// print of each cost more than the object's own work.
std::u16string FormatGuid(const GUID& g) {
    std::u16string text;
    text.reserve(kGuidTextLength);
    text += u'{';
    AppendHex(text, g.Data1, 8);
    text += u'-';
    AppendHex(text, g.Data2, 4);
    text += u'-';
    AppendHex(text, g.Data3, 4);
    text += u'-';
    for (int i = 0; i < 8; ++i) {
        if (i == 2)
            text += u'-';
        AppendHex(text, g.Data4[i], 2);
    }
    text += u'}';
    return text;
}

}  // namespace

HRESULT CoCreateGuid(GUID* guid) {
    if (!guid)
        return E_INVALIDARG;
    // Seeded anew in a forked process: a child that went on from its parent's state would make
    // the very ids its parent, or a sister child, made and saved.
    thread_local std::mt19937_64 random{std::random_device{}()};
    thread_local pid_t seededIn = getpid();
    if (const pid_t process = getpid(); process != seededIn) {
        random.seed(std::random_device{}());
        seededIn = process;
    }
    const std::uint64_t high = random();
    const std::uint64_t low = random();
    guid->Data1 = static_cast<DWORD>(high >> 32);
    guid->Data2 = static_cast<WORD>(high >> 16);
    // The low twelve random bits stay and the top digit becomes 4: 0x0ABC turns into 0x4ABC.
    guid->Data3 = static_cast<WORD>((high & 0x0FFF) | 0x4000);  // version 4
    for (int i = 0; i < 8; ++i)
        guid->Data4[i] = static_cast<BYTE>(low >> (56 - 8 * i));
    // The top two bits become 10, so 0xFF turns into 0xBF and the digit after the third hyphen is
    // 8, 9, A or B.
    guid->Data4[0] = static_cast<BYTE>((guid->Data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
    return S_OK;
}

// A null text succeeds and yields CLSID_NULL. A malformed one also leaves CLSID_NULL, but with an
// error.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
    if (!clsid)
        return E_INVALIDARG;
    *clsid = CLSID_NULL;
    if (!text)
        return S_OK;
    GUID parsed{};
    if (!ParseGuid(trm::View(text), parsed))
        return CO_E_CLASSSTRING;
    *clsid = parsed;
    return S_OK;
}

// The caller owns the returned block and frees it with CoTaskMemFree.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
    if (!text)
        return E_INVALIDARG;
    *text = nullptr;
    const std::u16string formatted = FormatGuid(clsid);
    auto* block = static_cast<LPOLESTR>(CoTaskMemAlloc((formatted.size() + 1) * sizeof(OLECHAR)));
    if (!block)
        return E_OUTOFMEMORY;
    std::copy(formatted.begin(), formatted.end(), block);
    block[formatted.size()] = u'\0';
    *text = block;
    return S_OK;
}

LPVOID CoTaskMemAlloc(SIZE_T size) {
    // malloc(0) may return null, which a caller would take for lack of memory, so at least one
    // byte is requested.
    return std::malloc(size ? size : 1);
}

void CoTaskMemFree(LPVOID block) {
    std::free(block);
}

// S_FALSE is a success code too: a repeated call on the same thread still counts and needs its own
// CoUninitialize.
HRESULT CoInitialize(LPVOID) {
    return ++tComInitCount == 1 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    // Surplus calls are ignored, so the count cannot go negative and spoil the next CoInitialize's
    // answer.
    if (tComInitCount > 0)
        --tComInitCount;
}

// A hidden class is reported just like an unregistered one, and `clsid` is then left untouched.
HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
    if (!progId || !clsid)
        return E_INVALIDARG;
    auto& table = Classes();
    std::lock_guard guard(table.lock);
    const ProgIdClass* entry = FindProgId(table.classes, trm::View(progId));
    if (!entry || entry->hidden)
        return CO_E_CLASSSTRING;
    *clsid = entry->clsid;
    return S_OK;
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD, REFIID iid, LPVOID* object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    // Copies taken under the lock, so another thread registering a class cannot change them once
    // the lock is released.
    trm::ClassFactory factory;
    std::u16string name;
    {
        auto& table = Classes();
        std::lock_guard guard(table.lock);
        const ProgIdClass* entry = FindClsid(table.classes, clsid);
        if (entry) {
            factory = entry->factory;
            name = entry->progId;
        }
    }
    // Logged before the factory is tested, so failed requests appear as well, under their GUID
    // instead of a ProgID.
    trm::LogEvent(u"com", u"CoCreateInstance " + (factory ? name : FormatGuid(clsid)));
    if (!factory)
        return REGDB_E_CLASSNOTREG;
    // The factory runs outside the table's lock: an object may create others as it is built.
    return factory(iid, object);
}

namespace trm {

void RegisterProgId(std::u16string_view progId, const CLSID& clsid, ClassFactory factory) {
    auto& table = Classes();
    std::lock_guard guard(table.lock);
    // A second registration replaces the CLSID and factory in place; the entry keeps its hidden
    // flag and its position in the search.
    if (ProgIdClass* entry = FindProgId(table.classes, progId)) {
        entry->clsid = clsid;
        entry->factory = std::move(factory);
        return;
    }
    table.classes.push_back({std::u16string(progId), clsid, std::move(factory)});
}

bool HideProgId(std::u16string_view progId) {
    return SetHidden(progId, true);
}

bool RestoreProgId(std::u16string_view progId) {
    return SetHidden(progId, false);
}

int ComInitCount() {
    return tComInitCount;
}

}  // namespace trm
