// Debug output, process and thread identity, the last-error value, and the calls that would
// stop or break into the process. Those go through replaceable handlers, so that a test sees a
// DebugBreak or a TerminateProcess without the test process dying.
#pragma once

#include <functional>

#include "win/errors.h"
#include "win/types.h"

// Recorded in the event list under the source "debug" as UTF-8; the narrow text is taken in
// the ANSI code page (Windows-1251). A null text is recorded as an empty one.
void OutputDebugStringA(LPCSTR text);
void OutputDebugStringW(LPCWSTR text);

BOOL IsDebuggerPresent();
void DebugBreak();

// The pseudo handle of the current process (the value -1, as on Windows).
HANDLE GetCurrentProcess();
// Only the current process can be terminated; another handle fails with ERROR_INVALID_HANDLE.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();

// Per thread, like Windows.
void SetLastError(DWORD error);
DWORD GetLastError();

namespace trm {

// Replaceable handlers; an empty member keeps the default. Defaults: no debugger is present,
// DebugBreak is ignored, TerminateProcess ends the process with the exit code. DebugBreak and
// TerminateProcess are logged under the source "process" ("DebugBreak",
// "TerminateProcess 0xFFFFFFFF") whichever handler runs. ResetPlatform restores the defaults.
struct ProcessHooks {
    std::function<bool()> isDebuggerPresent;
    std::function<void()> debugBreak;
    std::function<void(UINT exitCode)> terminateProcess;
};
void SetProcessHooks(ProcessHooks hooks);

// Echo debug output to stderr as well (the host's option); off after ResetPlatform.
void SetDebugEcho(bool on);

}  // namespace trm
