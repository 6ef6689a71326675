// The library's own module: its strings, its exports reached through the module table, and
// the host mode it works in.
#pragma once

#include <optional>
#include <vector>

#include "utb/trmstring.h"
#include "win/types.h"

namespace trm {
class FileReplacement;
}

// The module that holds this code ("Bomsheet.dll"); null when it is not in the module table.
HMODULE BomsheetModule();
// A string of the library's string table (at most 511 characters); empty when missing.
TrmStringW LoadModuleString(UINT id);
// String `id` in one of the library's languages (English 0x0409, Russian 0x0419); empty when
// missing.
TrmStringW LoadModuleStringIn(UINT id, LANGID language);
// Whether `text` is string `id` in any language of the library (a leading '.' of either aside,
// as the field captions carry one).
bool IsModuleTextInAnyLanguage(UINT id, const TrmStringW& text);
const std::vector<TrmStringW>& TextsInAllLanguages(UINT id);
// The number a person typed, read alike by the editor's cells and the leader's properties:
// blanks around it aside, an optional sign, digits with "." or "," as the decimal sign; nothing
// for any other text ("abc", "0x10", "1e5", "nan").
std::optional<double> ReadSpecNumber(const TrmStringW& text);
// A count is 0 or lies from a thousandth up to the largest the records' whole numbers hold:
// a smaller one would be shown as "1e-07" or as nothing, and a larger one cut.
bool CountWithinBounds(double count);
// A number as a person would type it back: every digit it holds, never an exponent.
TrmStringW PlainNumberText(double value);
// A number with the fewest digits that still read back as it: what was typed, not a rounding.
TrmStringW ShortestNumberText(double value);
// A text the library gives in every language, as the session shows it: a stored `text` that is
// string `id` in any language is that string in the UI language (without a leading '.'); any
// other text stays.
TrmStringW SessionText(const TrmStringW& text, UINT id);
// Why a replacement of a file failed, in words of the session's language.
TrmStringW ReplaceFailureReason(const trm::FileReplacement& replacement);
// An export of the library, looked up in the module table only: the module that holds this
// code, else an already loaded "Bomsheet.dll", else "Bomsheet.dll" from the host's module
// folder. Never a file from the current folder. Null when there is none.
FARPROC BomsheetExport(const char* name);
// The specification lives in the drawing document (host flavour bits 0x10A000).
bool IsDocumentSpecificationMode();
// The platform flags word; 0 without a platform context.
DWORD PlatformFlagsWord();
// A message through the platform context (nothing without one); the button pressed.
INT ShowSpcMessage(LPCWSTR text, UINT style);
// The placement of a specification window kept under `key` in the settings section
// "TRMSpecification"; nothing without a platform context.
void RestoreSpcWindowPlacement(LPCWSTR key, HWND window);
void SaveSpcWindowPlacement(LPCWSTR key, HWND window);


// The framework's resources are the library's own for the life of the scope (its dialogs run
// inside one).
class BomsheetResourceScope {
public:
    BomsheetResourceScope();
    ~BomsheetResourceScope();
    BomsheetResourceScope(const BomsheetResourceScope&) = delete;
    BomsheetResourceScope& operator=(const BomsheetResourceScope&) = delete;

private:
    HINSTANCE m_previous;
};
