// The input dialog of the bevel geometry calculation: the gear type and axial form, angles,
// modules, width, accuracy, finishing, the initial contour, teeth, shifts and the measured
// section (below "More..."). The main data may be taken, and locked, from a bevel strength
// analysis; the analysis wizard runs while the dialog stands aside.
#pragma once

#include "gearinputparts.h"
#include "trmdialog.h"
#include "trmtypes.h"
#include "win/afxcmn.h"

class CStandardMenu;
class CToolBar;
class ITmCalculator;
class ITmGearCalculator;

class CdlgBevelGeom : public CTrmDialog {
public:
    TRM_DECLARE_TRMMEM_OPERATORS("dlgbevelgeom", 1)

    CdlgBevelGeom(ITmGearCalculator* calculator, CWnd* parent);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnMoreLess();
    void OnOuterSection();
    void OnSectionRadio();
    void OnPitchRadio();
    void OnShift();
    void OnThickness();
    void OnStandardContour();
    void OnGearTypeChange();
    void OnTakeFromAnalysis();
    void OnAnalysisWizard();
    BOOL OnHelpInfo(HELPINFO* info);
    void OnDestroy();
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    void BuildEditMenu();
    void LoadValues();
    void LoadFromAnalysis(ITmCalculator& analysis);
    void UnlockAnalysisControls();
    void EnableMeasuredSection();
    // The remembered text of an edit that can be switched to read-only.
    TrmStringW& Kept(int id);
    void Remember(int id);
    void MakeWritable(int id);
    void MakeReadOnly(int id, LPCWSTR text);
    bool IsWritable(int id);
    bool IsCircular();
    bool CheckInputs();
    void WriteInputs();
    void WriteNumber(int control, INT id);
    void WritePair(int first, int second, INT id, bool used);
    void SaveLayout();

    ITmGearCalculator* m_pCalc;
    BYTE m_bExpanded = 0;
    CToolBar* m_pWizardBar = nullptr;
    CToolBar* m_pHelpBar = nullptr;
    TrmStringW m_strBeta;
    TrmStringW m_kept[12];
    INT m_nAxialForm = 0;
    CStandardMenu* m_pEditMenu = nullptr;
    INT m_nMenuEdit = 0;
    GearAnalysisLink m_link;
};

// Runs the dialog: 0 after "Analysis", 1 otherwise, E_POINTER without a calculator.
INT RunBevelGeomDialog(ITmGearCalculator* calculator, HWND parent);
