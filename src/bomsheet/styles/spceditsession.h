// `SpcEditSession`: what the specification's editing windows (the editor and the position
// editor) do alike from start to close: the warning beep off while they are open, the host told
// of the dialog, the window's placement kept under its key, and a close that happens once.
#pragma once

#include "win/afxwin.h"

class CSpecificationTable;

class SpcEditSession {
public:
    explicit SpcEditSession(LPCWSTR placementKey) : m_placementKey(placementKey) {}

    // The grid's messages must not ring while the user types through it; the beep comes back
    // at the end (not if the host dies first).
    void SilenceBeep();
    // The host's icon, the host's count of open dialogs, and the placement the window had last.
    void Enter(CWnd& window);
    // Before the window closes: restored from a minimised or maximised state, its placement kept.
    void KeepPlacement(CWnd& window);
    // Drops the record cut and never pasted, leaves the host's dialog and gives the beep back;
    // false when the session ended before.
    bool End(CSpecificationTable& grid);

private:
    LPCWSTR m_placementKey;
    BOOL m_bBeep = TRUE;
    bool m_bEnded = false;
};
