// Wide-text functions and code-page conversion. The host's ANSI page is Windows-1251 and its
// OEM page CP866, as on a Russian Windows.
//
// lstrcmpW compares ordinally: code unit by code unit, a shorter text before a longer one it
// begins, so "B" < "a" and equality means identical texts. The result is only ever read as
// <0, 0 or >0. lstrcmpiW folds the Latin and Cyrillic letters (with Ё/ё and the Latin-1
// letters) to lower case first and then compares the same way. A null text counts as empty.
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
