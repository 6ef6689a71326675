// The material properties dialog: edits one gear material record in place; the record
// changes only on OK.
#pragma once

#include "engine/gearmaterial.h"
#include "trmtypes.h"
#include "win/afxwin.h"

class CToolBar;

class CdlgMatProp : public CDialog {
public:
    TRM_DECLARE_TRMMEM_OPERATORS("dlgmatprop", 1)

    CdlgMatProp(GearMaterial* material, CWnd* parent);
    ~CdlgMatProp() override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;

    void OnClear();
    void OnSelect();
    void OnNoGrinding();
    void OnNoTreatment();
    void OnDescribedChange();
    void OnDestroy();
    BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
    BOOL OnHelpInfo(HELPINFO* info);

    DECLARE_MESSAGE_MAP()

private:
    bool CheckValues();
    // A commentary longer than the material table stores is refused naming both lengths: false.
    bool CheckCommentLength(const TrmStringW& comment);
    void OnCommentChange();
    void OnCommentFull();
    void FillCombos();
    void FillFields(const GearMaterial& material);
    void ReadFields(GearMaterial& material) const;
    double ReadNumber(int id) const;
    void SetNumber(int id, double value);
    void ShowCoefficient(int editId, int checkId, double value);
    void FollowCheck(int checkId, int editId);
    void SaveLayout();

    GearMaterial* m_pMaterial;
    // The description last generated into the commentary: while it stands there untouched it
    // describes values, not a comment, and is not kept when the values change.
    TrmStringW m_generated;
    // The commentary as it stood before the last change, to tell what the change inserted.
    TrmStringW m_comment;
    CToolBar* m_pAutoBar = nullptr;
    CToolBar* m_pHelpBar = nullptr;
};
