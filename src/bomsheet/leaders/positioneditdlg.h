// `CPositionEditDlg` ("Position leader edit"): the records of one position leader in the
// specification grid under a menu and a tool bar. `EditBomsheet` runs it in a loop so that
// "Add standart parts" and "Specification dialog" can close it and go on elsewhere.
#pragma once

#include "styles/editbomsheet.h"
#include "styles/spceditsession.h"
#include "uxctl/vxtoolbar.h"
#include "win/afxcmn.h"

class ITmSpcProjectInteract;

class CPositionEditDlg : public CDialog, public IPositionDialog {
public:
    explicit CPositionEditDlg(CWnd* parent);
    ~CPositionEditDlg() override;

    CSpecificationTable& Grid() override { return m_grid; }
    INT_PTR DoModal() override { return CDialog::DoModal(); }
    bool OpenEditorRequested() override { return m_nSpecificationRequested != 0; }
    bool AddStandardPartsRequested() override { return m_nStandardPartsRequested != 0; }
    TRMVariant ContentLeaderId() override { return m_grid.GetLeaderId(); }
    VxToolBar& ToolBar() { return m_toolBar; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool CreateToolBar();
    void OnSize(int width, int height);
    void OnClose();
    void OnAutoSort();
    void OnHelp();
    void CloseFor(INT& request);
    void UpdateCommands();
    void EnableCommand(UINT id, bool enabled);
    bool ProjectMode() const;
    CSpecification* NoticeSpecification(INT recordId, bool specificationExpected);
    LRESULT OnRecordAdded(INT recordId);
    LRESULT OnRecordRemoved(INT recordId);
    LRESULT OnCellEdited(int row, int column);

    CSpecificationTable m_grid;
    VxToolBar m_toolBar;
    CToolTipCtrl m_toolTips;
    CMenu m_menu;
    INT m_nSpecificationRequested = 0;
    INT m_nStandardPartsRequested = 0;
    SpcEditSession m_session;
    ITmSpcProjectInteract* m_pProject = nullptr;
};

// The factory `EditBomsheet` uses by default.
IPositionDialog* CreatePositionEditDlg(CWnd* parent);
