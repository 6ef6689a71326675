/*
 * Finds the module this code runs in, which the string lookups, the exports by name and the
 * dialogs' resource handle all depend on. Texts kept in a specification are compared with a string
 * in both resource languages and handed back in the UI language, so a document survives a change
 * of language. The remaining functions turn numbers into text and back, and reach the host through
 * gpTmContext, doing nothing or returning 0 or false when it is null.
 */
#include "bomsheetmodule.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "tmtyp/context.h"
#include "resource.h"
#include "win/afxwin.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/replacefile.h"
#include "win/text.h"
#include "win/module.h"
#include "win/resource.h"

namespace {

constexpr const char16_t* kModuleName = u"Bomsheet.dll";
// The languages the library's resources speak.
constexpr LANGID kLanguages[] = {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA)};

TrmStringW WithoutLeadingDot(const TrmStringW& text) {
    return text.GetLength() > 0 && text.GetString()[0] == u'.' ? TrmStringW(text.GetString() + 1) : text;
}

// Its address lies inside this library, which is all BomsheetModule needs to find the module that
// holds it.
void Anchor() {}

}  // namespace

HMODULE BomsheetModule() {
    // The address comes first because it finds this very module whatever name it was loaded under;
    // the name is only the fallback.
    if (HMODULE own = trm::ModuleFromAddress(reinterpret_cast<const void*>(&Anchor)))
        return own;
    return GetModuleHandleW(kModuleName);
}

TrmStringW LoadModuleString(UINT id) {
    TrmStringW text(id, BomsheetModule());
    if (text.GetLength() > 511)
        return TrmStringW(text.GetString(), 511);
    return text;
}

TrmStringW LoadModuleStringIn(UINT id, LANGID language) {
    HMODULE module = BomsheetModule();
    // String tables are stored in blocks of sixteen, numbered from 1. Id 57740 is in block 57740 /
    // 16 + 1 = 3609, at index 57740 & 15 = 12.
    HRSRC block = module ? FindResourceExW(module, RT_STRING, MAKEINTRESOURCEW((id >> 4) + 1), language) : nullptr;
    if (!block)
        return TrmStringW();
    // A block of sixteen strings, each its length and its characters.
    const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, block)));
    const DWORD size = SizeofResource(module, block);
    DWORD at = 0;
    // Strings have no fixed offsets, so the earlier ones are stepped over by their lengths. The
    // length is a little-endian 16-bit count of characters, hence the doubling for bytes. A length
    // that runs past the block ends the search with an empty text.
    for (UINT index = 0; data && at + 2 <= size; ++index) {
        const DWORD length = data[at] | (data[at + 1] << 8);
        at += 2;
        if (at + 2 * length > size)
            break;
        if (index == (id & 15)) {
            std::u16string text(length, u'\0');
            std::memcpy(text.data(), data + at, 2 * length);
            return TrmStringW(text.c_str());
        }
        at += 2 * length;
    }
    return TrmStringW();
}

// The texts of a string in every language, without the leading '.' the field captions carry;
// kept once found, as names are compared with them wherever they are shown.
const std::vector<TrmStringW>& TextsInAllLanguages(UINT id) {
    // The returned reference stays valid as the map grows, since unordered_map does not move its
    // elements and nothing here erases them.
    static std::unordered_map<UINT, std::vector<TrmStringW>> known;
    if (const auto found = known.find(id); found != known.end())
        return found->second;
    std::vector<TrmStringW> texts;
    for (LANGID language : kLanguages) {
        const TrmStringW text = WithoutLeadingDot(LoadModuleStringIn(id, language));
        if (!text.IsEmpty())
            texts.push_back(text);
    }
    // A module not yet in the table has no texts: nothing is kept for it.
    if (texts.empty()) {
        static const std::vector<TrmStringW> none;
        return none;
    }
    return known.emplace(id, std::move(texts)).first->second;
}

// Both sides lose one leading dot before the comparison, so ".Mass" and "Mass" are the same text.
// An id without texts matches nothing, not even an empty text.
bool IsModuleTextInAnyLanguage(UINT id, const TrmStringW& text) {
    const TrmStringW wanted = WithoutLeadingDot(text);
    for (const TrmStringW& known : TextsInAllLanguages(id)) {
        if (known == wanted)
            return true;
    }
    return false;
}

TrmStringW SessionText(const TrmStringW& text, UINT id) {
    return IsModuleTextInAnyLanguage(id, text) ? WithoutLeadingDot(LoadModuleString(id)) : text;
}

