// Named styles in the platform database, their two value texts, style files, and the way code
// reaches the library's own style exports.
#pragma once

#include <vector>

#include "tmtyp/database.h"
#include "trmspecification/specstyle.h"

inline constexpr ULONGLONG kDefaultStylesObjectId = 0x4EB7C0045C6353C2ull;

ULONGLONG GetStylesObjectId();
// The style record of that name (created when asked), with one reference; null when none.
IDBElement* OpenStyleRecord(LPCWSTR name, bool create);
void ListStyleNames(TrmArray<TrmStringW>& names, TrmStringW& defaultName, bool all);
bool SaveStyle(LPCWSTR name, ISpecificationStyle* style);
// The stored style of that name as a new style (the body of the export LoadStyle).
ISpecificationStyle* LoadStoredStyle(LPCWSTR name);
bool IsStyleKindCompatible(LONG current, LONG stored);
// The style kind records are created with and listed for: the style manager's current kind,
// 0 without a style manager.
LONG CurrentStyleKind();

// Through the library's exports "CreateSpcStyle" and "LoadStyle" (module table look-up; the
// module argument is accepted for the callers that pass theirs).
ISpecificationStyle* CreateStyleObject(HMODULE module);
ISpecificationStyle* LoadStyleByName(LPCWSTR name, HMODULE module);

// The older value text: three characters skipped, a decimal count, a blank, two hexadecimal
// digits a byte and one more character. False for text that does not hold what it announces.
bool DecodeHexStyleText(LPCWSTR text, std::vector<BYTE>& bytes);

// Style files: "SSF!@", a 32-bit count and the buffer form.
inline constexpr char kStyleFileMagic[5] = {'S', 'S', 'F', '!', '@'};
// What reading a style file came to; anything but Loaded leaves the style as it was.
enum class StyleFileRead { Loaded, Unreadable, NotStyleFile, Damaged, Newer };
StyleFileRead ReadStyleFileBytes(const std::vector<BYTE>& file, ISpecificationStyle* style);
std::vector<BYTE> MakeStyleFileBytes(ISpecificationStyle* style);
StyleFileRead LoadStyleFile(LPCWSTR path, ISpecificationStyle* style);
// The names a style file cannot carry: it keeps them in the system's ANSI code page, which turns
// any other character into '?'. One line per name, quoted, with the characters it would lose;
// empty when every name fits.
TrmStringW StyleFileLosses(ISpecificationStyle* style);
// Replaces the file whole or not at all (see trm::FileReplacement): a read-only file, a folder,
// a pipe or a device is never written over, through a link or not. False when the file was
// not written, with the reason in words of the session's language in `reason` when given.
bool SaveStyleFile(LPCWSTR path, ISpecificationStyle* style, TrmStringW* reason = nullptr);
