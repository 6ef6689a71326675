// The input dialog of the spur check calculation: the finished geometry (centre distance,
// module, teeth, widths, shifts, helix angle, accuracy, tip modification) besides the loads and
// steels of the design dialog. Inputs may be taken over, and locked, from a linked spur design
// analysis; the analysis wizard runs while the dialog stands aside.
#pragma once

#include "gearinputparts.h"
#include "tmtyp/ids.h"
#include "trmdialog.h"
#include "trmtypes.h"
#include "win/afxcmn.h"

class CStandardMenu;
class CToolBar;
class ITmCalculator;
class ITmGearCalculator;

class CdlgSpurTest : public CTrmDialog {
public:
    TRM_DECLARE_TRMMEM_OPERATORS("dlgspurtest", 1)

    CdlgSpurTest(ITmGearCalculator* calculator, CWnd* parent);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    void OnMoreLess();
    void OnSchemePicture();
    void OnReverse();
    void OnModification();
    void OnPinionMaterialChange();
    void OnGearMaterialChange();
    void OnGearTypeChange();
    void OnLinkAnalysisChange();
    void OnAnalysisWizard();
    BOOL OnHelpInfo(HELPINFO* info);
    void OnDestroy();
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    void CreateToolBars();
    void BuildEditMenus();
    void FillLists();
    void LoadValues();
    void LoadFromAnalysis(ITmCalculator& analysis);
    void LockLinkedInputs(bool locked);
    void UpdateControlStates();
    bool CheckWheels();
    bool CheckTeeth();
    bool CheckCentreDistance();
    void WriteInputs();
    void SaveDialogState();

    ITmGearCalculator* m_pCalc;
    CToolBar* m_pHelpBar = nullptr;
    CToolBar* m_pSchemeBar = nullptr;
    CToolBar* m_pWizardBar = nullptr;
    CStandardMenu* m_pModuleMenu = nullptr;
    CStandardMenu* m_pDistanceMenu = nullptr;
    BYTE m_bExpanded = 0;
    INT m_nMenuEdit = 0;
    TrmStringW m_strBeta;
    TrmStringW m_strModHeight;
    GearAnalysisLink m_link;
    CImageList m_imgSchemes;
    GearMaterialPair m_materials;
};

// Runs the dialog for the calculator: 0 after "Analysis", 1 otherwise, E_POINTER without one.
INT RunSpurTestInputDialog(ITmGearCalculator* calculator, HWND parent);