// The listed faults have their own strings. Other leaves the switch and puts the system's
// description of the error code into a format string.
TrmStringW ReplaceFailureReason(const trm::FileReplacement& replacement) {
    switch (replacement.Fault()) {
    case trm::ReplaceFault::None: return TrmStringW();
    case trm::ReplaceFault::EmptyName: return LoadModuleString(IDS_REASON_NO_NAME);
    case trm::ReplaceFault::IsFolder: return LoadModuleString(IDS_REASON_IS_FOLDER);
    case trm::ReplaceFault::NotRegularFile: return LoadModuleString(IDS_REASON_NOT_REGULAR);
    case trm::ReplaceFault::ReadOnly: return LoadModuleString(IDS_REASON_READ_ONLY);
    case trm::ReplaceFault::NoFolder: return LoadModuleString(IDS_REASON_NO_FOLDER);
    case trm::ReplaceFault::FolderDenied: return LoadModuleString(IDS_REASON_FOLDER_DENIED);
    case trm::ReplaceFault::DiskFull: return LoadModuleString(IDS_REASON_DISK_FULL);
    case trm::ReplaceFault::TooLarge: return LoadModuleString(IDS_REASON_TOO_LARGE);
    case trm::ReplaceFault::BadName: return LoadModuleString(IDS_REASON_BAD_NAME);
    case trm::ReplaceFault::Other: break;
    }
    TrmStringW text;
    text.Format(LoadModuleString(IDS_REASON_SYSTEM_REFUSED).GetString(),
                trm::FromUtf8(std::strerror(replacement.Error())).c_str());
    return text;
}

// The module is loaded only when the lookup finds none, and it is not freed here, so the returned
// address stays usable. The message appears for a missing export as well as for a missing module.
FARPROC BomsheetExport(const char* name) {
    HMODULE module = BomsheetModule();
    // The host's loader searches its module folder only, never the current folder.
    if (!module)
        module = LoadLibraryW(kModuleName);
    FARPROC proc = module ? GetProcAddress(module, name) : nullptr;
    if (!proc)
        ShowSpcMessage(u"Bomsheet.dll can't be loaded.", 0);
    return proc;
}

bool IsDocumentSpecificationMode() {
    // Any one of the mask's bits is enough.
    return gpTmContext && (static_cast<DWORD>(gpTmContext->getHostFlavour()) & 0x10A000u) != 0;
}

DWORD PlatformFlagsWord() {
    return gpTmContext ? gpTmContext->getFlagsWord() : 0;
}

INT ShowSpcMessage(LPCWSTR text, UINT style) {
    return gpTmContext ? gpTmContext->messageBox(text, style) : 0;
}

// The previous handle is put back by the destructor, so nested scopes must end in the reverse
// order of their start.
BomsheetResourceScope::BomsheetResourceScope() : m_previous(AfxGetResourceHandle()) {
    AfxSetResourceHandle(BomsheetModule());
}

BomsheetResourceScope::~BomsheetResourceScope() {
    AfxSetResourceHandle(m_previous);
}

namespace {

ITmSettingsSection* SpcSettingsSection() {
    return gpTmContext ? gpTmContext->getSettingsSection(u"TRMSpecification") : nullptr;
}

}  // namespace

void RestoreSpcWindowPlacement(LPCWSTR key, HWND window) {
    if (ITmSettingsSection* section = SpcSettingsSection()) {
        section->restoreWindowPlacement(key, window);
        // The section comes with a reference that the caller has to give back.
        section->Release();
    }
}

void SaveSpcWindowPlacement(LPCWSTR key, HWND window) {
    if (ITmSettingsSection* section = SpcSettingsSection()) {
        section->saveWindowPlacement(key, window);
        section->Release();
    }
}

// The comma becomes a dot before the check, so " 1,5 " is read as 1.5. The final test turns away
// digits whose value is too large for a double.
std::optional<double> ReadSpecNumber(const TrmStringW& text) {
    TrmStringW number(text);
    number.Trim(u" \t");
    number.Replace(u",", u".");
    if (!number.IsNumeric())
        return std::nullopt;
    const double value = number.ParseDouble(u".");
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

TrmStringW PlainNumberText(double value) {
    // Fixed notation needs the room: the largest double has 309 digits before the point, and the
    // smallest ones have over 300 zeros after it. 1e-7 comes out as "0.0000001".
    char buffer[400] = {};
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value, std::chars_format::fixed);
    if (result.ec != std::errc())
        return TrmStringW();
    std::u16string text(buffer, result.ptr);
    return TrmStringW(text.c_str());
}

// Without a format, to_chars picks the shorter of fixed and exponent notation, so 0.5 gives "0.5"
// but 1e-7 gives "1e-07".
TrmStringW ShortestNumberText(double value) {
    char buffer[64] = {};
    const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
    if (result.ec != std::errc())
        return TrmStringW();
    std::u16string text(buffer, result.ptr);
    return TrmStringW(text.c_str());
}

bool CountWithinBounds(double count) {
    constexpr double kLeastCount = 0.001;
    constexpr double kLargestCount = 2147483647.0;
    // Negative counts and NaN fail both parts; 0.0005 fails the lower bound, while 0.001 passes.
    return count == 0 || (count >= kLeastCount && count <= kLargestCount);
}
