// The input dialog of the spur design calculation: loads, life, scheme, load conditions,
// profile shifts and the steels of pinion and gear; "Analysis" writes them all into the
// calculator. A lower block (reverse run, root finishing) is shown on demand.
#pragma once

#include "gearinputparts.h"
#include "trmtypes.h"
#include "win/afxcmn.h"

class CStandardMenu;
class CToolBar;
class ITmGearCalculator;

class CdlgSpurCalc : public CDialog {
public:
    TRM_DECLARE_TRMMEM_OPERATORS("dlgspurcalc", 1)

    CdlgSpurCalc(ITmGearCalculator* calculator, CWnd* parent);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnMoreLess();
    void OnSchemePicture();
    void OnReverse();
    void OnPinionMaterialChange();
    void OnGearMaterialChange();
    void OnGearTypeChange();
    void OnForwardKillFocus();
    BOOL OnHelpInfo(HELPINFO* info);
    void OnDestroy();
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    void CreateToolBars();
    void BuildEditMenu();
    void FillLists();
    void LoadValues();
    void UpdateControlStates();
    void WriteInputs();
    void SaveDialogState();

    ITmGearCalculator* m_pCalc;
    CToolBar* m_pHelpBar = nullptr;
    CToolBar* m_pSchemeBar = nullptr;
    CStandardMenu* m_pEditMenu = nullptr;
    BYTE m_bExpanded = 0;
    BYTE m_bReverseFollows = 1;
    TrmStringW m_strBeta;
    INT m_nMenuEdit = 0;
    CImageList m_imgSchemes;
    GearMaterialPair m_materials;
};

// Runs the dialog for the calculator: 0 after "Analysis", 1 otherwise, E_POINTER without one.
INT RunSpurCalcInputDialog(ITmGearCalculator* calculator, HWND parent);
