// The start and close that the specification's editing windows share.
#include "spceditsession.h"

#include "bomsheetmodule.h"
#include "specgrid.h"
#include "tmtyp/context.h"

// Wraps the life of an editing window: SilenceBeep and Enter at its start, KeepPlacement before it
// closes, End at the close. SilenceBeep reads the user's setting before turning the beep off, and
// End writes that value back.
void SpcEditSession::SilenceBeep() {
    ::SystemParametersInfoW(SPI_GETBEEP, 0, &m_bBeep, 0);
    ::SystemParametersInfoW(SPI_SETBEEP, FALSE, nullptr, 0);
}

void SpcEditSession::Enter(CWnd& window) {
    if (!gpTmContext)
        return;
    window.SetIcon(gpTmContext->getIcon(101), FALSE);
    gpTmContext->enterDialog(0);
    RestoreSpcWindowPlacement(m_placementKey, window.GetSafeHwnd());
}

void SpcEditSession::KeepPlacement(CWnd& window) {
    window.SetFocus();
    window.ShowWindow(SW_RESTORE);
    SaveSpcWindowPlacement(m_placementKey, window.GetSafeHwnd());
}

bool SpcEditSession::End(CSpecificationTable& grid) {
    if (m_bEnded)
        return false;
    // Set before the work below, so a second call, even one made during that work, changes
    // nothing.
    m_bEnded = true;
    grid.DropCutRecord();
    if (gpTmContext)
        gpTmContext->leaveDialog();
    ::SystemParametersInfoW(SPI_SETBEEP, m_bBeep, nullptr, 0);
    return true;
}
