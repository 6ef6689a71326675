// `CBomsheet`: "Specification edit", the modal editor window over the specification grid, with
// its menu, tool bar, total mass and, when a project keeps the specification, the objects tree
// in which the shown assembly unit is picked.
#pragma once

#include "spceditsession.h"
#include "specgrid.h"
#include "tmtyp/specobjectstree.h"
#include "trmdialog.h"
#include "uxctl/vxtoolbar.h"
#include "win/afxcmn.h"

// Declares a modal dialog that puts a specification grid, a tool bar, tool tips and a partition
// menu over one edit session. It implements the objects tree's callback interface itself, so a
// pick in the tree comes back to the same object that holds the grid. Handlers for added, removed,
// edited and moved records take a record id or a cell position, not a record pointer. The grid,
// bars, menu and session are held by value and live exactly as long as the dialog object.
class ITmSpcProjectInteract;

class CBomsheet : public CTrmDialog, public ITmSpecObjectsTreeCallback {
public:
    explicit CBomsheet(CWnd* parent);
    ~CBomsheet() override;

    // The reference is to a member, so it must not be kept after the dialog object is gone.
    CSpecificationTable& Grid() { return m_grid; }
    HRESULT OnSpecObjectSelected(const trmWorkID& objectId) override;
    VxToolBar& ToolBar() { return m_toolBar; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* exchange) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void CreateToolBar();
    void EditToolBar();
    void EditMenu();
    void ShowMassControls(bool show);
    void HideDocumentModeControls();
    void BuildPartitionMenu();
    void UpdateStates();
    void UpdateSelectionStates(int row, IRecord* record);
    void EnableCommand(UINT id, bool button, bool item);
    void EnableForSpecification(bool shown);
    void ShowUpdateCheck();
    void LayOut();
    void OnCloseWindow();
    void OnHelp();
    LRESULT OnRecordAdded(INT recordId);
    LRESULT OnRecordRemovedFromTree(INT recordId);
    LRESULT OnRecordRemoved(INT recordId);
    LRESULT OnCellEdited(int row, int column);
    LRESULT OnRecordMoved(INT recordId, INT oldPartition);
    CSpecification* ProjectSpecification(INT recordId);
    ITmSpcProjectInteract* Project();
    ITmSpecObjectsTree* Tree();
    INT RecordPartition(INT recordId);
    bool InAssembly(INT recordId);
    CMenu* EditPopup();
    bool ProjectMode() const;

    CSpecificationTable m_grid;
    VxToolBar m_toolBar;
    CToolTipCtrl m_toolTips;
    CMenu m_partitionMenu;
    // Both this pointer and the project pointer start null.
    ITmSpecObjectsTree* m_pTree = nullptr;
    ITmSpcProjectInteract* m_pProject = nullptr;
    BOOL m_bPdmAvailable = FALSE;
    // Declared last, so it is destroyed first, while the grid, tool bar and menu above still
    // exist.
    SpcEditSession m_session;
};
