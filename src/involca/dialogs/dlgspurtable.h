// The parameter table of one spur gear ring (pinion or gear of a spur check analysis): its data
// shown read-only with the choice of the tooth control method and one optional row; OK builds
// the table entity for the drawing and hands it to the caller.
#pragma once

#include "geartabledlg.h"
#include "uxctl/vxtreelistctrl.h"

class CdlgSpurTable : public CGearTableDlg {
public:
    TRM_DECLARE_TRMMEM_OPERATORS("dlgspurtable", 1)

    // `holder` receives the built table with one reference.
    CdlgSpurTable(ITmObject*& holder, ITmCalculator* calculator, bool pinion, CWnd* parent);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;

    void OnListToggled(NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    void InsertColumns();
    void LoadValues();
    void DisableMissingMethods();
    INT ChosenMethod();
    void WriteControlRows(GearTableBuilder& table, INT method);
    void SaveLayout();

    VxTreeListCtrl m_list;
};
