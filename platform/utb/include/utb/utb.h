// The utility runtime as a module: its exported counters and the text hash.
#pragma once

#include "win/types.h"

// Exports of "Utb.DLL": ordinal 552 is the address of a variable holding the `TrmMem*`;
// ordinal 657 (name "TrmErrorCount") counts status reports, ordinal 658 (name
// "TrmWarningCount") counts warnings. The platform's reset clears both counters.
inline constexpr WORD kUtbOrdinalTrmMem = 552;
inline constexpr WORD kUtbOrdinalErrorCount = 657;
inline constexpr WORD kUtbOrdinalWarningCount = 658;

extern INT gTrmErrorCount;
extern INT gTrmWarningCount;

// Hash of a wide text for the hash containers: h = h * 33 + c over the UTF-16 code units,
// starting at 0, in unsigned 32-bit arithmetic (so "" and a null text hash to 0). The value
// is stable across runs and builds; callers take it modulo their bucket count.
UINT TrmHashKey(LPCWSTR key);
