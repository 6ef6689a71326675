// System time, and a fixed time for tests so that dated outputs are reproducible.
#pragma once

#include "win/types.h"

// 8 x WORD, 16 bytes; the day of the week counts from Sunday = 0.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);

// 100-nanosecond intervals since 1601-01-01 UTC, split in two 32-bit halves.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
static_assert(sizeof(FILETIME) == 8);

using LPSYSTEMTIME = SYSTEMTIME*;
using LPFILETIME = FILETIME*;

void GetSystemTime(SYSTEMTIME* utc);
void GetLocalTime(SYSTEMTIME* local);
// Milliseconds of the user driver's virtual clock, so timed behaviour is reproducible.
DWORD GetTickCount();

namespace trm {

// From now on both calls answer `utc` (its day of the week is recomputed); the local time then
// equals it, so the outputs do not depend on the machine's time zone. ResetPlatform clears it.
void SetFixedTime(const SYSTEMTIME& utc);
void ClearFixedTime();

}  // namespace trm
