// The input dialog of the bevel strength calculation: gear type, angles, ratio, loads, life,
// load conditions, scheme, bearings, corrections and the steels of pinion and gear; a lower
// block (reverse run, root finishing) on demand. "Analysis" writes them into the calculator.
#pragma once

#include "gearinputparts.h"
#include "trmtypes.h"
#include "win/afxcmn.h"

class CToolBar;
class ITmGearCalculator;

class CdlgBevelInit : public CDialog {
public:
    TRM_DECLARE_TRMMEM_OPERATORS("dlgbevelinit", 1)

    CdlgBevelInit(ITmGearCalculator* calculator, CWnd* parent);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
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
    void FillLists();
    void LoadValues();
    void UpdateControlStates();
    void WriteInputs();
    void SaveLayout();

    ITmGearCalculator* m_pCalc;
    CToolBar* m_pHelpBar = nullptr;
    CToolBar* m_pSchemeBar = nullptr;
    TrmStringW m_strBeta;
    BYTE m_bExpanded = 0;
    BYTE m_bReverseFollows = 1;
    CImageList m_imgSchemes;
    GearMaterialPair m_materials;
};

// Runs the dialog: 0 after "Analysis", 1 otherwise (a missing database included), E_POINTER
// without a calculator.
INT RunBevelInitDialog(ITmGearCalculator* calculator, HWND parent);
