/*
 * Answers the Win32 clock calls from the system clock, or from a fixed time while one is set. The
 * fixed time is shared by all threads behind a mutex and is handed out as a copy. A reset hook,
 * registered when the program loads, clears it again.
 */
#include "win/time.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <optional>

#include "win/eventlog.h"
#include "win/userdriver.h"

namespace {

struct FixedTime {
    std::mutex lock;
    std::optional<SYSTEMTIME> time;
};

FixedTime& Fixed() {
    // Created on first use, so it exists even when called while other static objects are still
    // being set up.
    static FixedTime fixed;
    return fixed;
}

std::optional<SYSTEMTIME> FixedNow() {
    auto& fixed = Fixed();
    std::lock_guard guard(fixed.lock);
    return fixed.time;
}

WORD DayOfWeek(WORD year, WORD month, WORD day) {
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    // c_encoding counts from Sunday as 0, the same as wDayOfWeek and tm_wday.
    return static_cast<WORD>(std::chrono::weekday(std::chrono::sys_days(date)).c_encoding());
}

SYSTEMTIME Now(bool local) {
    // A fixed time is returned unchanged for both kinds of call, with no shift to the local zone.
    if (auto fixed = FixedNow())
        return *fixed;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm parts{};
    if (local)
        localtime_r(&now.tv_sec, &parts);
    else
        gmtime_r(&now.tv_sec, &parts);
    return {static_cast<WORD>(parts.tm_year + 1900), static_cast<WORD>(parts.tm_mon + 1),
            static_cast<WORD>(parts.tm_wday),        static_cast<WORD>(parts.tm_mday),
            static_cast<WORD>(parts.tm_hour),        static_cast<WORD>(parts.tm_min),
            static_cast<WORD>(parts.tm_sec),         static_cast<WORD>(now.tv_nsec / 1000000)};
}

// The comma expression is there to run AddResetHook during static initialization.
const bool gResetHooked = (trm::AddResetHook(trm::ClearFixedTime), true);

}  // namespace

void GetSystemTime(SYSTEMTIME* utc) {
    if (utc)
        *utc = Now(false);
}

void GetLocalTime(SYSTEMTIME* local) {
    if (local)
        *local = Now(true);
}

namespace trm {

void SetFixedTime(const SYSTEMTIME& utc) {
    SYSTEMTIME time = utc;
    // The caller's day of the week is ignored and worked out from the date.
    time.wDayOfWeek = DayOfWeek(utc.wYear, utc.wMonth, utc.wDay);
    auto& fixed = Fixed();
    std::lock_guard guard(fixed.lock);
    fixed.time = time;
}

void ClearFixedTime() {
    auto& fixed = Fixed();
    std::lock_guard guard(fixed.lock);
    fixed.time.reset();
}

}  // namespace trm

DWORD GetTickCount() {
    // The cast keeps the low 32 bits, so the count wraps around to 0.
    return static_cast<DWORD>(trm::ClockNow());
}
