// Small services of the runtime: integer switches of the host's settings, file versions of
// system modules and the locale's decimal point.
#pragma once

#include <string_view>

#include "win/types.h"

// The integer stored under `key` in `section` of the host's settings; `defaultValue` when the
// host keeps none there or no settings reader was installed.
INT TrmGetIntSwitch(LPCWSTR section, LPCWSTR key, INT defaultValue);

// The version of a system module by its file name (case-insensitive) as major.minor, such as
// 5.82 for "comctl32.dll"; 0 for a module the runtime does not know.
double TrmGetFileVersion(LPCWSTR moduleName);

// The first character of the decimal point of the C runtime's current numeric locale, '.'
// when the locale gives none. The one home of this helper for every library.
WCHAR DecimalPointChar();

namespace trm {

// The host's settings lie above the runtime: the layer that keeps them installs a reader that
// answers false when the key is missing or not an integer. Null removes it.
using IntSwitchReader = bool (*)(std::u16string_view section, std::u16string_view key, INT& value);
void SetIntSwitchReader(IntSwitchReader reader);

}  // namespace trm
