// `PositionConnectionDlg` ("Select position record"): a specification record chosen by its
// position number and, for the group types, the record of one execution of that position.
// `SelectPositionRecordFromDlg` (an export) runs it.
#pragma once

#include "trmspecification/specification.h"
#include "uxctl/vxtoolbar.h"
#include "win/afxcmn.h"

class PositionConnectionDlg : public CDialog {
public:
    explicit PositionConnectionDlg(CWnd* parent);

    CSpecification* m_pSpecification = nullptr;  // not add-referenced
    // In: the row to mark (-1 none); out: the record of the chosen position.
    INT m_nRecordId = -1;
    // In: passed through; out: the chosen execution's record (-1 none; group types only).
    INT m_nExecutionRecordId = -1;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool HasExecutions() const;
    void AddColumns();
    void FillPositionList();
    void FillExecutionList();
    void AppendRow(CListCtrl& list, INT recordId, bool withPerformance);
    void LayOut();
    void ShowHelp();

    CListCtrl m_positions;
    CListCtrl m_executions;
    VxToolBar m_toolBar;
    CImageList m_rowImages;
    CImageList m_headerImages;
};

// Shows the dialog on `specification`; 1 with both ids written back when the user confirmed a
// record, else 0 with both untouched (also for a null specification or id pointer).
extern "C" TRM_EXPORT INT SelectPositionRecordFromDlg(CSpecification* specification, INT* recordId, INT* executionRecordId);
