// `CGearTableDlg`: what the parameter-table dialogs of a gear ring (spur, straight and circular
// bevel) share: the analysis they read with one reference, the side (pinion or gear), the
// holder that receives the built table, the help bar with its help and tip, and F1.
#pragma once

#include "dlgservices.h"
#include "trmtypes.h"
#include "win/afxcmn.h"

class CToolBar;
class GearTableBuilder;
class ITmCalculator;
class ITmGearCalculator;
class ITmObject;

class CGearTableDlg : public CDialog {
public:
    // `holder` receives the built table with one reference.
    CGearTableDlg(UINT templateId, LPCWSTR helpTopic, ITmObject*& holder, ITmCalculator* calculator, bool pinion,
                  CWnd* parent);
    ~CGearTableDlg() override;

protected:
    // The help button's command; any other goes to the dialog.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnHelpInfo(HELPINFO* info);
    void OnDestroy();
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

    ITmObject*& m_holder;
    ITmGearCalculator* m_pCalc = nullptr;  // one reference
    BYTE m_bPinion;
    CToolBar* m_pHelpBar = nullptr;

private:
    GearDialogAids m_aids;
};
