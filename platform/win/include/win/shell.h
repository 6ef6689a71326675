// Opening documents with their applications. Every request is logged under the source "shell";
// the file is really opened (with the desktop's opener, xdg-open) only when the host asks for it.
#pragma once

#include <functional>
#include <string>

#include "win/types.h"

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10
#define SW_FORCEMINIMIZE 11

#define SE_ERR_FNF 2
#define SE_ERR_NOASSOC 31

// Logged as "verb=<verb> file=<file> params=<params> dir=<dir> show=<show>" (a null text as
// empty); the listener, if any, hears of a file to open. Answers a value above 32 on success, as Windows does. When opening is on, the verb
// "open" (or none) opens the file; the opener runs on its own and is not waited for; a missing
// file answers SE_ERR_FNF, an opener that cannot be started SE_ERR_NOASSOC.
HINSTANCE ShellExecuteW(HWND parent, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show);

namespace trm {

// Off by default and after ResetPlatform.
void SetShellOpen(bool on);

// Told the full path of every file handed over with the verb "open" (or none), whether opening
// is on or not, so that the host can say where a plug-in's file is; none by default and after
// ResetPlatform.
void SetOpenedFileListener(std::function<void(const std::string& path)> listener);

}  // namespace trm
