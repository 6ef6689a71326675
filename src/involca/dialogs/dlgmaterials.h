// The materials list dialog: the whole material table as a grid, edited in place, by the
// material properties dialog, extended and shortened; OK hands the chosen row back.
#pragma once

#include "engine/gearmaterial.h"
#include "trmtypes.h"
#include "uxctl/vxtreelistctrl.h"
#include "win/afxwin.h"

class CToolBar;
class ITmGearMaterialManager;

class CdlgMaterials : public CDialog {
public:
    TRM_DECLARE_TRMMEM_OPERATORS("dlgmaterials", 1)

    // `index` preselects that row and, after IDOK, holds the chosen one.
    CdlgMaterials(ITmGearMaterialManager* manager, INT& index, CWnd* parent);
    ~CdlgMaterials() override;

    // A cell edited in place: the one field of the column set from the text and written to the
    // table at once, to the row holding the steel the list row shows. 1 when the text is refused
    // or the steel is gone, else 0.
    LRESULT ApplyCellEdit(HTREEITEM item, int column, LPCWSTR text);
    // The texts a choice column offers, in code order; always 1.
    LRESULT FillCellChoices(int column, HWND editor);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(CDataExchange* dx) override;

    void OnEditMaterial();
    void OnNewMaterial();
    void OnDeleteMaterial();
    void OnHelp();
    BOOL OnHelpInfo(HELPINFO* info);
    void OnDestroy();
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    void OnEndEdit(NMHDR* header, LRESULT* result);
    void OnGetChoices(NMHDR* header, LRESULT* result);
    void OnSelChanged(NMHDR* header, LRESULT* result);

    DECLARE_MESSAGE_MAP()

private:
    void InsertColumns();
    void FillRows();
    void ShowRecord(HTREEITEM item, const GearMaterial& material);
    void InsertRecord(INT row, const GearMaterial& material);
    int TableRow(HTREEITEM item);
    int SelectedRow() const;
    int SelectedTableRow();
    void UpdateOkButton();
    void SaveLayout();

    ITmGearMaterialManager* m_pManager;
    INT& m_index;
    VxTreeListCtrl m_list;
    CToolBar* m_pMaterialBar = nullptr;
    CToolBar* m_pHelpBar = nullptr;
};
