// Profile (ini) files, read and written on disk at every call. The file is named by a Windows
// path; a bare file name is looked up in the current directory. Section and key names match
// case-insensitively; names and values are trimmed, and a value in matching quotes loses them.
// A file starting with a UTF-16 byte-order mark is read as UTF-16, a file of valid UTF-8 as
// UTF-8, any other as Windows-1251; a file is written back in the encoding it was read in, a
// new one in UTF-8.
#pragma once

#include "win/types.h"

// Like Windows: leading blanks, an optional sign and decimal digits up to the first other
// character ("-1" is -1, "12abc" is 12, "abc" is 0). The default is answered when the file,
// the section or the key is missing, or when the key's value is empty.
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName);

// Copies at most size - 1 characters and terminates; answers the count copied. A missing key
// gives `defaultValue` (trailing blanks cut; null is empty). A null key lists the section's keys,
// a null section the file's sections, each terminated, with a second terminator at the end.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR returned, DWORD size,
                               LPCWSTR fileName);

// Writes "key=value", adding the section and the file as needed. A null value removes the key,
// a null key the whole section.
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName);
