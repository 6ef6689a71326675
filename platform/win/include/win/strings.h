// Wide-text functions and code-page conversion. The host's ANSI page is Windows-1251 and its
// OEM page CP866, as on a Russian Windows.
//
// lstrcmpW compares ordinally: code unit by code unit, a shorter text before a longer one it
// begins, so "B" < "a" and equality means identical texts. The result is only ever read as
// <0, 0 or >0. lstrcmpiW folds the Latin and Cyrillic letters (with Ё/ё and the Latin-1
// letters) to lower case first and then compares the same way. A null text counts as empty.
// CompareStringW is the locale-aware comparison: it orders texts as a reader of the locale's
// language does (accents and case weigh less than letters), through ICU's collator.
#pragma once

#include <string>
#include <string_view>

#include "win/errors.h"
#include "win/types.h"

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_THREAD_ACP 3u
#define CP_UTF8 65001u

#define MB_PRECOMPOSED 0x00000001u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_COMPOSITECHECK 0x00000200u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

int lstrcmpW(LPCWSTR a, LPCWSTR b);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
int lstrlenW(LPCWSTR text);
// Copies at most maxLength - 1 characters and always terminates; returns `destination`.
LPWSTR lstrcpynW(LPWSTR destination, LPCWSTR source, int maxLength);

UINT GetACP();    // 1251
UINT GetOEMCP();  // 866

// Windows semantics: a length of -1 takes the text up to and including its terminator (and
// counts it); an output size of 0 asks for the size needed; a short output fails with 0 and
// ERROR_INSUFFICIENT_BUFFER. Code pages: CP_ACP, CP_THREAD_ACP, CP_OEMCP, CP_UTF8, 1251, 866.
// Malformed UTF-8 becomes U+FFFD (or fails with ERROR_NO_UNICODE_TRANSLATION under
// MB_ERR_INVALID_CHARS).
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int textLength, LPWSTR wide, int wideSize);
// A character the page lacks becomes `defaultChar` ('?' when null) and sets *usedDefaultChar.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int textLength, LPSTR narrow, int narrowSize,
                        LPCSTR defaultChar, BOOL* usedDefaultChar);

// ---- Locale-aware comparison ----

#define LOCALE_NEUTRAL 0x0000u
#define LOCALE_INVARIANT 0x007Fu
#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define MAKELCID(language, sort) (static_cast<LCID>(static_cast<WORD>(language)) | (static_cast<LCID>(sort) << 16))

#define NORM_IGNORECASE 0x00000001u
#define NORM_IGNORENONSPACE 0x00000002u
#define NORM_IGNORESYMBOLS 0x00000004u
#define SORT_STRINGSORT 0x00001000u

#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

// CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN; 0 with ERROR_INVALID_PARAMETER for a null
// text, a length below -1 or an unknown flag. A length of -1 reads up to the terminator. The
// user and system defaults are the UI language (trm::UiLanguage); Russian and English have
// their own orders, every other locale (and LOCALE_INVARIANT) the common Unicode order.
// NORM_IGNORECASE ignores case, NORM_IGNORENONSPACE accents (and the Russian Ё's dots),
// NORM_IGNORESYMBOLS blanks and punctuation; SORT_STRINGSORT is accepted and changes nothing.
int CompareStringW(LCID locale, DWORD flags, LPCWSTR a, int aLength, LPCWSTR b, int bLength);

// ---- Numbers in wide text, as the C runtime reads them ----

// Leading blanks, a sign and decimal digits; 0 when no number starts the text. A value beyond
// the range of int gives INT_MAX or INT_MIN.
int _wtoi(LPCWSTR text);
// Leading blanks and a number as strtod reads it in the "C" locale ("." is the only decimal
// sign, so "2,5" reads as 2); 0 when no number starts the text.
double _wtof(LPCWSTR text);
// The numeric conversions of scanf over wide text: %d %i %u %x %o (l and h as on Windows,
// where long is 32-bit; ll and I64 for 64 bits), %f %e %g (with l: double), %*, widths, %%,
// blanks and literal characters. Returns the conversions stored, or -1 (EOF) when the text
// ends before the first one. A text conversion (%s %c %[ %n) is not served: the scan stops there.
int swscanf(LPCWSTR text, LPCWSTR format, ...);

// Wide text to the OEM page (CP866), for DOS-era file formats. CharToOemW writes the whole
// text with its terminator; CharToOemBuffW exactly `length` characters.
BOOL CharToOemW(LPCWSTR text, LPSTR oem);
BOOL CharToOemBuffW(LPCWSTR text, LPSTR oem, DWORD length);

namespace trm {

// The conversions behind the calls above, for the platform's own C++ code. Same pages, same
// '?' for a character the page lacks; an unknown page gives an empty result.
std::u16string FromCodePage(UINT codePage, std::string_view text);
std::string ToCodePage(UINT codePage, std::u16string_view text);

}  // namespace trm
