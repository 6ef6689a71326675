// The bevel gear part dialog: the values a bevel gear part's script asks for (axial tooth form,
// angles, pitch, teeth, width, displacements, the form-II head angle and cutter), typed or taken
// from a bevel strength or geometry analysis, and the parameter table of the gear placed in the
// drawing, with a geometry analysis made for it when there is none yet.
#pragma once

#include "gearpartdlg.h"

class CdlgBevelGear : public CGearPartDlg {
public:
    TRM_DECLARE_TRMMEM_OPERATORS("dlgbevelgear", 1)

    CdlgBevelGear(int count, TmParamItem* items, const trmWorkID& partId, CWnd* parent);

protected:
    void LoadFields() override;
    bool CheckFields() override;
    void WriteFields() override;
    void UnlockFields() override;
    void TakeSide(ITmCalculator& analysis, bool pinion) override;
    void CreateToolBars() override;
    void AfterFill() override;
    void AfterNoAnalysis() override;

    void OnAxialForm();
    void OnAxialFormTaken();
    void OnAxialFormChosen();
    void OnKillFocusHelix();
    void OnTable();

    DECLARE_MESSAGE_MAP()

private:
    INT AxialFormCode();
    bool StoredFormRefused();
    void ShowAxialForm(INT code);
    // A geometry analysis made from the fields and taken into the document, with one reference;
    // null when the user gives up or it cannot be made.
    ITmCalculator* MakeGeometryAnalysis(const trmWorkID& strengthId);
    void PlaceTable(ITmCalculator& source);

    TrmStringW m_strCutterDiameter;
    TrmStringW m_strHeadAngleCoef;
    bool m_formChosen = false;
};

// The part dialog on the script's items: IDOK, IDCANCEL, or -1 when it cannot be shown.
int RunBevelGearDialog(int* count, TmParamItem** items, const trmWorkID* partId);
