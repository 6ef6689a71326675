// The recommended material values dialog: proposes the bending-strength properties of a gear
// steel from its group, its treatment and the treatment of the tooth root, and writes the
// values of its edits into the caller's record on OK.
#pragma once

#include "engine/gearmaterial.h"
#include "trmtypes.h"
#include "win/afxwin.h"

class CToolBar;

// What the steel table recommends for one row; -1 where the table gives nothing.
struct MaterialRecommendation {
    double SIG_Flimb = 0;
    double S_F = 0;
    double Y_g = 0;
    double Y_dLow = 0;  // the range of Y_d (low equals high when the table gives one value)
    double Y_dHigh = 0;
    double SIG_FSt = 0;
};

struct RootTreatment {
    bool noGrindingBurns = false;  // burns and a grinding step are guaranteed absent
    bool afterGrinding = false;    // reinforcement or treatment after the root is ground
    bool shot = true;              // shot or rollers; false: electric-chemical treatment
};

inline constexpr int kSteelRowCount = 24;
inline constexpr int kSteelGroupCount = 4;
// The first row of each steel group, and the end of the last.
inline constexpr int kSteelGroupRows[kSteelGroupCount + 1] = {0, 7, 9, 16, 24};

// The recommendation of row `row` (0 to 23) for the hardnesses of `material`.
MaterialRecommendation RecommendMaterial(const GearMaterial& material, int row, const RootTreatment& root);

class CdlgCreateMat : public CDialog {
public:
    TRM_DECLARE_TRMMEM_OPERATORS("dlgcreatemat", 1)

    CdlgCreateMat(GearMaterial* material, CWnd* parent);
    ~CdlgCreateMat() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnGroupChange();
    void OnRowChange();
    void OnAutoFill();
    void OnDestroy();
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    BOOL OnHelpInfo(HELPINFO* info);
    void OnMeasureItem(int id, LPMEASUREITEMSTRUCT measure);
    void OnDrawItem(int id, LPDRAWITEMSTRUCT draw);

    DECLARE_MESSAGE_MAP()

private:
    int SelectedRow() const;
    CString ItemText(int listId, int item) const;
    RootTreatment ReadRootTreatment() const;
    void UpdateRecommendations();
    void ShowValue(UINT staticId, UINT editId, const TrmStringW& text, const TrmStringW& editText);
    void FillEditsFromRecord();
    void SaveLayout();

    GearMaterial* m_pMaterial;
    CToolBar* m_pHelpBar = nullptr;
};
