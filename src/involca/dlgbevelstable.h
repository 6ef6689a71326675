// The parameter table of one gear of a straight-tooth bevel pair: the values of a bevel
// geometry analysis for the pinion or the gear, the tooth check method to state and the part
// number of the adjacent gear; OK builds the table entity for the drawing.
#pragma once

#include "trmtypes.h"
#include "win/afxcmn.h"

class CToolBar;
class GearTableBuilder;
class ITmCalculator;
class ITmGearCalculator;
class ITmObject;

class CdlgBevelSTable : public CDialog {
public:
    TRM_DECLARE_TRMMEM_OPERATORS("dlgbevelstable", 1)

    // `holder` receives the built table with one reference.
    CdlgBevelSTable(ITmObject*& holder, ITmCalculator* calculator, bool pinion, CWnd* parent);
    ~CdlgBevelSTable() override;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

    BOOL OnHelpInfo(HELPINFO* info);
    void OnDestroy();
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    double Value(INT id);
    void LoadValues();
    void FormatCircleCaptions();
    void OfferMethods();
    void EnableMethods(std::initializer_list<int> methods, bool enable);
    int ChosenMethod();
    void WriteRows(GearTableBuilder& table, int method);
    void SaveLayout();

    ITmObject*& m_holder;
    ITmGearCalculator* m_pCalc = nullptr;  // one reference
    BYTE m_bPinion;
    CToolBar* m_pHelpBar = nullptr;
};
