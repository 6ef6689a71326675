// The parameter table of one spur gear ring (pinion or gear of a spur check analysis): its data
// shown read-only with the choice of the tooth control method and one optional row; OK builds
// the table entity for the drawing and hands it to the caller.
#pragma once

#include "trmtypes.h"
#include "uxctl/vxtreelistctrl.h"
#include "win/afxcmn.h"

class CToolBar;
class GearTableBuilder;
class ITmCalculator;
class ITmGearCalculator;
class ITmObject;

class CdlgSpurTable : public CDialog {
public:
    TRM_DECLARE_TRMMEM_OPERATORS("dlgspurtable", 1)

    // `holder` receives the built table with one reference.
    CdlgSpurTable(ITmObject*& holder, ITmCalculator* calculator, bool pinion, CWnd* parent);
    ~CdlgSpurTable() override;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

    BOOL OnHelpInfo(HELPINFO* info);
    void OnDestroy();
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    void OnListToggled(NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    void InsertColumns();
    void LoadValues();
    void DisableMissingMethods();
    INT ChosenMethod();
    void WriteControlRows(GearTableBuilder& table, INT method);
    void SaveLayout();

    ITmObject*& m_holder;
    ITmGearCalculator* m_pCalc = nullptr;  // one reference
    BYTE m_bPinion;
    CToolBar* m_pHelpBar = nullptr;
    VxTreeListCtrl m_list;
};
