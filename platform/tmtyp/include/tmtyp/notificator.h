// `gpTmNotificator`: the host's notification list. A plug-in adds lines (a text, a level, a
// parent line, a reactor); the person activates a line and its reactor hears of it through
// `ITmNotifyReactor::OnNotification` with the line's handle.
//
// Lines form groups: a line without a parent (parent 0) or of level -1 is a group line, a line
// whose parent is the handle of an earlier line is its child. Handles are 64-bit, never 0,
// and never reused until a reset. A reactor is held (one reference) while a line names it.
// Every call is logged under the source "notify".
#pragma once

#include <vector>

#include "tmtyp/objbase.h"
#include "utb/trmstring.h"
#include "win/types.h"

// Levels of a line.
inline constexpr INT kNotifyGroup = -1;
inline constexpr INT kNotifyInformation = 1;
inline constexpr INT kNotifyError = 4;

struct TmNotificationLine {
    ULONGLONG handle = 0;
    ULONGLONG parent = 0;
    INT level = 0;
    TrmStringW text;
    ITmNotifyReactor* reactor = nullptr;  // held by the list
};

class ITmNotificator {
public:
    virtual ~ITmNotificator() = default;

    // The handle of the new line; 0 (nothing added) for a null text or an unknown parent.
    virtual ULONGLONG notify(LPCWSTR text, INT level, ULONGLONG parent, ITmNotifyReactor* reactor, INT reserved) = 0;
    // Empties the whole list.
    virtual HRESULT clear() = 0;
    // Removes only the lines of one reactor (with their children); S_FALSE when it had none.
    virtual HRESULT clearReactor(ITmNotifyReactor* reactor) = 0;

    // Stand-in services for tests and the host.
    // The person activates a line: its reactor's answer (false without a reactor or line).
    virtual bool activate(ULONGLONG handle) = 0;
    // Takes one line away, with its children (the host's undo of the command that added it);
    // S_FALSE when the list no longer holds it.
    virtual HRESULT withdraw(ULONGLONG handle) = 0;
    virtual const std::vector<TmNotificationLine>& lines() = 0;
};

extern ITmNotificator* gpTmNotificator;
