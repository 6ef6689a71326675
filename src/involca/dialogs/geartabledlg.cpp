// The gear table dialogs' shared opening and closing, help and tips.
#include "geartabledlg.h"

#include <iterator>

#include "engine/gearcalc.h"
#include "resource.h"

namespace {

// The constructor counts the rows with std::size, so a new tip needs only a new row.
constexpr GearTip kTips[] = {{ID_GEAR_HELP, IDS_TIP_HELP}};

}  // namespace

BEGIN_MESSAGE_MAP(CGearTableDlg, CDialog)
    ON_WM_DESTROY()
    ON_WM_HELPINFO()
    ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTW, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

CGearTableDlg::CGearTableDlg(UINT templateId, LPCWSTR helpTopic, ITmObject*& holder, ITmCalculator* calculator,
                             bool pinion, CWnd* parent)
    : CDialog(templateId, parent),
      m_holder(holder),
      m_bPinion(pinion ? 1 : 0),
      m_aids{helpTopic, kTips, static_cast<int>(std::size(kTips))} {
    // Only the queried interface is kept. With a null calculator m_pCalc stays null, so derived
    // dialogs must test it.
    if (calculator)
        calculator->QueryInterface(IID_ITmGearCalculator, reinterpret_cast<void**>(&m_pCalc));
}

CGearTableDlg::~CGearTableDlg() {
    if (m_pCalc)
        m_pCalc->Release();
}

// Help is tried first and ends the handling; other commands, OK and Cancel among them, reach
// CDialog.
BOOL CGearTableDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (m_aids.HelpCommand(*this, LOWORD(wParam)))
        return TRUE;
    return CDialog::OnCommand(wParam, lParam);
}

// The help info is ignored, so F1 acts alike on every control.
BOOL CGearTableDlg::OnHelpInfo(HELPINFO*) {
    return m_aids.ShowHelp(*this);
}

BOOL CGearTableDlg::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
    return m_aids.ToolTipText(header, result);
}

// The bar goes with the window, while the analysis reference lasts until the destructor.
void CGearTableDlg::OnDestroy() {
    CDialog::OnDestroy();
    FreeDialogToolBar(m_pHelpBar);
}
