/*
 * Backs Win32 debug, process and last-error calls with POSIX ones, event log entries and
 * replaceable hooks. Debug output, breaks and terminations are logged; the hooks, shared by all
 * threads under a mutex, then decide what a break or termination does. The last error is kept per
 * thread.
 */
#include "win/debug.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "win/eventlog.h"
#include "win/strings.h"
#include "win/text.h"

namespace {

constexpr const char* kDebugSource = "debug";
constexpr const char* kProcessSource = "process";

thread_local DWORD tLastError = ERROR_SUCCESS;
std::atomic<bool> gDebugEcho{false};

struct Hooks {
    std::mutex lock;
    trm::ProcessHooks hooks;
};

Hooks& CurrentHooks() {
    static Hooks hooks;
    return hooks;
}

// Returns a copy so that hooks run after the lock is released; a hook can then call
// SetProcessHooks without deadlocking on the non-recursive mutex.
trm::ProcessHooks HooksCopy() {
    auto& current = CurrentHooks();
    std::lock_guard guard(current.lock);
    return current.hooks;
}

void RecordDebugText(std::string text) {
    if (gDebugEcho) {
        std::fputs(text.c_str(), stderr);
        std::fflush(stderr);
    }
    trm::LogEvent(kDebugSource, std::move(text));
}

void ResetDebug() {
    trm::SetProcessHooks({});
    trm::SetDebugEcho(false);
    // Clears the value of the thread running the reset; other threads keep theirs.
    SetLastError(ERROR_SUCCESS);
}

// The comma expression registers ResetDebug during static initialization; the bool merely gives
// the call somewhere to live.
const bool gResetHooked = (trm::AddResetHook(ResetDebug), true);

}  // namespace

void OutputDebugStringA(LPCSTR text) {
    RecordDebugText(trm::ToUtf8(trm::FromCodePage(CP_ACP, text ? text : "")));
}

void OutputDebugStringW(LPCWSTR text) {
    RecordDebugText(trm::ToUtf8(trm::View(text)));
}

BOOL IsDebuggerPresent() {
    auto hooks = HooksCopy();
    return hooks.isDebuggerPresent && hooks.isDebuggerPresent() ? TRUE : FALSE;
}

void DebugBreak() {
    trm::LogEvent(kProcessSource, "DebugBreak");
    if (auto hooks = HooksCopy(); hooks.debugBreak)
        hooks.debugBreak();
}

HANDLE GetCurrentProcess() {
    return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
}

BOOL TerminateProcess(HANDLE process, UINT exitCode) {
    if (process != GetCurrentProcess()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // The longest text is 19 characters plus 8 hex digits and the terminator, 28 bytes.
    char text[32];
    std::snprintf(text, sizeof text, "TerminateProcess 0x%08X", exitCode);
    trm::LogEvent(kProcessSource, text);
    // With a hook set, execution continues in the caller if the hook returns.
    if (auto hooks = HooksCopy(); hooks.terminateProcess) {
        hooks.terminateProcess(exitCode);
        return TRUE;
    }
    // Like Windows: no destructors, no exit handlers; only the pending output is kept.
    std::fflush(nullptr);
    // A POSIX parent using wait sees only the low 8 bits, so 0x103 arrives as 3.
    std::_Exit(static_cast<int>(exitCode));
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

DWORD GetCurrentThreadId() {
    return static_cast<DWORD>(gettid());
}

void SetLastError(DWORD error) {
    tLastError = error;
}

DWORD GetLastError() {
    return tLastError;
}

namespace trm {

void SetProcessHooks(ProcessHooks hooks) {
    auto& current = CurrentHooks();
    std::lock_guard guard(current.lock);
    current.hooks = std::move(hooks);
}

void SetDebugEcho(bool on) {
    gDebugEcho = on;
}

}  // namespace trm
