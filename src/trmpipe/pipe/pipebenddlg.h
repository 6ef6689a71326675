// The bending-data export dialog: the table's format (points in one of three coordinate
// systems, or straights) and its destination (a workbook or a text file).
#pragma once

#include "win/afxwin.h"

class CExportBendindDataDialog : public CDialog {
public:
    explicit CExportBendindDataDialog(CWnd* parent);

    // The choices, in the dialog's order; each mirrors one radio button.
    BYTE m_FormatPoints = 1;
    BYTE m_FormatStraights = 0;
    BYTE m_ToExcel = 0;
    BYTE m_ToText = 1;
    BYTE m_SystemGlobal = 1;
    BYTE m_SystemStart = 0;
    BYTE m_SystemEnd = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnInit();
    void OnChoice(UINT id);
    void ShowFormat();
    void ShowDestination();
    void ReadChoices();
    void CheckOnly(UINT on, std::initializer_list<UINT> off);
};
